#pragma once

#include "editor/src/app/editor.h"

namespace brinmote_editor {

// The layer list at the top of the parameters, below their heading: one row per layer in draw order
// (eye toggle, solo toggle, name; a click selects, a double click renames in place, a drag
// reorders), the buttons of the layer operations, "Import layers…" with its path field, Ctrl+C /
// Ctrl+V of a whole layer over the list, then the selected layer's own settings: offset, delay and
// seed. Returns true when the selected layer's settings were edited in this frame; the operations
// mark the effect changed themselves.
bool layer_section(Editor& editor);

}  // namespace brinmote_editor
