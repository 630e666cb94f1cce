#pragma once

#include "editor/src/app/editor.h"

namespace brinmote_editor {

// The top of the control panel: the "File" heading with the "×" that hides the panel, the path
// field, Save and Load, the status line (when there is one) and the language selector. Never
// touches the effect itself except through `Editor::save` and `Editor::load`.
void file_section(Editor& editor);

}  // namespace brinmote_editor
