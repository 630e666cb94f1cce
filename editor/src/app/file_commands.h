#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "editor/src/app/editor.h"
#include "editor/src/app/recovery_session.h"

namespace brinmote_editor {

// The File commands (New, Open, Save, Save As, Quit). Opening and New let the shown document go
// the way a close does: its unsaved changes are written to a recovery copy for its own file
// before anything replaces it, and the status line says where the copy is.

// A path the user typed (Path field, file dialog, texture field): a relative one is taken from
// the open file's folder, or from the working directory while no file is open.
std::filesystem::path resolve_typed(const Editor& editor, const std::filesystem::path& typed);

// A new effect that has neither a file nor a path to be saved to.
bool untitled(const Editor& editor);

// Lets the shown document go: writes its unsaved changes to a recovery copy now (or removes this
// session's copy when there are none) and unmarks its file. Returns the copy written, none when
// nothing needed keeping, or the error naming the copy that could not be written.
std::expected<std::optional<std::filesystem::path>, std::string> leave_document_now(
    RecoverySession& session, Editor& editor);

// New: the default effect, untitled, with a fresh history. The shown document's changes are kept
// first; when they cannot be, nothing is replaced and the status line says why.
void new_effect(RecoverySession& session, Editor& editor);

// Open: the file at `typed` (resolved as above) with a fresh history; copies an earlier run left
// for it are restored over it as at start-up. A file that cannot be read leaves everything as it
// is and says why ("Load failed: ...").
void open_effect(RecoverySession& session, Editor& editor, const std::filesystem::path& typed);

// A path from the command line: the file is opened; a path with no file yet starts the default
// effect to be saved there ("New file: <path>"), so that Save creates it.
void open_from_command_line(RecoverySession& session, Editor& editor,
                            const std::filesystem::path& path);

// An Open Recent entry chosen: the file opens; a file that is gone leaves the list, on disk too
// (kept in `list_file`).
void open_recent(RecoverySession& session, Editor& editor, const std::filesystem::path& file,
                 const std::filesystem::path& list_file);

// Save: false, with nothing written, when the effect is untitled and needs a path first.
bool save_effect(Editor& editor);

// Save As: the effect is saved to `typed` (resolved as above), which the Path field then names.
void save_effect_as(Editor& editor, const std::filesystem::path& typed);

// What the file chooser is asked for `purpose`: it starts in the open file's folder (the working
// directory for an untitled effect); Save As suggests the file's own name.
ChooserRequest chooser_request(const Editor& editor, ChooserPurpose purpose);

// Starts the file chooser for `purpose` unless it is already asking.
void ask_for_file(Editor& editor, ChooserPurpose purpose);

// Save, or Save As... for an untitled effect.
void save_or_ask(Editor& editor);

// Records the bound file as the newest recent file when it changed since `recorded`, and writes
// the list to `list_file`. A list that cannot be written is said on the status line, never more.
void keep_recent(Editor& editor, std::optional<std::filesystem::path>& recorded,
                 const std::filesystem::path& list_file);

}  // namespace brinmote_editor
