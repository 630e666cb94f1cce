#include "tools/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mote_tool {
namespace {

std::string os_reason() {
    return std::strerror(errno);
}

}  // namespace

std::expected<std::string, std::string> read_file_text(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::unexpected(os_reason());
    }
    std::string text;
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::string reason = os_reason();
            ::close(fd);
            return std::unexpected(std::move(reason));
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

std::expected<void, std::string> replace_file(const std::string& path, std::string_view bytes) {
    const std::string temporary = path + ".new";
    mode_t mode = 0644;
    struct stat target_stat {};
    if (::stat(path.c_str(), &target_stat) == 0) {
        mode = target_stat.st_mode & 07777;
    }
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        return std::unexpected(os_reason());
    }
    const auto fail = [&] {
        std::string reason = os_reason();
        ::close(fd);
        ::unlink(temporary.c_str());
        return std::unexpected(std::move(reason));
    };
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail();
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        return fail();
    }
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        std::string reason = os_reason();
        ::unlink(temporary.c_str());
        return std::unexpected(std::move(reason));
    }
    return {};
}

void report_file_error(std::string_view path, std::string_view what, std::string_view reason) {
    std::fprintf(stderr, "%.*s: could not %.*s: %.*s\n", static_cast<int>(path.size()), path.data(),
                 static_cast<int>(what.size()), what.data(), static_cast<int>(reason.size()),
                 reason.data());
}

}  // namespace mote_tool
