// `mote render` and the editor's preview step the simulation alike: the first frame's second is
// sixty steps of 1/60 s, and a `--dt` longer than the preview's longest step is simulated as the
// preview's frames of at most that step would be, emitters that end restarting in the same places.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/src/app/editor.h"
#include "editor/src/app/editor_app.h"
#include "editor/src/app/preview.h"
#include "editor/src/locale/locale.h"
#include "image/load_image.h"
#include "src/effect/particle_effect.h"
#include "tests/render_test_support.h"
#include "tests/test_files.h"

namespace brinmote_editor {
namespace {

constexpr std::uint32_t k_side = 64;

class RenderStepTest : public render_test::GpuTest {
  protected:
    void SetUp() override {
        GpuTest::SetUp();
        folder = test_files::make_temp_folder("render-step");
        set(Language::English);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        GpuTest::TearDown();
    }

    std::filesystem::path folder;
};

TEST_F(RenderStepTest, ALongStepIsThePreviewsFramesOfItsLongestStep) {
    // Ending between 1.2 s and 1.4 s, after the first frame's second, so that the emitter ends
    // and restarts within the steps after it; falling and slowed, so that the split of a step
    // shows in the particles' paths.
    brinmote::ParticleEffect effect = default_effect();
    effect.looping = false;
    effect.duration = 0.9f;
    effect.rate = 60.0f;
    effect.burst = 5;
    effect.lifetime_min = 0.3f;
    effect.lifetime_max = 0.5f;
    effect.gravity = {0.0f, -6.0f, 0.0f};
    effect.drag = 1.5f;
    effect.size = brinmote::Curve::linear(0.4f, 0.3f);
    const std::filesystem::path file = folder / "effect.particle";
    test_files::write_text(file, brinmote::to_text(effect));

    // Three preview steps per `--dt`: one second of fixed steps, then two frames on.
    const float dt = 3.0f * max_step;
    const std::string command = std::string("'") + MOTE_EXECUTABLE + "' render '" + file.string() +
                                "' --out '" + (folder / "frame%d.png").string() +
                                "' --frames 3 --threads 1 --size 64x64 --dt " + std::to_string(dt) +
                                " 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    const auto rendered = image_files::load_image_file(folder / "frame2.png");
    ASSERT_TRUE(rendered.has_value());

    // The editor, playing the same file: a second of 1/60 s frames, then frames of the longest
    // step it takes.
    EditorApp app(device(), queue(), WGPUTextureFormat_RGBA8UnormSrgb);
    app.open(file);
    app.editor().show_axes = false;
    PreviewInput input;
    input.size = {k_side, k_side};
    input.frame_time = 1.0f / 60.0f;
    for (int frame = 0; frame < 60; ++frame) {
        app.preview().advance(app.editor(), input);
    }
    ASSERT_EQ(app.seam().preview.emitter, 1u) << "ended within the first second";
    input.frame_time = max_step;
    for (int frame = 0; frame < 6; ++frame) {
        app.preview().advance(app.editor(), input);
    }
    EXPECT_GT(app.seam().preview.emitter, 1u) << "did not start again";
    ASSERT_FALSE(app.seam().preview.system.emitters.empty());
    const render_test::Target target = render_test::make_target(device(), k_side, k_side);
    const std::array<float, 3>& background = app.editor().background;
    render_preview_pass(device(), queue(), target.view.get(), {k_side, k_side},
                        {background[0], background[1], background[2], 1.0}, "render_step_test",
                        app.seam().preview.renderer, {});
    const auto shown = gpu::read_rgba8(context(), target.texture.get());
    ASSERT_TRUE(shown.has_value()) << shown.error();

    ASSERT_EQ(rendered->pixels.size(), shown->pixels.size());
    int lit = 0;
    int differing = 0;
    for (std::size_t i = 0; i < shown->pixels.size(); i += 4) {
        lit += shown->pixels[i] > 100;
        for (std::size_t c = 0; c < 3; ++c) {
            differing += std::abs(int(shown->pixels[i + c]) - int(rendered->pixels[i + c])) > 1;
        }
    }
    EXPECT_GT(lit, 20) << "no particles to compare";
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace brinmote_editor
