#include "document_state/backups.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "document_state/file_io.h"
#include "text/utf8.h"

namespace document_state {
namespace {

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

std::string os_reason() {
    return std::error_code(errno, std::system_category()).message();
}

// Why `folder` may not hold backups, if it may not. Backups can fall back to a folder under the
// shared temporary folder, where another user could have made it first to read or swap them.
std::optional<std::string> refuse_folder(const std::filesystem::path& folder) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        return "cannot use the backup folder " + folder.native() + ": " + os_reason();
    }
    if (!S_ISDIR(status.st_mode)) {
        return "the backup folder " + folder.native() + " is not a folder";
    }
    if (status.st_uid != ::geteuid()) {
        return "the backup folder " + folder.native() + " belongs to another user";
    }
    if ((status.st_mode & 022) != 0) {
        return "the backup folder " + folder.native() + " may be written by other users";
    }
    return std::nullopt;
}

}  // namespace

std::filesystem::path local_data_dir() {
    // Relative values are invalid by the XDG rules and would move with the working directory.
    std::filesystem::path data_home(environment("XDG_DATA_HOME"));
    if (data_home.is_absolute()) {
        return data_home;
    }
    std::string_view home = environment("HOME");
    if (!home.empty()) {
        return std::filesystem::path(home) / ".local" / "share";
    }
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : temporary;
}

std::filesystem::path normalised_absolute(std::filesystem::path path) {
    if (!path.empty()) {
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(path, error);
        if (!error) {
            path = std::move(absolute);
        }
    }
    std::filesystem::path rebuilt;
    for (const std::filesystem::path& component : path) {
        const std::string& text = component.native();
        if (text.empty() || text == ".") {
            continue;  // "." and the empty name after a trailing separator add nothing
        }
        if (text == "..") {
            if (rebuilt.has_relative_path()) {
                rebuilt = rebuilt.parent_path();
            } else {
                rebuilt /= component;
            }
            continue;
        }
        rebuilt /= component;  // root name, root separator or a plain name
    }
    return rebuilt;
}

std::filesystem::path backup_key_path(const std::filesystem::path& path) {
    const std::filesystem::path name = path.filename();
    const bool plain_name = !name.empty() && name != "." && name != "..";
    std::filesystem::path folder = plain_name ? path.parent_path() : path;
    if (folder.empty()) {
        folder = ".";
    }
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr),
                                                           &std::free);
    if (!real) {
        return normalised_absolute(path);
    }
    return plain_name ? std::filesystem::path(real.get()) / name
                      : std::filesystem::path(real.get());
}

std::uint64_t fnv1a_64(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::filesystem::path backup_path(const std::filesystem::path& path, std::uint64_t generation) {
    std::string name = text::lossy_utf8(path.filename().native());
    name += name.empty() ? std::to_string(generation) : "." + std::to_string(generation);

    char key[17];
    std::snprintf(key, sizeof key, "%016llx",
                  static_cast<unsigned long long>(fnv1a_64(backup_key_path(path).native())));
    return local_data_dir() / "document-state" / key / name;
}

std::optional<std::string> ensure_backup_dir(const std::filesystem::path& path) {
    const std::filesystem::path folder = backup_path(path, 1).parent_path();
    // The missing folders, innermost first, created outermost first with a private mode.
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path p = folder; !p.empty() && p != p.parent_path();
         p = p.parent_path()) {
        struct stat status {};
        if (::lstat(p.c_str(), &status) == 0) {
            break;
        }
        missing.push_back(p);
    }
    for (auto p = missing.rbegin(); p != missing.rend(); ++p) {
        if (::mkdir(p->c_str(), 0700) != 0 && errno != EEXIST) {
            return "cannot create the backup folder " + p->native() + ": " + os_reason();
        }
    }
    if (auto refused = refuse_folder(folder.parent_path())) {
        return refused;
    }
    return refuse_folder(folder);
}

std::optional<std::string> rotate_backups(const std::filesystem::path& path, std::size_t count) {
    if (count == 0) {
        return std::nullopt;
    }
    struct stat file_status {};
    if (::stat(path.c_str(), &file_status) != 0) {
        return std::nullopt;  // nothing to keep yet
    }
    if (auto problem = ensure_backup_dir(path)) {
        return problem;
    }
    for (std::size_t n = count; n >= 2; --n) {
        const std::filesystem::path older = backup_path(path, n - 1);
        if (::rename(older.c_str(), backup_path(path, n).c_str()) != 0 && errno != ENOENT) {
            return "cannot move the backup " + older.native() + ": " + os_reason();
        }
    }
    const auto bytes = read_file(path);
    if (!bytes) {
        return "cannot read " + path.native() + ": " + bytes.error().message();
    }
    // The copy goes through the same atomic write as a save: a crash in the middle of it must
    // not leave a half-written backup in place of the previous good one. The backup is as
    // private as the document, and a read-only document gives a read-only backup that the next
    // backup replaces.
    const auto written = write_atomic(
        backup_path(path, 1), *bytes,
        {.mode = file_status.st_mode & 0777, .replace_read_only = true, .before_rename = {}});
    if (!written) {
        return written.error().message();
    }
    return std::nullopt;
}

}  // namespace document_state
