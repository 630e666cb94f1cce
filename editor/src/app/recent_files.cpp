/*
 * Keeps the list of recently used files, in memory as paths with the newest first and on disk as
 * one path a line. add_recent and remove_recent change only the list in memory; a change lasts
 * once write_recent has stored it. Reading treats any failure as an empty list, while writing
 * reports its failure to the caller.
 */
#include "editor/src/app/recent_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "document_state/file_io.h"
#include "text/utf8.h"

namespace brinmote_editor {
namespace {

std::string_view environment(const char* name) {
    // getenv returns null for an unset variable, and a string_view must not be built from null.
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

}  // namespace

std::filesystem::path recent_files_path() {
    // Relative values are invalid by the XDG rules and would move with the working directory.
    std::filesystem::path state_home(environment("XDG_STATE_HOME"));
    // An empty path is not absolute either, so an unset variable takes this branch too.
    if (!state_home.is_absolute()) {
        state_home = std::filesystem::path(environment("HOME")) / ".local" / "state";
    }
    return state_home / "motestudio" / "recent";
}

RecentFiles parse_recent(std::string_view text) {
    if (!text::is_valid_utf8(text) || text.find('\0') != std::string_view::npos) {
        return {};
    }
    RecentFiles recent;
    while (!text.empty()) {
        // Without a further line break find gives npos, and the minimum turns that into the rest
        // of the text. For "/a" and "/b" with one break between them, the last line is "/b", and
        // the capped removal below takes its 2 characters, not 3.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty()) {
            continue;
        }
        const std::filesystem::path path(line);
        if (!path.is_absolute()) {
            // One bad line discards the paths already read as well; lines past the limit are still
            // checked.
            return {};
        }
        if (std::ranges::find(recent.paths, path) == recent.paths.end() &&
            recent.paths.size() < recent_limit) {
            recent.paths.push_back(path);
        }
    }
    return recent;
}

std::string recent_text(const RecentFiles& recent) {
    std::string text;
    for (const std::filesystem::path& path : recent.paths) {
        text += path.string();
        text += '\n';
    }
    return text;
}

void add_recent(RecentFiles& recent, const std::filesystem::path& file) {
    // A name with a line break cannot be listed one a line; it is simply not remembered.
    if (file.string().find('\n') != std::string::npos) {
        return;
    }
    std::error_code error;
    // Only the text of the path is normalised: "/a/b/../c" becomes "/a/c", links are not resolved
    // and the file need not exist.
    std::filesystem::path absolute = std::filesystem::absolute(file, error).lexically_normal();
    if (error) {
        return;
    }
    // Removing first moves a listed file up instead of repeating it, and a full list then loses
    // nothing: 10 become 9, then 10 again.
    remove_recent(recent, absolute);
    recent.paths.insert(recent.paths.begin(), std::move(absolute));
    if (recent.paths.size() > recent_limit) {
        recent.paths.resize(recent_limit);
    }
}

// Matches the stored form exactly, so the path must be absolute and normalised as add_recent
// leaves it; with no match the list stays as it is.
void remove_recent(RecentFiles& recent, const std::filesystem::path& file) {
    std::erase(recent.paths, file);
}

RecentFiles read_recent(const std::filesystem::path& file) {
    auto bytes = document_state::read_file(file);
    return bytes ? parse_recent(*bytes) : RecentFiles{};
}

std::expected<void, std::string> write_recent(const std::filesystem::path& file,
                                              const RecentFiles& recent) {
    const std::filesystem::path folder = file.parent_path();
    std::error_code error;
    // A failed check counts as no folder, and the creation below then sets the error afresh. A
    // folder that already exists keeps its mode.
    if (!std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error) {
            return std::unexpected(folder.string() + ": " + error.message());
        }
        // Which files one opened is nobody else's business.
        ::chmod(folder.c_str(), 0700);
    }
    document_state::WriteOptions options;
    options.mode = 0600;
    options.replace_read_only = true;  // a list the user made read-only is still the editor's
    auto written = document_state::write_atomic(file, recent_text(recent), options);
    if (!written) {
        return std::unexpected(file.string() + ": " + written.error().message());
    }
    return {};
}

}  // namespace brinmote_editor
