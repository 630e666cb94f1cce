#pragma once

#include "editor/src/app/editor.h"

namespace brinmote_editor {

// What the preview draws besides the effect and how finely: the ground grid and the emitter
// shape's outline (checkboxes) and the render resolution (a combo box). Editor settings, never
// saved.
void preview_display_controls(Editor& editor);

}  // namespace brinmote_editor
