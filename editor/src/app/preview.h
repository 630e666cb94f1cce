#pragma once
// One frame of the preview: input from the GUI, emitter motion and simulation, the render pass
// into the offscreen target and the blit into the GUI.

#include <array>
#include <optional>

#include "editor/src/app/editor_app.h"
#include "editor/src/app/preview_math.h"
#include "editor/src/ui/root_background.h"

namespace brinmote_editor {

// What the preview reads from the GUI in one frame.
struct PreviewInput {
    PixelSize size;                             // of the preview, physical pixels
    float points_high = 1.0f;                   // the preview's height in points
    std::optional<std::array<float, 2>> drag;   // primary-button drag this frame, points
    std::optional<std::array<float, 2>> pan;    // middle or Shift+primary drag, points
    float wheel = 0.0f;                         // wheel notches over the preview
    std::optional<std::array<float, 2>> hover;  // cursor, physical pixels from the top-left
    float frame_time = 0.0f;                    // seconds since the previous frame
};

// Lays the preview out in the space left in the current ImGui window and runs it: does nothing
// when the space is under 1 point in either direction. The rectangle its image covers, if any.
std::optional<ScreenRect> run_preview(EditorApp& app, float frame_time);

// Orbit, zoom, pan and framing, the playback requests, emitter motion, wind, the simulation
// step (with the respawn of a finished emitter unless paused), the cameras and overlays' state,
// and the particle renderer's preparation. Records the step and its cost in `app.sample`.
void advance_preview(EditorApp& app, const PreviewInput& input);

// After memory ran out in the simulation or the renderer's preparation: lowers the particle
// budget below the particles alive, drops those over it and the draw lists, registers the
// effect under the new cap and says so on the status line.
void shed_particles(EditorApp& app);

// Makes sure the offscreen target has `size` at the preview's scale, then renders backdrop,
// grid, particles, outline and axes into it and submits the pass.
void render_preview(EditorApp& app, PixelSize size);

}  // namespace brinmote_editor
