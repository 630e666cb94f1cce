#pragma once

#include <optional>

#include "editor/src/app/file_dialog.h"

namespace brinmote_editor {

// What a chosen path is for.
enum class ChooserPurpose { open, save_as, import_layers };

// The one place where the editor asks the user for a file: a request is started once and then
// polled every frame until it gives a path or a cancel, so that a chooser that answers later
// (another process's dialog) fits as well as the built-in dialog drawn in the window.
struct FileChooser {
    std::optional<ChooserPurpose> purpose;  // none: nothing asked
    FileDialogState dialog;                 // the built-in dialog
};

struct ChooserResult {
    ChooserPurpose purpose = ChooserPurpose::open;
    ChooserAnswer answer;
};

// Starts asking; false (and nothing started) while another request is under way.
bool start_chooser(FileChooser& chooser, ChooserPurpose purpose, const ChooserRequest& request);

// Called every frame: the result once the user chose or cancelled; the chooser is then free.
std::optional<ChooserResult> poll_chooser(FileChooser& chooser);

}  // namespace brinmote_editor
