#pragma once

#include "editor/src/app/editor.h"

namespace brinmote_editor {

// Every field of the document's effect, into the current ImGui window. Returns true when the user
// changed the effect in this frame; only then does it take write access to the document. Values
// outside a field's range are shown as they are, never rewritten by being drawn.
bool parameter_section(Editor& editor);

}  // namespace brinmote_editor
