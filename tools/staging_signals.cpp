#include "tools/staging_signals.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mote_tool {
namespace {

constexpr int k_signals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler removes. A signal handler can only reach data at file scope, and may only
// call async-signal-safe functions: the folder's path is kept as plain characters, and the
// names of its files are made without allocating.
struct Staging {
    volatile std::sig_atomic_t armed = 0;
    volatile std::sig_atomic_t folder_fd = -1;
    volatile std::sig_atomic_t staged = 0;
    char folder[PATH_MAX] = {};
};
Staging staging;

// Makes "<n>.png" in `name` without allocating.
void staged_name(std::sig_atomic_t n, char (&name)[32]) {
    char digits[24];
    int length = 0;
    for (auto value = static_cast<unsigned long>(n); length == 0 || value != 0; value /= 10) {
        digits[length++] = static_cast<char>('0' + value % 10);
    }
    int at = 0;
    while (length > 0) {
        name[at++] = digits[--length];
    }
    std::memcpy(name + at, ".png", 5);
}

extern "C" void remove_staging_and_end(int signal) {
    // The kernel hands a signal sent to the process to its main thread, which then makes no
    // more files; should another thread take it, the main thread may add a frame meanwhile, and
    // the folder is emptied again until it can go.
    for (int round = 0; staging.armed != 0 && round < 100; ++round) {
        for (std::sig_atomic_t n = 0; n < staging.staged; ++n) {
            char name[32];
            staged_name(n, name);
            (void)::unlinkat(staging.folder_fd, name, 0);
        }
        if (::rmdir(staging.folder) == 0 || errno != ENOTEMPTY) {
            break;
        }
    }
    // End as the signal would have ended us, so that the caller sees how we ended.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    (void)::sigaction(signal, &fallback, nullptr);
    (void)::raise(signal);
}

}  // namespace

StagingSignalGuard::StagingSignalGuard(const std::string& folder, int folder_fd) {
    if (staging.armed != 0 || folder.size() >= sizeof staging.folder) {
        return;
    }
    std::memcpy(staging.folder, folder.c_str(), folder.size() + 1);
    staging.folder_fd = folder_fd;
    staging.staged = 0;
    staging.armed = 1;
    armed_ = true;
    struct sigaction action {};
    action.sa_handler = remove_staging_and_end;
    sigemptyset(&action.sa_mask);
    for (const int signal : k_signals) {
        sigaddset(&action.sa_mask, signal);  // one cleanup at a time
    }
    for (std::size_t i = 0; i < std::size(k_signals); ++i) {
        (void)::sigaction(k_signals[i], &action, &previous_[i]);
    }
}

StagingSignalGuard::~StagingSignalGuard() {
    if (!armed_) {
        return;
    }
    for (std::size_t i = 0; i < std::size(k_signals); ++i) {
        (void)::sigaction(k_signals[i], &previous_[i], nullptr);
    }
    staging.armed = 0;
}

void StagingSignalGuard::set_staged(std::size_t count) {
    if (armed_) {
        staging.staged = static_cast<std::sig_atomic_t>(count);
    }
}

}  // namespace mote_tool
