#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "document_state/recovery.h"
#include "document_state/recovery_keeper.h"
#include "editor/src/app/editor.h"

namespace brinmote_editor {

// The editor's side of recovery copies: the keeper that writes them while there are unsaved
// changes, and a copy found when a file is opened, waiting to be restored.
struct RecoverySession {
    document_state::RecoveryKeeper keeper;
    std::optional<document_state::RecoveryCopy> pending;
    // The editor has drawn a frame with the file's own version since `pending` was found.
    bool pending_shown = false;
};

// The path the recovery copy of the editor's document is keyed on: the document's file, or for a
// document without one the path it will be saved to (the path field).
std::filesystem::path recovery_key(const Editor& editor);

// Looks for unsaved changes left for `file` by an earlier run; a stale copy is removed.
void look_for_recovery(RecoverySession& session, const std::filesystem::path& file);

// Called at the start of each frame. A copy found by `look_for_recovery` is restored in the frame
// after the one that showed the file's own version, so the undo history holds that version first
// and Ctrl+Z goes back to it. The document then differs from its file, and the status line says
// when the changes were made.
void restore_pending(RecoverySession& session, Editor& editor);

// Called at the end of each frame: keeps the recovery copy in step with the document. A copy
// that could not be written is reported on the status line, since the changes are then not safe.
void keep_recovery(RecoverySession& session, Editor& editor);

// Called when the window closes: writes the copy at once when there are unsaved changes, removes
// this session's copy when there are none. The error names the copy and the reason.
std::expected<void, std::string> close_recovery(RecoverySession& session, const Editor& editor);

// "YYYY-MM-DD HH:MM:SS" in local time.
std::string local_time_text(std::chrono::system_clock::time_point time);

// "Restored unsaved changes from <time>" (localised).
std::string restored_status(std::chrono::system_clock::time_point written_at);

}  // namespace brinmote_editor
