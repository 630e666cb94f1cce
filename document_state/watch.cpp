#include "document_state/watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

namespace document_state {
namespace {

// Creation, content, metadata and both ends of a rename. Removal and access are left out.
constexpr std::uint32_t k_watched_events =
    IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO;

bool names_file(const inotify_event& event, const std::string& name) {
    if (event.len == 0) {
        return false;  // an event about the folder itself
    }
    // The name is padded with NUL bytes up to `len`.
    return std::string_view(event.name, ::strnlen(event.name, event.len)) == name;
}

// After a failure of poll or read: gives the stop request a moment to arrive instead of
// spinning on an error that repeats.
constexpr int k_error_pause_ms = 100;

// Reads every pending event; false when reading failed (the flag is then raised: we may have
// missed something).
bool drain_events(int inotify_fd, const std::string& name, std::atomic<bool>& changed) {
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        ssize_t got = ::read(inotify_fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN) {
                return true;
            }
            changed.store(true);  // we may have missed something
            return false;
        }
        for (ssize_t offset = 0; offset < got;) {
            const auto& event = *reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event.mask & IN_Q_OVERFLOW) {
                changed.store(true);  // events were dropped; one of them may have been ours
            } else if ((event.mask & k_watched_events) && names_file(event, name)) {
                changed.store(true);
            }
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
}

}  // namespace

struct Watcher::Thread {
    int inotify_fd = -1;
    int stop_fd = -1;
    std::thread thread;

    ~Thread() {
        if (thread.joinable()) {
            std::uint64_t one = 1;
            while (::write(stop_fd, &one, sizeof one) < 0 && errno == EINTR) {
            }
            thread.join();
        }
        if (inotify_fd >= 0) {
            ::close(inotify_fd);
        }
        if (stop_fd >= 0) {
            ::close(stop_fd);
        }
    }

    // Watches until asked to stop. An error raises the flag, as a possible change, and the
    // watching goes on: the document must not silently stop noticing changes.
    void run(std::string name, std::shared_ptr<std::atomic<bool>> changed) const {
        pollfd fds[2] = {{inotify_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno != EINTR) {
                    changed->store(true);
                    pause_after_error();
                }
                continue;
            }
            if (fds[1].revents != 0) {
                return;
            }
            if (fds[0].revents != 0 && !drain_events(inotify_fd, name, *changed)) {
                pause_after_error();
            }
        }
    }

    void pause_after_error() const {
        pollfd stop = {stop_fd, POLLIN, 0};
        (void)::poll(&stop, 1, k_error_pause_ms);
    }
};

std::optional<Watcher> Watcher::create(const std::filesystem::path& path) {
    const std::string name = path.filename().native();
    if (name.empty() || name == "." || name == "..") {
        return std::nullopt;
    }
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }

    auto thread = std::make_unique<Thread>();
    thread->inotify_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    thread->stop_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (thread->inotify_fd < 0 || thread->stop_fd < 0) {
        return std::nullopt;
    }
    if (::inotify_add_watch(thread->inotify_fd, folder.c_str(), k_watched_events | IN_ONLYDIR) <
        0) {
        return std::nullopt;
    }
    auto changed = std::make_shared<std::atomic<bool>>(false);
    try {
        // The thread keeps its own reference to the flag and a copy of the name.
        thread->thread = std::thread(&Thread::run, thread.get(), name, changed);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    return Watcher(std::move(changed), std::move(thread));
}

Watcher::Watcher(std::shared_ptr<std::atomic<bool>> changed, std::unique_ptr<Thread> thread)
    : changed_(std::move(changed)), thread_(std::move(thread)) {}

Watcher::Watcher(Watcher&&) noexcept = default;
Watcher& Watcher::operator=(Watcher&&) noexcept = default;
Watcher::~Watcher() = default;

void Watcher::rearm() {
    changed_->store(true);
}

bool Watcher::take_change() {
    return changed_->exchange(false);
}

}  // namespace document_state
