#include "document_state/recovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "document_state/backups.h"
#include "document_state/file_io.h"

namespace document_state {
namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

std::chrono::system_clock::time_point to_time_point(const timespec& time) {
    const auto since_epoch =
        std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch));
}

bool later(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// A real folder (not a link to one) of this user that nobody else may write into: only then can
// no one else plant or swap a copy in it.
bool is_private_folder(const std::filesystem::path& folder) {
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 022) == 0;
}

// Creates the missing levels of `folder` with mode 0700 and makes the folder itself 0700. Levels
// that exist keep their modes; the folder must be this user's.
std::error_code make_private_folder(const std::filesystem::path& folder) {
    std::filesystem::path level;
    for (const std::filesystem::path& component : folder) {
        level /= component;
        if (::mkdir(level.c_str(), 0700) == 0) {
            continue;
        }
        const std::error_code error =
            errno == EEXIST ? std::make_error_code(std::errc::not_a_directory) : last_error();
        std::error_code ignored;
        if (!std::filesystem::is_directory(level, ignored)) {
            return error;
        }
    }
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        return last_error();
    }
    if (!S_ISDIR(status.st_mode)) {
        return std::make_error_code(std::errc::not_a_directory);
    }
    if (status.st_uid != ::geteuid()) {
        return std::make_error_code(std::errc::operation_not_permitted);
    }
    if ((status.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        return last_error();
    }
    return {};
}

}  // namespace

std::filesystem::path recovery_path(const std::filesystem::path& path) {
    // The first backup's name is "<name>.1", or "1" alone; swapping the generation for
    // "recovery" keeps the backups' naming rules.
    const std::filesystem::path backup = backup_path(path, 1);
    std::string name = backup.filename().native();
    name.pop_back();
    name += "recovery";
    return backup.parent_path() / name;
}

std::expected<void, std::error_code> write_recovery(const std::filesystem::path& copy,
                                                    std::string_view text) {
    if (std::error_code error = make_private_folder(copy.parent_path())) {
        return std::unexpected(error);
    }
    WriteOptions options;
    options.mode = 0600;  // the copy holds the user's unsaved work: private to them
    if (auto written = write_atomic(copy, text, options); !written) {
        return std::unexpected(written.error().code);
    }
    return {};
}

void remove_recovery(const std::filesystem::path& copy) {
    (void)::unlink(copy.c_str());
}

std::optional<RecoveryCopy> find_recovery(const std::filesystem::path& path) {
    const std::filesystem::path copy = recovery_path(path);
    if (!is_private_folder(copy.parent_path())) {
        return std::nullopt;
    }
    struct stat copy_status {};
    if (::lstat(copy.c_str(), &copy_status) != 0 || !S_ISREG(copy_status.st_mode)) {
        return std::nullopt;
    }
    // Equal times count as newer: on a file system with coarse times a copy written just after
    // a save can carry the save's time, and dropping it would lose the edits.
    struct stat file_status {};
    if (::stat(path.c_str(), &file_status) == 0 &&
        later(file_status.st_mtim, copy_status.st_mtim)) {
        remove_recovery(copy);
        return std::nullopt;
    }
    auto text = read_file(copy);
    if (!text) {
        return std::nullopt;
    }
    return RecoveryCopy{copy, std::move(*text), to_time_point(copy_status.st_mtim)};
}

}  // namespace document_state
