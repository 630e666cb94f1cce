#pragma once

#include "editor/src/app/editor.h"

namespace brinmote_editor {

// The editor's controls for one frame, laid out in the current ImGui window (the editor's
// region) from its cursor on: the resizable, scrolling left panel "controls" (file section,
// parameter section, preview section), or, while the panel is hidden, only the floating "☰"
// button 8 points in from the region's top-left corner. Afterwards the cursor stands where the
// free part of the region begins: GetContentRegionAvail() is the preview's space.
// Before the panel it takes the keyboard shortcuts (save, undo, redo); after it, a finished
// gesture becomes an undo step. Undo, redo and Load ask for the effect to be registered again
// through `effect_changed`.
// Returns true when the effect changed in this frame (only the parameter section reports).
bool build_ui(Editor& editor);

}  // namespace brinmote_editor
