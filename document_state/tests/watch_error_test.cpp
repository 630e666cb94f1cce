// The watcher keeps watching after its poll or read fails. This executable replaces `poll` and
// `read` with versions that fail on request and otherwise forward to the C library, so it stays
// separate from the other watcher tests.

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "document_state/watch.h"
#include "tests/document_state_fixture.h"

namespace {

// How many of the watcher's next polls, and reads of its inotify descriptor, fail.
std::atomic<int> poll_failures{0};
std::atomic<int> read_failures{0};

template <typename Function>
Function next_definition(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool is_inotify(int fd) {
    char link[64] = {};
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t got = ::readlink(proc.c_str(), link, sizeof link - 1);
    return got > 0 && std::string(link, static_cast<std::size_t>(got)) == "anon_inode:inotify";
}

// Takes one failure if any is left.
bool take(std::atomic<int>& failures) {
    int left = failures.load();
    while (left > 0 && !failures.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
}

}  // namespace

// The watcher polls two descriptors (inotify and its stop event) without a timeout.
extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
    if (count == 2 && timeout < 0 && take(poll_failures)) {
        errno = ENOMEM;
        return -1;
    }
    static const auto real = next_definition<int (*)(pollfd*, nfds_t, int)>("poll");
    return real(fds, count, timeout);
}

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    if (read_failures.load() > 0 && is_inotify(fd) && take(read_failures)) {
        errno = EIO;
        return -1;
    }
    static const auto real = next_definition<ssize_t (*)(int, void*, size_t)>("read");
    return real(fd, buffer, size);
}

namespace document_state_test {
namespace {

using namespace std::chrono_literals;
using document_state::Watcher;

constexpr auto k_patience = 5s;

bool flag_raised_within(Watcher& watcher, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    do {
        if (watcher.take_change()) {
            return true;
        }
        std::this_thread::sleep_for(2ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

using WatchErrorTest = TempFolder;

TEST_F(WatchErrorTest, AFailedPollRaisesTheFlagAndWatchingGoesOn) {
    const std::filesystem::path file = files / "effect.particle";
    poll_failures = 1;
    auto watcher = Watcher::create(file);
    ASSERT_TRUE(watcher.has_value());
    EXPECT_TRUE(flag_raised_within(*watcher, k_patience)) << "the error counts as a change";
    EXPECT_EQ(poll_failures.load(), 0);

    write_text(file, "changed after the error");
    EXPECT_TRUE(flag_raised_within(*watcher, k_patience)) << "the watcher stopped watching";
}

TEST_F(WatchErrorTest, AFailedReadRaisesTheFlagAndWatchingGoesOn) {
    const std::filesystem::path file = files / "effect.particle";
    auto watcher = Watcher::create(file);
    ASSERT_TRUE(watcher.has_value());
    read_failures = 1;
    write_text(file, "first");
    EXPECT_TRUE(flag_raised_within(*watcher, k_patience));
    EXPECT_EQ(read_failures.load(), 0);

    write_text(file, "second");
    EXPECT_TRUE(flag_raised_within(*watcher, k_patience)) << "the watcher stopped watching";
}

}  // namespace
}  // namespace document_state_test
