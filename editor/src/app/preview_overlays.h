#pragma once
// What the preview draws besides the effect, and how finely: aims the ground grid and the shape
// outline each frame, and keeps the render scale, with Auto fed the frames' times.

#include <chrono>

#include "editor/src/app/editor.h"
#include "editor/src/app/preview_state.h"
#include "math/matrix4.h"

namespace brinmote_editor {

// Feeds the frame that ended (started at `frame_start`) to Auto: `frame_time` as measured, and
// the part of it since the preview pass was submitted. A fixed setting leaves Auto at its
// start, so choosing Auto starts from full resolution.
void judge_resolution(PreviewState& preview, const Editor& editor, float frame_time,
                      std::chrono::steady_clock::time_point frame_start);

// The scale the preview renders at now: 1, 0.5, 0.25 or 0.125, and with Auto also 0.0625 or
// 0.03125 (what a readout shows).
float preview_scale(const PreviewState& preview, const Editor& editor);

// Writes the grid's and the outline's uniforms for a frame seen through `view_projection` from
// `eye` towards `look_at`, with the emitter at `emitter`, in a preview of `size` (before
// scaling). The grid fades with the distance from the eye to what it looks at; the outline takes
// the document's shape.
void aim_display_overlays(PreviewState& preview, const Editor& editor,
                          const matrix4::Matrix4& view_projection, Vector eye, Vector look_at,
                          Vector emitter, PixelSize size);

}  // namespace brinmote_editor
