#pragma once

#include "editor/src/app/editor.h"

namespace brinmote_editor {

// Every field of the document's effect, edited in place, into the current ImGui window. Returns
// true when the effect changed in this frame, including a clamp of an out-of-range value on
// draw. Takes write access to the document (marking it edited) in every frame it is drawn.
bool parameter_section(Editor& editor);

}  // namespace brinmote_editor
