#pragma once

#include <chrono>
#include <cstdint>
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
    // The path `pending` was found for.
    std::filesystem::path pending_for;
    // The editor has drawn a frame with the file's own version since `pending` was found.
    bool pending_shown = false;
    // The document of the last frame, and the revision its text was taken at: the text is
    // taken again only when either changes.
    std::optional<std::uint64_t> seen_document;
    // The newest document seen: an older one shown again is one of the history's (an undo
    // across a Load), whose changes this session kept when it let it go.
    std::uint64_t newest_document = 0;
    std::uint64_t seen_revision = 0;
    std::string text;
    // The file marked as open in this editor, for other editors to see.
    std::optional<std::filesystem::path> marked;
};

// The path the recovery copy of the editor's document is keyed on: the document's file, or for a
// document without one the path it will be saved to (the path field).
std::filesystem::path recovery_key(const Editor& editor);

// Looks for unsaved changes left for `file` by an earlier run, or by this one for a document it
// let go; copies of editors still running are left to them.
void look_for_recovery(RecoverySession& session, const std::filesystem::path& file);

// Called at the start of each frame. A copy found by `look_for_recovery` is dealt with in the
// frame after the one that showed the file's own version, so the undo history holds that version
// first and Ctrl+Z goes back to it. A copy made from the file as it still is, is restored: the
// document then differs from its file, and the status line says when the changes were made. A
// copy of a file that changed since is offered (`Editor::recovery_offer`) and kept until the
// user chooses; one that cannot be read is reported and kept.
void restore_pending(RecoverySession& session, Editor& editor);

// "Restore mine" of the offer: the offered changes replace the effect as an undo step.
void restore_offered(Editor& editor);

// "Keep the file" of the offer: the changes are moved among the backups, out of the way.
void keep_file(Editor& editor);

// Called at the end of each frame: keeps the recovery copy in step with the document, keeps the
// changes of documents the editor let go, and marks a newly shown file as open here (saying so
// on the status line when another editor has it open too). A copy that could not be written is
// reported on the status line, since the changes are then not safe.
void keep_recovery(RecoverySession& session, Editor& editor);

// Called when the window closes: writes the copy at once when there are unsaved changes, removes
// this session's copy when there are none. The error names the copy and the reason.
std::expected<void, std::string> close_recovery(RecoverySession& session, Editor& editor);

// Called when another document is to replace the shown one: as on a close, but the copy stays for
// the document's file, to be restored when it is opened again. Returns the copy written (none
// when there were no unsaved changes), or the copy that could not be written and why.
std::expected<std::optional<std::filesystem::path>, std::string> let_go_recovery(
    RecoverySession& session, Editor& editor);

// "YYYY-MM-DD HH:MM:SS" in local time.
std::string local_time_text(std::chrono::system_clock::time_point time);

// "Restored unsaved changes from <time>" (localised).
std::string restored_status(std::chrono::system_clock::time_point written_at);

// The offer's question, "Unsaved changes from <time> were found for a file that has changed
// since:" (localised).
std::string offer_text(std::chrono::system_clock::time_point written_at);

}  // namespace brinmote_editor
