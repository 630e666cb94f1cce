#include "tools/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "document_state/backups.h"
#include "document_state/file_io.h"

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
    // The editor's careful save: the previous contents go to backup generation 1 first.
    document_state::rotate_backups(path, 1);
    if (const auto written = document_state::write_atomic(path, bytes); !written) {
        return std::unexpected(written.error().message());
    }
    return {};
}

void report_file_error(std::string_view path, std::string_view what, std::string_view reason) {
    std::fprintf(stderr, "%.*s: could not %.*s: %.*s\n", static_cast<int>(path.size()), path.data(),
                 static_cast<int>(what.size()), what.data(), static_cast<int>(reason.size()),
                 reason.data());
}

}  // namespace mote_tool
