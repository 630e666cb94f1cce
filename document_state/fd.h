#pragma once
// Private to document_state: a file descriptor closed when it goes out of scope.

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace document_state {

inline std::error_code last_error() {
    return {errno, std::system_category()};
}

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

}  // namespace document_state
