#pragma once
// The preview in the GUI: the space it takes, the mouse input read over it, its image and the
// playback bar and figures drawn over the image.

#include <optional>

#include "editor/src/app/editor.h"
#include "editor/src/app/preview.h"
#include "editor/src/ui/root_background.h"

namespace brinmote_editor {

// Feeds the frame that ended (started at `frame_start`) to the preview's resolution, then lays
// the preview out in the space left in the current ImGui window and runs one frame of it: does
// nothing more when the space is under 1 point in either direction. The rectangle its image
// covers, if any.
std::optional<ScreenRect> preview_view(Preview& preview, Editor& editor, float frame_time,
                                       std::chrono::steady_clock::time_point frame_start);

}  // namespace brinmote_editor
