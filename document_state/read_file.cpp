// The one whole-file reader of the program: documents, `poll` and the command-line tools.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "document_state/fd.h"
#include "document_state/file_io.h"

namespace document_state {

std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.fd < 0) {
        return std::unexpected(last_error());
    }
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) {
        return std::unexpected(last_error());
    }
    if (S_ISDIR(status.st_mode)) {
        return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    }
    if (!S_ISREG(status.st_mode)) {
        return std::unexpected(make_error_code(FileError::not_regular_file));
    }
    if (static_cast<std::uintmax_t>(status.st_size) > max_file_size) {
        return std::unexpected(make_error_code(FileError::too_large));
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[64 * 1024];
    for (;;) {
        // One byte more than allowed tells a file that grew past the limit while being read.
        const std::size_t room = max_file_size + 1 - bytes.size();
        ssize_t got = ::read(file.fd, buffer, std::min(sizeof buffer, room));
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
        if (bytes.size() > max_file_size) {
            return std::unexpected(make_error_code(FileError::too_large));
        }
    }
}

}  // namespace document_state
