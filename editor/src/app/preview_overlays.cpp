#include "editor/src/app/preview_overlays.h"

#include <cstddef>

#include "editor/src/app/played_layers.h"

namespace brinmote_editor {

// What can be measured without stalling: with a software GPU (llvmpipe) the pass's vertex work
// runs inside the submission and its fill when the frame is presented, and neither can be timed
// on its own without waiting for the GPU. The span from just before the submission to the start
// of the next frame holds both, with the GUI pass and the present, and leaves out the
// simulation, which the scale cannot help; Auto only lowers the scale when that span is a real
// part of a slow frame.
void judge_resolution(PreviewState& preview, const Editor& editor, float frame_time,
                      std::chrono::steady_clock::time_point frame_start) {
    if (editor.resolution != PreviewResolution::Auto) {
        preview.auto_resolution = {};
        preview.preview_submitted.reset();
        return;
    }
    if (!preview.preview_submitted) {
        return;  // no pass in the frame that ended
    }
    const float pass_time = seconds_between(*preview.preview_submitted, frame_start);
    preview.preview_submitted.reset();
    preview.auto_resolution = next_auto_resolution(preview.auto_resolution, frame_time, pass_time);
}

float preview_scale(const PreviewState& preview, const Editor& editor) {
    return resolution_scale(editor.resolution, preview.auto_resolution);
}

void aim_display_overlays(PreviewState& preview, const Editor& editor,
                          const matrix4::Matrix4& view_projection, Vector eye, Vector look_at,
                          Vector emitter, PixelSize size) {
    const float scale = preview_scale(preview, editor);
    const PixelSize target = scaled_size(size, scale);
    WGPUQueue queue = preview.queue.get();
    if (editor.show_grid) {
        const float eye_distance = length(eye - look_at);
        preview.grid.set_camera(queue, view_projection, eye, k_grid_fade_factor * eye_distance,
                                scale);
    }
    if (editor.show_outline) {
        // The selected layer's shape, where that layer emits.
        const brinmote::EffectLayer& layer = selected_layer(editor);
        preview.outline.set_shape(queue, layer.emitter.shape);
        preview.outline.set_camera(queue, view_projection, emitter + layer.offset,
                                   static_cast<float>(target.width),
                                   static_cast<float>(target.height), scale);
        // The other layers that play, fainter, each where it emits.
        const brinmote::LayeredEffect played =
            played_effect(editor.document.value(), editor.soloed);
        std::size_t count = 0;
        for (std::size_t index = 0; index < played.layers.size(); ++index) {
            const brinmote::EffectLayer& other = played.layers[index];
            if (index == editor.layer || !other.enabled) {
                continue;
            }
            if (count == preview.other_outlines.size()) {
                preview.other_outlines.emplace_back(preview.device.get(), queue, preview.format);
            }
            ShapeOutlineRenderer& outline = preview.other_outlines[count++];
            outline.set_shape(queue, other.emitter.shape);
            outline.set_camera(queue, view_projection, emitter + other.offset,
                               static_cast<float>(target.width), static_cast<float>(target.height),
                               scale, k_other_outline_color);
        }
        preview.other_outlines.erase(
            preview.other_outlines.begin() + static_cast<std::ptrdiff_t>(count),
            preview.other_outlines.end());
    }
}

}  // namespace brinmote_editor
