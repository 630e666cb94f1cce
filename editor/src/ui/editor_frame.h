#pragma once

#include "editor/src/app/editor_app.h"

namespace brinmote_editor {

// One frame of the editor, laid out in the current ImGui window (the root region): follows
// changes of the file on disk, builds the controls (with the keyboard shortcuts and the undo
// history), keeps the preview's effect current, then steps the simulation, renders the preview
// in the space left free, submits its GPU work and queues its blit. Last, tells the app whether
// the GUI is busy (`gui_busy`), for `EditorApp::wants_frames`.
void build_editor_frame(EditorApp& app);

}  // namespace brinmote_editor
