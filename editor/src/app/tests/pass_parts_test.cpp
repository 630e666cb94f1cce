// A preview pass too slow for one frame is drawn in parts over several frames: how large a part
// is, and that the parts give exactly the image one pass gives while the last complete image
// stays on show.

#include "editor/src/app/pass_parts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "editor/src/app/editor_app.h"
#include "editor/src/app/preview.h"
#include "editor/src/locale/locale.h"
#include "editor/src/scene/preview_part.h"
#include "gpu/gpu.h"
#include "tests/render_test_support.h"

namespace brinmote_editor {
namespace {

// Feeds `parts` the parts a loop draws: each part's span is `rest` plus `per_instance` for each
// of its instances. Gives the sizes of the parts drawn.
std::vector<std::uint32_t> draw_parts(PassParts& parts, int count, float rest, float per_instance,
                                      std::uint32_t left = 100'000) {
    std::vector<std::uint32_t> sizes;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t size = next_part(parts, left);
        sizes.push_back(size);
        parts.last = size;
        part_finished(parts, rest + per_instance * static_cast<float>(size));
    }
    return sizes;
}

TEST(PassParts, APassIsDrawnWholeUntilItsCostIsKnownAndWhileItFitsTheBudget) {
    PassParts parts;
    EXPECT_EQ(next_part(parts, 100'000), 100'000u);
    // Cheap instances: every pass is whole.
    const std::vector<std::uint32_t> cheap = draw_parts(parts, 6, 0.005f, 1e-8f);
    for (const std::uint32_t size : cheap) {
        EXPECT_EQ(size, 100'000u);
    }
}

TEST(PassParts, ASlowPassIsCutIntoPartsThatFitTheBudget) {
    struct Case {
        float rest;
        float per_instance;
    };
    // A software GPU's fill: 100,000 large particles take 8 s, 10,000 take 0.8 s.
    const Case cases[] = {{0.002f, 8e-5f}, {0.01f, 8e-5f}, {0.002f, 2e-6f}};
    for (const Case& c : cases) {
        PassParts parts;
        const std::vector<std::uint32_t> sizes = draw_parts(parts, 12, c.rest, c.per_instance);
        EXPECT_EQ(sizes.front(), 100'000u);
        for (std::size_t i = 1; i < sizes.size(); ++i) {
            const float part = c.per_instance * static_cast<float>(sizes[i]);
            EXPECT_LE(part, k_part_budget * 1.05f) << "part " << i << " of " << c.per_instance;
        }
        // Settled near the budget, not far below it.
        EXPECT_GE(c.per_instance * static_cast<float>(sizes.back()), k_part_budget * 0.8f)
            << c.per_instance;
    }
}

TEST(PassParts, ASlowGuiDoesNotMakePartsSmall) {
    // Frames take 60 ms whatever the part: the GUI's work, which parts cannot help. After a
    // few frames passes are whole again, never down to the least part.
    PassParts parts;
    const std::vector<std::uint32_t> sizes = draw_parts(parts, 30, 0.06f, 1e-9f, 20'000);
    for (const std::uint32_t size : sizes) {
        EXPECT_GT(size, k_least_part * 4);
    }
    EXPECT_EQ(sizes.back(), 20'000u);
}

TEST(PassParts, AfterASlowPartTheNextGrowsAtMostTwofold) {
    PassParts parts;
    parts.last = 1'000;
    part_finished(parts, 0.5f);
    parts.per_instance = 0.0f;  // as when the spans seemed not to grow with the parts
    EXPECT_EQ(next_part(parts, 100'000), 2'000u);
    // Within the budget, the known cost decides alone.
    parts.last = 1'000;
    part_finished(parts, 0.01f);
    parts.per_instance = 0.0f;
    EXPECT_EQ(next_part(parts, 100'000), 100'000u);
}

TEST(PassParts, AtLeastTheLeastPartAndNeverMoreThanIsLeft) {
    PassParts parts;
    parts.per_instance = 1.0f;  // one instance takes longer than the budget
    EXPECT_EQ(next_part(parts, 100'000), k_least_part);
    EXPECT_EQ(next_part(parts, 5), 5u);
    EXPECT_EQ(next_part(parts, 0), 0u);
}

TEST(PassParts, SpansThatAreNoTimeAreIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float span : {nan, inf, -1.0f}) {
        PassParts parts;
        parts.last = 500;
        part_finished(parts, span);
        EXPECT_EQ(parts, PassParts{}) << span;
    }
    PassParts parts;
    part_finished(parts, 1.0f);  // no part was drawn
    EXPECT_EQ(parts, PassParts{});
}

// The preview's image of `app`, drawn through the blit into a target of its size and read
// back.
class PreviewParts : public render_test::GpuTest {
  protected:
    static constexpr WGPUTextureFormat k_format = WGPUTextureFormat_RGBA8UnormSrgb;

    gpu::Rgba8Image shown(const PreviewState& preview) {
        EXPECT_TRUE(preview.offscreen.has_value());
        if (!preview.offscreen) {
            return {};
        }
        const PixelSize size = preview.offscreen->size;
        const render_test::Target target =
            render_test::make_target(device(), size.width, size.height, k_format);
        render_test::render(device(), queue(), target, {0, 0, 0, 1},
                            [&](WGPURenderPassEncoder pass) {
                                wgpuRenderPassEncoderSetPipeline(pass, preview.blit.pipeline.get());
                                wgpuRenderPassEncoderSetBindGroup(
                                    pass, 0, preview.offscreen->bind_group.get(), 0, nullptr);
                                wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
                            });
        auto image = gpu::read_rgba8(context(), target.texture.get());
        EXPECT_TRUE(image.has_value()) << image.error();
        return image ? std::move(*image) : gpu::Rgba8Image{};
    }
};

// Two layers that overlap on screen, one blended by alpha and one added, so that the order in
// which the instances are drawn shows in the pixels.
brinmote::LayeredEffect overlapping_layers() {
    brinmote::ParticleEffect alpha = default_effect();
    alpha.rate = 400.0f;
    alpha.max_particles = 2'000;
    alpha.size = brinmote::Curve::linear(0.6f, 0.4f);
    alpha.color = brinmote::Gradient::linear({1.0f, 0.3f, 0.1f, 0.6f}, {0.2f, 0.4f, 1.0f, 0.3f});
    brinmote::ParticleEffect added = alpha;
    added.blend = brinmote::BlendMode::Additive;
    added.texture = "grid";
    added.color = brinmote::Gradient::linear({0.1f, 0.5f, 0.2f, 0.5f}, {0.6f, 0.1f, 0.1f, 0.2f});
    brinmote::LayeredEffect effect;
    effect.layers.resize(2);
    effect.layers[0].name = "alpha";
    effect.layers[0].emitter = alpha;
    effect.layers[1].name = "added";
    effect.layers[1].emitter = added;
    return effect;
}

TEST_F(PreviewParts, PartsDrawnOverFramesGiveTheImageOfOnePassWhileTheLastImageStaysShown) {
    set(Language::English);
    EditorApp app(device(), queue(), k_format);
    app.editor().document = EffectDocument::create(overlapping_layers());
    app.register_effect();
    app.editor().show_grid = true;
    app.editor().show_outline = true;
    app.editor().show_axes = true;
    // The preview's clock stands still: the cadence sees no cost and draws every frame.
    const auto now = app.preview().now();
    app.preview().set_clock([now] { return now; });
    PreviewState& preview = app.seam().preview;
    PreviewInput input;
    input.size = {96, 64};
    input.frame_time = 0.05f;
    for (int i = 0; i < 20; ++i) {
        app.preview().frame(app.editor(), input);
    }
    app.editor().playback.paused = true;

    // The paused view, drawn in one pass: the image the parts must give.
    preview.cadence.most_every = 1;
    preview.shown_pass.reset();
    app.preview().frame(app.editor(), input);
    ASSERT_FALSE(preview.drawing.has_value());
    const std::uint32_t total = brinmote::batched_instances(preview.renderer);
    ASSERT_GT(total, 600u);
    ASSERT_GE(preview.renderer.batches.size(), 2u);
    const gpu::Rgba8Image whole = shown(preview);

    // The same view in parts of about a fifth of the instances, cutting the batches anywhere.
    preview.cadence.most_every = k_most_frames_per_preview;
    preview.parts.per_instance = k_part_budget / static_cast<float>(total / 5 + 7);
    preview.shown_pass.reset();
    app.preview().frame(app.editor(), input);
    ASSERT_TRUE(preview.drawing.has_value());
    EXPECT_LT(preview.drawing->drawn, total);
    preview.preview_submitted.reset();  // as the next frame's start takes it
    EXPECT_TRUE(app.preview().wants_frames(app.editor())) << "the image is not complete yet";
    EXPECT_EQ(shown(preview).pixels, whole.pixels) << "the last complete image stays shown";

    // What changes meanwhile waits for the next pass: this one keeps its camera and overlays.
    app.editor().yaw += 0.6f;
    app.editor().show_axes = false;
    int frames = 1;
    while (preview.drawing && frames < 20) {
        app.preview().frame(app.editor(), input);
        ++frames;
    }
    ASSERT_FALSE(preview.drawing.has_value());
    EXPECT_GE(frames, 5);
    const gpu::Rgba8Image parts = shown(preview);
    ASSERT_EQ(parts.pixels.size(), whole.pixels.size());
    EXPECT_EQ(parts.pixels, whole.pixels);

    // Then the next pass shows the change.
    app.preview().frame(app.editor(), input);
    EXPECT_TRUE(preview.drawing.has_value() || preview.shown_pass.has_value());
    while (preview.drawing && frames < 60) {
        app.preview().frame(app.editor(), input);
        ++frames;
    }
    EXPECT_NE(shown(preview).pixels, whole.pixels);
}

TEST_F(PreviewParts, AStepTakenWhileAPassIsDrawnInPartsIsShownByTheNextPass) {
    set(Language::English);
    EditorApp app(device(), queue(), k_format);
    app.editor().document = EffectDocument::create(overlapping_layers());
    app.register_effect();
    const auto now = app.preview().now();
    app.preview().set_clock([now] { return now; });
    PreviewState& preview = app.seam().preview;
    PreviewInput input;
    input.size = {64, 48};
    input.frame_time = 0.05f;
    for (int i = 0; i < 10; ++i) {
        app.preview().frame(app.editor(), input);
    }
    app.editor().playback.paused = true;
    app.preview().frame(app.editor(), input);
    const std::uint32_t total = brinmote::batched_instances(preview.renderer);
    ASSERT_GT(total, 4u * k_least_part);

    preview.parts.per_instance = k_part_budget / static_cast<float>(total / 3);
    preview.shown_pass.reset();
    app.preview().frame(app.editor(), input);
    ASSERT_TRUE(preview.drawing.has_value());
    app.editor().playback.step = true;
    while (preview.drawing) {
        app.preview().frame(app.editor(), input);
    }
    // The image drawn does not show the step: it is not taken as showing the present state,
    // and the next frames draw one that does.
    EXPECT_FALSE(preview.shown_pass.has_value());
    for (int i = 0; i < 10 && (preview.drawing || !preview.shown_pass); ++i) {
        app.preview().frame(app.editor(), input);
    }
    EXPECT_TRUE(preview.shown_pass.has_value());
}

}  // namespace
}  // namespace brinmote_editor
