#include "tools/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mote_tool {
namespace {

// The reason of a write error that the stream noted earlier: errno still holds it unless a later
// call replaced it, in which case the stream knows no more than that writing failed.
std::string earlier_error() {
    return std::strerror(errno != 0 ? errno : EIO);
}

}  // namespace

std::optional<std::string> flush_standard_output() {
    if (std::fflush(stdout) != 0) {
        return std::strerror(errno);
    }
    if (std::ferror(stdout) != 0) {
        return earlier_error();
    }
    return std::nullopt;
}

std::optional<std::string> close_standard_output() {
    if (auto problem = flush_standard_output()) {
        return problem;
    }
    if (std::fclose(stdout) != 0) {
        return std::strerror(errno);
    }
    return std::nullopt;
}

}  // namespace mote_tool
