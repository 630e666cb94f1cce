#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace document_state {

// The per-user local data folder: $XDG_DATA_HOME, else $HOME/.local/share, else the temporary
// folder.
std::filesystem::path local_data_dir();

// Absolute (relative to the current directory, symbolic links left alone) and lexically
// normalised: "." dropped, ".." folded into its parent where there is one. Never fails.
std::filesystem::path normalised_absolute(std::filesystem::path path);

// The form of `path` that names its file for the backups: the file's real folder (symbolic
// links and ".." resolved on disk) followed by its name, so that two paths of one file share
// their backups and paths of two files never do. When the folder does not exist, the lexical
// `normalised_absolute` form.
std::filesystem::path backup_key_path(const std::filesystem::path& path);

// 64-bit FNV-1a of `bytes`.
std::uint64_t fnv1a_64(std::string_view bytes);

// Where generation `generation` of the backups of `path` lives:
// <local data>/document-state/<16 hex digits of FNV-1a of `backup_key_path`>/<name>.<n>
// with the file name as UTF-8 text (bytes that are not UTF-8 become U+FFFD), or <n> alone for a
// path without a file name.
std::filesystem::path backup_path(const std::filesystem::path& path, std::uint64_t generation);

// Creates the folder that holds the backups of `path` (missing folders with mode 0700) and
// checks that it is private: a folder of ours that nobody else may write. Otherwise says why
// it cannot hold backups.
std::optional<std::string> ensure_backup_dir(const std::filesystem::path& path);

// Shifts generations 1..count-1 of the backups of `path` up by one and copies the file's current
// contents, with the file's mode, to generation 1. Does nothing when the file does not exist.
// A save must not fail because of its backups, but must not lose them silently either: returns
// why the backup could not be made, if it could not.
std::optional<std::string> rotate_backups(const std::filesystem::path& path, std::size_t count);

}  // namespace document_state
