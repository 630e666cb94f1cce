#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brinmote_editor {

// The files opened or saved last, newest first, each once, as absolute paths.
inline constexpr std::size_t recent_limit = 10;

struct RecentFiles {
    std::vector<std::filesystem::path> paths;
    bool operator==(const RecentFiles&) const = default;
};

// Where the list is kept: $XDG_STATE_HOME/motestudio/recent, else
// ~/.local/state/motestudio/recent (a relative $XDG_STATE_HOME counts as unset).
std::filesystem::path recent_files_path();

// The list's text, one path a line. Text that is not such a list (a line that is not an absolute
// path, a NUL byte, bytes that are not UTF-8) gives an empty list, to be written anew: a damaged
// list must never keep the editor from starting. Repeats after the first and paths beyond the
// limit are dropped.
RecentFiles parse_recent(std::string_view text);
std::string recent_text(const RecentFiles& recent);

// `file` becomes the newest (moved up when it is already listed); the oldest past the limit go.
void add_recent(RecentFiles& recent, const std::filesystem::path& file);
void remove_recent(RecentFiles& recent, const std::filesystem::path& file);

// The list kept at `file`; an unreadable or missing file gives an empty list.
RecentFiles read_recent(const std::filesystem::path& file);

// Replaces the list at `file` atomically with mode 0600, creating its folder (mode 0700) when
// needed. The error says which file could not be written and why.
std::expected<void, std::string> write_recent(const std::filesystem::path& file,
                                              const RecentFiles& recent);

}  // namespace brinmote_editor
