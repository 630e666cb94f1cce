#include "document_state/backups.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "document_state/file_io.h"

namespace document_state {
namespace {

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

// The bytes as UTF-8 text, each maximal ill-formed subsequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes) {
    std::string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            text += static_cast<char>(lead);
            ++i;
            continue;
        }
        // Continuation bytes needed, and the range the first of them must fall in.
        std::size_t needed = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            needed = 1;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            needed = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            needed = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        std::size_t length = 1;
        while (needed > 0 && length <= needed && i + length < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[i + length]);
            if (length == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xbf)) {
                break;
            }
            ++length;
        }
        if (needed > 0 && length == needed + 1) {
            text.append(bytes.substr(i, length));
        } else {
            text += "\xef\xbf\xbd";
        }
        i += length;
    }
    return text;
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

std::uint64_t fnv1a_64(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::filesystem::path backup_path(const std::filesystem::path& path, std::uint64_t generation) {
    std::string name = lossy_utf8(path.filename().native());
    name += name.empty() ? std::to_string(generation) : "." + std::to_string(generation);

    char key[17];
    std::snprintf(key, sizeof key, "%016llx",
                  static_cast<unsigned long long>(fnv1a_64(normalised_absolute(path).native())));
    return local_data_dir() / "document-state" / key / name;
}

void ensure_backup_dir(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::create_directories(backup_path(path, 1).parent_path(), ignored);
}

void rotate_backups(const std::filesystem::path& path, std::size_t count) {
    if (count == 0) {
        return;
    }
    struct stat file_status {};
    if (::stat(path.c_str(), &file_status) != 0) {
        return;  // nothing to keep yet
    }
    ensure_backup_dir(path);
    for (std::size_t n = count; n >= 2; --n) {
        std::error_code ignored;
        std::filesystem::rename(backup_path(path, n - 1), backup_path(path, n), ignored);
    }
    // The copy goes through the same atomic write as a save: a crash in the middle of it must
    // not leave a half-written backup in place of the previous good one.
    if (auto bytes = read_file(path)) {
        (void)write_atomic(backup_path(path, 1), *bytes);
    }
}

}  // namespace document_state
