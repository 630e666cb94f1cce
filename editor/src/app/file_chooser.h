#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "editor/src/app/file_dialog.h"
#include "file_portal/portal_chooser.h"
#include "file_portal/session_bus.h"

namespace brinmote_editor {

// What a chosen path is for.
enum class ChooserPurpose { open, save_as, import_layers };

// The one place where the editor asks the user for a file: a request is started once and then
// polled every frame until it gives a path or a cancel. The desktop's own dialog (its file-chooser
// portal) is asked first where one is set up; when it cannot be used, the built-in dialog drawn
// in the window opens in its place, and stays the one used for the rest of the session.
struct FileChooser {
    std::optional<ChooserPurpose> purpose;  // none: nothing asked
    FileDialogState dialog;                 // the built-in dialog
    // Where the desktop's dialog is asked for; none asks the built-in dialog straight away (as in
    // tests, and wherever no session bus is announced).
    std::optional<file_portal::PortalBus> portal_bus;
    std::string parent_window;  // the editor's window as the portal names it; may be empty
    std::optional<file_portal::PortalChooser> portal;  // the desktop's dialog while it is open
    std::string portal_failure;  // why the desktop's dialog was given up; empty while it works
};

struct ChooserResult {
    ChooserPurpose purpose = ChooserPurpose::open;
    ChooserAnswer answer;
};

// Starts asking; false (and nothing started) while another request is under way.
bool start_chooser(FileChooser& chooser, ChooserPurpose purpose, const ChooserRequest& request);

// Called every frame: the result once the user chose or cancelled; the chooser is then free.
std::optional<ChooserResult> poll_chooser(FileChooser& chooser);

// While the desktop's dialog is open its answer arrives without any event of this window, so the
// loop comes back this often to look.
inline constexpr std::chrono::milliseconds portal_poll_interval{100};
bool waits_for_portal(const FileChooser& chooser);

}  // namespace brinmote_editor
