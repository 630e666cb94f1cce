#pragma once

#include "editor/src/app/editor.h"

namespace brinmote_editor {

// The top of the control panel: the "File" heading with the "×" that hides the panel, the path
// field, Save and Load with "• Unsaved changes" beside them while the effect differs from its
// file, the "Changed on disk" notice with "Reload" and "Keep mine" while another program's
// change waits, the status line (when there is one) and the language selector. Never touches
// the effect itself except through `Editor::save`, `Editor::load` and `Editor::reload`.
void file_section(Editor& editor);

}  // namespace brinmote_editor
