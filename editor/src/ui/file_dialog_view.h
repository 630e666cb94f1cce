#pragma once
// The built-in file dialog, drawn over the editor while it is open.

#include "editor/src/app/file_dialog.h"

namespace brinmote_editor {

// The dialog's window "###file_dialog" in the middle of the display: the folder's parents as
// buttons, the list of folders and files (name and modified time; a click picks, a double click
// opens), the file-name field (typing filters the list; Enter is OK), OK and Cancel (Escape),
// and the question before a file is replaced. Nothing while the dialog is closed.
void file_dialog_window(FileDialogState& dialog);

}  // namespace brinmote_editor
