#include "document_state/file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "document_state/fd.h"

namespace document_state {
namespace {

constexpr std::string_view temporary_infix = ".new.";
constexpr std::size_t unique_digits = 8;
// Symbolic links followed in a row before giving up, as the kernel does.
constexpr int max_links = 40;
// A temporary file this old is the leftover of a save that was killed.
constexpr auto leftover_age = std::chrono::minutes(1);

std::error_code write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return last_error();
        }
        if (written == 0) {
            return std::make_error_code(std::errc::io_error);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::filesystem::path containing_folder(const std::filesystem::path& target) {
    std::filesystem::path parent = target.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// Eight hexadecimal digits that no other save is likely to pick at the same time.
std::string unique_part() {
    std::uint32_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        // No entropy yet (early boot): the clock and the process still tell saves apart, and
        // an exclusive create catches the rest.
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        random = static_cast<std::uint32_t>(now) ^ static_cast<std::uint32_t>(now >> 32) ^
                 (static_cast<std::uint32_t>(::getpid()) * 2654435761u);
    }
    char text[unique_digits + 1];
    std::snprintf(text, sizeof text, "%08x", random);
    return text;
}

// The umask, read without changing it: setting it to read it would race with other threads.
mode_t current_umask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Removes temporary files of earlier saves of `target` that were killed before their rename.
// Only our own regular files are removed, and only old ones: a young one may belong to a save
// that is still running.
void remove_leftovers(const std::filesystem::path& target) {
    const std::string target_name = target.filename().native();
    const auto now = std::chrono::system_clock::now();
    std::error_code error;
    std::filesystem::directory_iterator entries(containing_folder(target), error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::path& entry = entries->path();
        if (!is_temporary_name(entry.filename().native(), target_name)) {
            continue;
        }
        struct stat status {};
        if (::lstat(entry.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::geteuid()) {
            continue;
        }
        const auto modified = std::chrono::system_clock::from_time_t(status.st_mtim.tv_sec);
        if (now - modified > leftover_age) {
            (void)::unlink(entry.c_str());
        }
    }
}

// Our temporary file, kept open until it is renamed: while it is open its inode cannot be
// reused, so a file put at its name can never pass for it.
struct Temporary {
    std::filesystem::path path;
    Fd file{-1};
    dev_t device = 0;
    ino_t inode = 0;
};

// Creates, writes and flushes a temporary file beside `target`, owned and moded like the file
// it replaces. `made` names it as soon as it exists; the caller removes it on failure.
std::optional<WriteError> write_temporary(const std::filesystem::path& target,
                                          std::string_view bytes, mode_t mode,
                                          const struct stat* replaced,
                                          const std::function<std::string()>& unique,
                                          Temporary& made) {
    // Exclusive and not following links: whatever stands at the name, we never write into it.
    // Private until written: the contents may be somebody's private document.
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 32; ++attempt) {
        made.path = temporary_path(target, unique ? unique() : unique_part());
        fd = ::open(made.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            const WriteError error{last_error(),
                                   "cannot create the temporary file " + made.path.native()};
            made.path.clear();
            return error;
        }
    }
    if (fd < 0) {
        made.path.clear();
        return WriteError{make_error_code(FileError::no_unique_name),
                          "cannot create a temporary file beside " + target.native()};
    }
    made.file.fd = fd;
    const int file = fd;
    const auto failed = [&made](std::error_code code, std::string_view step) {
        return WriteError{code, std::string(step) + made.path.native()};
    };
    if (std::error_code error = write_all(file, bytes)) {
        return failed(error, "cannot write the temporary file ");
    }
    // Whoever may give files away (root) keeps the replaced file's owner and group; anybody
    // else fails here harmlessly and the file stays theirs.
    if (replaced != nullptr) {
        (void)::fchown(file, replaced->st_uid, replaced->st_gid);
    }
    // After the ownership: a change of owner clears the set-user-ID bits. Some file systems
    // (FAT, some network shares) refuse modes; the file then stays private, which loses
    // nothing.
    (void)::fchmod(file, mode);
    if (::fsync(file) != 0) {
        return failed(last_error(), "cannot flush the temporary file ");
    }
    struct stat status {};
    if (::fstat(file, &status) != 0) {
        return failed(last_error(), "cannot read the status of the temporary file ");
    }
    made.device = status.st_dev;
    made.inode = status.st_ino;
    return std::nullopt;
}

// Whether our temporary file still stands at its name; a save or a program that got in the
// way is named.
std::error_code check_temporary(const Temporary& temporary) {
    struct stat status {};
    if (::lstat(temporary.path.c_str(), &status) != 0) {
        return errno == ENOENT ? make_error_code(FileError::temporary_vanished) : last_error();
    }
    if (status.st_dev == temporary.device && status.st_ino == temporary.inode) {
        return {};
    }
    return make_error_code(S_ISDIR(status.st_mode) ? FileError::folder_at_temporary
                                                   : FileError::temporary_replaced);
}

// Whether a link may be followed, by the rule the kernel applies to links in shared folders
// (fs.protected_symlinks): in a folder that everybody may write and only owners may remove from
// (sticky, like /tmp), only a link of the user, of the folder's owner or of root is followed.
// Another user's link there could aim the save at any file the user may write.
std::error_code check_link_owner(const std::filesystem::path& link, const struct stat& status) {
    const uid_t user = ::geteuid();
    if (status.st_uid == user || status.st_uid == 0) {
        return {};
    }
    struct stat folder {};
    if (::stat(containing_folder(link).c_str(), &folder) != 0) {
        return last_error();
    }
    const bool shared_sticky = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    if (!shared_sticky || folder.st_uid == status.st_uid) {
        return {};
    }
    return make_error_code(FileError::untrusted_link);
}

// Whether the user may replace `target`, an existing file: as the system decides it for the
// real user, by owner, group and access lists (access), not by the mode bits alone; and a mode
// without any write bit counts as read-only even for root, who may write anyway. A refusal of
// the mode may be overridden (`replace_read_only`) by whoever may change the mode: the owner,
// or root. Another user's file that the user may not write is never replaced, although a
// folder everybody may write would let the rename replace it (and make it the user's).
std::error_code check_writable(const std::filesystem::path& target, const struct stat& status,
                               bool replace_read_only) {
    const bool no_write_bits = (status.st_mode & 0222) == 0;
    const bool denied = ::access(target.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM);
    if (!no_write_bits && !denied) {
        return {};
    }
    const uid_t user = ::getuid();
    const bool may_change_mode = user == 0 || status.st_uid == user;
    if (replace_read_only && may_change_mode) {
        return {};
    }
    return make_error_code(FileError::read_only);
}

}  // namespace

std::string WriteError::message() const {
    return what.empty() ? code.message() : what + ": " + code.message();
}

std::filesystem::path temporary_path(const std::filesystem::path& target, std::string_view unique) {
    std::string name = target.filename().native();
    const std::size_t suffix = temporary_infix.size() + unique.size();
    if (name.size() + suffix > NAME_MAX) {
        name.resize(NAME_MAX - suffix);  // a long name must still be savable
    }
    name += temporary_infix;
    name += unique;
    return target.parent_path() / name;
}

bool is_temporary_name(std::string_view name, std::string_view target_name) {
    const std::string expected = temporary_path(std::string(target_name), "00000000").native();
    const std::size_t prefix = expected.size() - unique_digits;
    if (name.size() != expected.size() || name.substr(0, prefix) != expected.substr(0, prefix)) {
        return false;
    }
    for (char digit : name.substr(prefix)) {
        if (!((digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::expected<std::filesystem::path, std::error_code> write_target(
    const std::filesystem::path& target) {
    std::filesystem::path current = target;
    for (int links = 0; links <= max_links; ++links) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0) {
            if (errno == ENOENT) {
                return current;  // a new file, or where a dangling link leads
            }
            return std::unexpected(last_error());
        }
        if (!S_ISLNK(status.st_mode)) {
            return current;
        }
        if (std::error_code refused = check_link_owner(current, status)) {
            return std::unexpected(refused);
        }
        std::string link(static_cast<std::size_t>(status.st_size) + 1, '\0');
        for (;;) {
            const ssize_t got = ::readlink(current.c_str(), link.data(), link.size());
            if (got < 0) {
                return std::unexpected(last_error());
            }
            if (static_cast<std::size_t>(got) < link.size()) {
                link.resize(static_cast<std::size_t>(got));
                break;
            }
            link.resize(link.size() * 2);  // the link changed since lstat
        }
        const std::filesystem::path next(link);
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return std::unexpected(make_error_code(FileError::link_loop));
}

std::expected<WriteReport, WriteError> write_atomic(const std::filesystem::path& given,
                                                    std::string_view bytes,
                                                    const WriteOptions& options) {
    const auto resolved = write_target(given);
    if (!resolved) {
        return std::unexpected(
            WriteError{resolved.error(), "cannot follow the symbolic link " + given.native()});
    }
    const std::filesystem::path& target = *resolved;

    // The folder is opened first so that a missing folder fails the save before anything was
    // touched. A folder we may write but not read cannot be flushed; saving there still works.
    const std::filesystem::path folder_path = containing_folder(target);
    Fd folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0 && errno != EACCES) {
        return std::unexpected(
            WriteError{last_error(), "cannot open the folder " + folder_path.native()});
    }

    struct stat replaced {};
    const bool exists = ::stat(target.c_str(), &replaced) == 0;
    if (exists && S_ISDIR(replaced.st_mode)) {
        return std::unexpected(
            WriteError{std::make_error_code(std::errc::is_a_directory), target.native()});
    }
    // A FIFO, a device or a socket is not a file of contents: renaming over it would remove it.
    if (exists && !S_ISREG(replaced.st_mode)) {
        return std::unexpected(
            WriteError{make_error_code(FileError::not_regular_file), target.native()});
    }
    if (exists) {
        if (std::error_code refused = check_writable(target, replaced, options.replace_read_only)) {
            return std::unexpected(WriteError{refused, {}});
        }
    }
    const mode_t mode = options.mode
                            ? *options.mode
                            : (exists ? replaced.st_mode & 07777 : 0666 & ~current_umask());

    remove_leftovers(target);
    Temporary temporary;
    if (auto failed = write_temporary(target, bytes, mode, exists ? &replaced : nullptr,
                                      options.unique_part, temporary)) {
        if (!temporary.path.empty()) {
            (void)::unlink(temporary.path.c_str());
        }
        return std::unexpected(std::move(*failed));
    }
    if (options.before_rename) {
        options.before_rename(temporary.path);
    }
    // Whatever stands at the name now is not ours to rename, nor to remove.
    if (std::error_code error = check_temporary(temporary)) {
        return std::unexpected(WriteError{error, temporary.path.native()});
    }
    if (::rename(temporary.path.c_str(), target.c_str()) != 0) {
        WriteError error{last_error(),
                         "cannot rename " + temporary.path.native() + " to " + target.native()};
        (void)::unlink(temporary.path.c_str());
        return std::unexpected(std::move(error));
    }
    // The temporary file closes on return; its data was flushed, so closing can report nothing
    // that matters any more.
    // The rename only lasts through a power loss once the folder's entry is on the device.
    // Some file systems cannot flush folders (EINVAL); nothing more can be done there.
    WriteReport report;
    if (folder.fd >= 0 && ::fsync(folder.fd) != 0 && errno != EINVAL) {
        report.not_flushed =
            "cannot flush the folder " + folder_path.native() + ": " + last_error().message();
    }
    return report;
}

}  // namespace document_state
