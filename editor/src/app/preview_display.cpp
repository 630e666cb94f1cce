#include "editor/src/app/preview_display.h"

namespace brinmote_editor {

// What can be measured without stalling: with a software GPU (llvmpipe) the pass's vertex work
// runs inside the submission and its fill when the frame is presented, and neither can be timed
// on its own without waiting for the GPU. The span from just before the submission to the start
// of the next frame holds both, with the GUI pass and the present, and leaves out the
// simulation, which the scale cannot help; Auto only lowers the scale when that span is a real
// part of a slow frame.
void judge_resolution(EditorApp& app, float frame_time) {
    if (app.editor.resolution != PreviewResolution::Auto) {
        app.auto_resolution = {};
        app.preview_submitted.reset();
        return;
    }
    if (!app.preview_submitted) {
        return;  // no pass in the frame that ended
    }
    const float pass_time = seconds_between(*app.preview_submitted, app.last_frame);
    app.preview_submitted.reset();
    app.auto_resolution = next_auto_resolution(app.auto_resolution, frame_time, pass_time);
}

float preview_scale(const EditorApp& app) {
    return resolution_scale(app.editor.resolution, app.auto_resolution);
}

void aim_display_overlays(EditorApp& app, const matrix4::Matrix4& view_projection, Vector eye,
                          Vector look_at, Vector emitter, PixelSize size) {
    const float scale = preview_scale(app);
    const PixelSize target = scaled_size(size, scale);
    WGPUQueue queue = app.queue.get();
    if (app.editor.show_grid) {
        const float eye_distance = length(eye - look_at);
        app.grid.set_camera(queue, view_projection, eye, k_grid_fade_factor * eye_distance, scale);
    }
    if (app.editor.show_outline) {
        // The selected layer's shape, where that layer emits.
        const brinmote::EffectLayer& layer = selected_layer(app.editor);
        app.outline.set_shape(queue, layer.emitter.shape);
        app.outline.set_camera(queue, view_projection, emitter + layer.offset,
                               static_cast<float>(target.width), static_cast<float>(target.height),
                               scale);
    }
}

}  // namespace brinmote_editor
