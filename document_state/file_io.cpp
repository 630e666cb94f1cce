#include "document_state/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace document_state {
namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

// Closes a file descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int fd) : fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // Closes now and reports the result; close can report a deferred write error.
    std::error_code close() {
        int result = ::close(fd);
        fd = -1;
        return result == 0 ? std::error_code{} : last_error();
    }
};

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

// Writes, flushes and closes the temporary file; the caller removes it on failure.
std::error_code write_temporary(const std::filesystem::path& temporary,
                                const std::filesystem::path& target, std::string_view bytes) {
    Fd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.fd < 0) {
        return last_error();
    }
    if (std::error_code error = write_all(file.fd, bytes)) {
        return error;
    }
    // Keep the target's permissions; a failure here only loses them, never the data.
    struct stat target_status {};
    if (::stat(target.c_str(), &target_status) == 0) {
        (void)::fchmod(file.fd, target_status.st_mode & 07777);
    }
    if (::fsync(file.fd) != 0) {
        return last_error();
    }
    return file.close();
}

}  // namespace

std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path) {
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) {
        return std::unexpected(last_error());
    }
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(last_error());
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

std::filesystem::path temporary_path(const std::filesystem::path& target) {
    std::filesystem::path temporary = target;
    temporary += ".new";
    return temporary;
}

std::expected<void, std::error_code> write_atomic(const std::filesystem::path& target,
                                                  std::string_view bytes) {
    // The folder is opened first so that a missing folder fails the save before anything was
    // touched. A folder we may write but not read cannot be flushed; saving there still works.
    Fd folder(::open(containing_folder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0 && errno != EACCES) {
        return std::unexpected(last_error());
    }

    const std::filesystem::path temporary = temporary_path(target);
    if (std::error_code error = write_temporary(temporary, target, bytes)) {
        (void)::unlink(temporary.c_str());
        return std::unexpected(error);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        std::error_code error = last_error();
        (void)::unlink(temporary.c_str());
        return std::unexpected(error);
    }
    // The rename only lasts through a power loss once the folder's entry is on the device.
    // Some file systems cannot flush folders (EINVAL); nothing more can be done there.
    if (folder.fd >= 0 && ::fsync(folder.fd) != 0 && errno != EINVAL) {
        return std::unexpected(last_error());
    }
    return {};
}

}  // namespace document_state
