#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace document_state {

// Unsaved changes kept on disk so that a close or a crash loses nothing: the document's text in
// "<name>.recovery" beside the document's backups, in the per-user data folder.
struct RecoveryCopy {
    std::filesystem::path copy;                        // where it lies
    std::string text;                                  // the document's text when it was written
    std::chrono::system_clock::time_point written_at;  // its modification time
};

// The recovery copy of the document at `path`: the folder of `backup_path(path, 1)` (so keyed on
// the same normalised path) and the file name followed by ".recovery" ("recovery" alone for a
// path without a file name).
std::filesystem::path recovery_path(const std::filesystem::path& path);

// Writes `text` to the recovery copy `copy` atomically, so a crash leaves the previous copy or
// none, never part of one. The copy gets mode 0600; its folder is created with mode 0700 and
// must belong to this user alone.
std::expected<void, std::error_code> write_recovery(const std::filesystem::path& copy,
                                                    std::string_view text);

// Removes the recovery copy `copy`; one that is not there is fine.
void remove_recovery(const std::filesystem::path& copy);

// The recovery copy of the document at `path` when it is at least as new as the file, or when
// the file is missing. A copy older than the file is stale: it is removed and none is returned.
// A copy in a folder that is not this user's alone is never trusted.
std::optional<RecoveryCopy> find_recovery(const std::filesystem::path& path);

}  // namespace document_state
