// A paused preview that shows the same thing as in its last pass keeps that pass's image
// instead of rendering it again; anything it shows that changes brings a new pass.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "editor/src/app/editor_app.h"
#include "editor/src/app/pass_reuse.h"
#include "editor/src/app/preview.h"
#include "editor/src/locale/locale.h"
#include "gpu/gpu.h"

namespace brinmote_editor {
namespace {

// The arguments are the view of the last pass, if there was one, the view wanted now, and whether
// particles moved. Equal views at rest keep the image; the table then alters one part of the view
// at a time, so a field left out of the comparison fails under its own name.
TEST(PassReuse, OnlyTheSameViewWithParticlesAtRestKeepsTheImage) {
    PassView shown;
    shown.target = {320, 200};
    shown.view_projection = matrix4::Matrix4::perspective(1.0f, 1.6f, 0.1f, 100.0f);
    shown.emitter = {0.0f, 1.0f, 0.0f};
    // On here because the "axes" case turns it off. A case that sets a value the view already
    // holds would change nothing and fail.
    shown.axes = true;
    EXPECT_FALSE(needs_new_pass(shown, shown, false));
    EXPECT_TRUE(needs_new_pass(std::nullopt, shown, false)) << "nothing shown yet";
    EXPECT_TRUE(needs_new_pass(shown, shown, true)) << "particles moved";

    struct Change {
        const char* name;
        std::function<void(PassView&)> apply;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The camera entry moves by only 0.001, so the comparison cannot have a tolerance as wide as
    // that.
    const Change changes[] = {
        {"target", [](PassView& v) { v.target.height = 201; }},
        {"scale", [](PassView& v) { v.scale = 0.5f; }},
        {"camera", [](PassView& v) { v.view_projection.cols[3][0] += 0.001f; }},
        {"background", [](PassView& v) { v.background[2] = 0.2f; }},
        {"wind", [](PassView& v) { v.wind[0] = 1.0f; }},
        {"wind offset", [](PassView& v) { v.wind_offset[1] = 0.1f; }},
        {"emitter", [](PassView& v) { v.emitter.x = 0.5f; }},
        {"grid", [](PassView& v) { v.grid = true; }},
        {"outline", [](PassView& v) { v.outline = true; }},
        {"axes", [](PassView& v) { v.axes = false; }},
        {"colour",
         [](PassView& v) {
             // Indexing layer 0 relies on a default view whose effect already has a layer.
             v.effect.layers[0].emitter.color =
                 brinmote::Gradient::linear({1, 0, 0, 1}, {0, 0, 0, 0});
         }},
        {"texture", [](PassView& v) { v.effect.layers[0].emitter.texture = "grid"; }},
        {"shape",
         [](PassView& v) {
             v.effect.layers[0].emitter.shape.value = brinmote::EmitterShape::Sphere{2.0f};
         }},
        {"not a number", [nan](PassView& v) { v.emitter.y = nan; }},
    };
    for (const Change& change : changes) {
        // A fresh copy for each case keeps the changes from adding up, unlike in the preview test
        // below, where the app carries them along.
        PassView now = shown;
        change.apply(now);
        EXPECT_TRUE(needs_new_pass(shown, now, false)) << change.name;
    }
}

// One preview frame as the editor runs it; says whether it submitted a pass.
bool frame_renders(EditorApp& app, const PreviewInput& input) {
    // Cleared first, or a submission from an earlier frame would count as this one's.
    app.seam().preview.preview_submitted.reset();
    app.preview().advance(app.editor(), input);
    // Only the size is passed on here, so the wheel, the pan and the frame time can act only
    // through the advance before it.
    app.preview().render(app.editor(), input.size);
    return app.seam().preview.preview_submitted.has_value();
}

TEST(PreviewPassReuse, APausedPreviewRendersAgainOnlyWhenWhatItShowsChanges) {
    auto context = gpu::create_headless_context();
    ASSERT_TRUE(context.has_value()) << context.error();
    set(Language::English);
    {
        EditorApp app(context->device.get(), context->queue.get(), WGPUTextureFormat_RGBA8Unorm);
        PreviewInput input;
        input.size = {64, 48};
        input.frame_time = 0.02f;
        // Some particles to look at, then paused.
        for (int i = 0; i < 5; ++i) {
            app.preview().advance(app.editor(), input);
        }
        app.editor().playback.paused = true;
        // The first frame has no finished image to keep and must draw. The two after it have the
        // same input and resting particles, so they submit nothing.
        EXPECT_TRUE(frame_renders(app, input));
        EXPECT_FALSE(frame_renders(app, input));
        EXPECT_FALSE(frame_renders(app, input));

        struct Change {
            std::string name;
            std::function<void(EditorApp&, PreviewInput&)> apply;
        };
        const Change changes[] = {
            {"orbit", [](EditorApp& a, PreviewInput&) { a.editor().yaw += 0.2f; }},
            {"zoom", [](EditorApp&, PreviewInput& in) { in.wheel = 1.0f; }},
            {"pan",
             [](EditorApp&, PreviewInput& in) {
                 in.pan = std::array{3.0f, 2.0f};
             }},
            {"size",
             [](EditorApp&, PreviewInput& in) {
                 in.size = {80, 48};
             }},
            {"resolution",
             [](EditorApp& a, PreviewInput&) { a.editor().resolution = PreviewResolution::Half; }},
            {"background", [](EditorApp& a, PreviewInput&) { a.editor().background[1] = 0.5f; }},
            {"grid", [](EditorApp& a, PreviewInput&) { a.editor().show_grid = true; }},
            {"outline", [](EditorApp& a, PreviewInput&) { a.editor().show_outline = true; }},
            {"axes", [](EditorApp& a, PreviewInput&) { a.editor().show_axes = false; }},
            {"wind",
             [](EditorApp& a, PreviewInput&) {
                 a.editor().wind = {1.0f, 0.0f, 0.0f};
             }},
            {"effect edit",
             [](EditorApp& a, PreviewInput&) {
                 // Doubling shows only if the first key is not zero, so this case counts on the
                 // default effect starting with some size.
                 selected_emitter_mut(a.editor()).size.keys.at(0).y *= 2.0f;
                 a.register_effect();
             }},
            {"step", [](EditorApp& a, PreviewInput&) { a.editor().playback.step = true; }},
            {"restart", [](EditorApp& a, PreviewInput&) { a.editor().playback.restart = true; }},
        };
        for (const Change& change : changes) {
            // The input is copied for each case, but the app is not: yaw, overlays, wind and the
            // rest stay changed, and each case is measured against the state the one before it
            // left.
            PreviewInput changed = input;
            change.apply(app, changed);
            EXPECT_TRUE(frame_renders(app, changed)) << change.name;
            // The change is shown: the next frame with the same input renders nothing.
            changed.wheel = 0.0f;
            // Wheel and pan are movements of one frame. Left in the input, they would move the
            // camera again and the next frame would have reason to draw.
            changed.pan.reset();
            // For "step" and "restart" this also shows that the request is used up by the frame
            // that takes it; one still set would bring another pass.
            EXPECT_FALSE(frame_renders(app, changed)) << change.name;
            // Carries the new size into the later cases. Without it, the case after "size" would
            // go from 80 back to 64 wide and draw for that reason, even if its own change went
            // unnoticed.
            input.size = changed.size;
        }

        // Playing renders every frame.
        app.editor().playback.paused = false;
        EXPECT_TRUE(frame_renders(app, input));
        EXPECT_TRUE(frame_renders(app, input));
    }
    // The app's scope has closed by now, so errors raised while it was torn down are counted as
    // well, once pending events have been handled.
    gpu::process_events(context->instance.get());
    EXPECT_TRUE(context->errors->empty()) << context->errors->describe();
}

}  // namespace
}  // namespace brinmote_editor
