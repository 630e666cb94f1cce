#include "document_state/watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace document_state {
namespace {

// Creation, content, metadata and both ends of a rename; removal only when asked for. Access is
// left out.
constexpr std::uint32_t k_watched_events =
    IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO;

std::uint32_t watched_events(Removal removal) {
    return k_watched_events | (removal == Removal::noticed ? IN_DELETE : 0u);
}

// Links the kernel follows before it gives up with ELOOP.
constexpr int k_most_links = 40;

// One name in one folder that stands for the watched file.
struct Spot {
    std::filesystem::path folder;
    std::string name;
};

Spot spot_of(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    return {folder.empty() ? std::filesystem::path(".") : folder, path.filename().native()};
}

// The given name and, while it is a symbolic link, each name the links lead through, the final
// target last. A relative link is read against the folder that holds it, as the kernel reads
// it; folders on the way are left to the kernel, which follows them when a folder is watched.
std::vector<Spot> spots_along(const std::filesystem::path& path) {
    std::vector<Spot> spots{spot_of(path)};
    std::filesystem::path at = path;
    for (int hop = 0; hop < k_most_links; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error)) || error) {
            break;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(at, error);
        if (error || target.empty()) {
            break;
        }
        at = target.is_absolute() ? target : spots.back().folder / target;
        const Spot next = spot_of(at);
        if (next.name.empty() || next.name == "." || next.name == "..") {
            break;
        }
        spots.push_back(next);
    }
    return spots;
}

// A watched folder and the names in it that stand for the file.
struct FolderWatch {
    int descriptor = -1;
    std::vector<std::string> names;
};

bool names_file(const inotify_event& event, const std::vector<std::string>& names) {
    if (event.len == 0) {
        return false;  // an event about the folder itself
    }
    // The name is padded with NUL bytes up to `len`.
    const std::string_view name(event.name, ::strnlen(event.name, event.len));
    return std::ranges::find(names, name) != names.end();
}

// After a failure of poll or read: gives the stop request a moment to arrive instead of
// spinning on an error that repeats.
constexpr int k_error_pause_ms = 100;

}  // namespace

// The flag the thread raises and the owner takes, and whom the thread wakes when it does.
struct Watcher::Signal {
    std::atomic<bool> changed{false};
    std::mutex mutex;
    Wake wake;

    void raise() {
        changed.store(true);
        Wake waking;
        {
            const std::lock_guard lock(mutex);
            waking = wake;
        }
        if (waking) {
            waking();
        }
    }
};

struct Watcher::Thread {
    int inotify_fd = -1;
    int stop_fd = -1;
    std::filesystem::path path;
    std::uint32_t events = k_watched_events;
    // Touched by the watching thread only, once it runs.
    std::vector<FolderWatch> folders;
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

    // Watches the folders of every name along the path's links, and only those. False when the
    // folder of the path's own name cannot be watched. A folder added twice (under two paths)
    // gets one descriptor from the kernel, which then carries the names of both.
    bool follow_links() {
        std::vector<FolderWatch> now;
        const std::vector<Spot> spots = spots_along(path);
        for (std::size_t i = 0; i < spots.size(); ++i) {
            const int descriptor =
                ::inotify_add_watch(inotify_fd, spots[i].folder.c_str(), events | IN_ONLYDIR);
            if (descriptor < 0) {
                if (i == 0) {
                    return false;
                }
                continue;  // a link into a folder that does not exist (yet)
            }
            auto same = std::ranges::find(now, descriptor, &FolderWatch::descriptor);
            if (same == now.end()) {
                now.push_back({descriptor, {}});
                same = now.end() - 1;
            }
            same->names.push_back(spots[i].name);
        }
        for (const FolderWatch& old : folders) {
            if (std::ranges::find(now, old.descriptor, &FolderWatch::descriptor) == now.end()) {
                ::inotify_rm_watch(inotify_fd, old.descriptor);
            }
        }
        folders = std::move(now);
        return true;
    }

    // Reads every pending event; false when reading failed (the flag is then raised: we may
    // have missed something). An event about any name along the links may have pointed a link
    // elsewhere, so the links are followed again after it.
    bool drain_events(Signal& changed) {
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
                changed.raise();  // we may have missed something
                return false;
            }
            bool ours = false;
            for (ssize_t offset = 0; offset < got;) {
                const auto& event = *reinterpret_cast<const inotify_event*>(buffer + offset);
                if (event.mask & IN_Q_OVERFLOW) {
                    ours = true;  // events were dropped; one of them may have been ours
                } else if (event.mask & events) {
                    const auto folder =
                        std::ranges::find(folders, event.wd, &FolderWatch::descriptor);
                    ours |= folder != folders.end() && names_file(event, folder->names);
                }
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            }
            if (ours) {
                (void)follow_links();  // the given name's folder stays watched regardless
                changed.raise();
            }
        }
    }

    // Watches until asked to stop. An error raises the flag, as a possible change, and the
    // watching goes on: the document must not silently stop noticing changes.
    void run(std::shared_ptr<Signal> changed) {
        pollfd fds[2] = {{inotify_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno != EINTR) {
                    changed->raise();
                    pause_after_error();
                }
                continue;
            }
            if (fds[1].revents != 0) {
                return;
            }
            if (fds[0].revents != 0 && !drain_events(*changed)) {
                pause_after_error();
            }
        }
    }

    void pause_after_error() const {
        pollfd stop = {stop_fd, POLLIN, 0};
        (void)::poll(&stop, 1, k_error_pause_ms);
    }
};

std::optional<Watcher> Watcher::create(const std::filesystem::path& path, Removal removal,
                                       Wake wake) {
    const std::string name = path.filename().native();
    if (name.empty() || name == "." || name == "..") {
        return std::nullopt;
    }

    auto thread = std::make_unique<Thread>();
    thread->path = path;
    thread->events = watched_events(removal);
    thread->inotify_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    thread->stop_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (thread->inotify_fd < 0 || thread->stop_fd < 0) {
        return std::nullopt;
    }
    if (!thread->follow_links()) {
        return std::nullopt;
    }
    auto changed = std::make_shared<Signal>();
    changed->wake = std::move(wake);
    try {
        // The thread keeps its own reference to the flag.
        thread->thread = std::thread(&Thread::run, thread.get(), changed);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    return Watcher(std::move(changed), std::move(thread));
}

Watcher::Watcher(std::shared_ptr<Signal> changed, std::unique_ptr<Thread> thread)
    : changed_(std::move(changed)), thread_(std::move(thread)) {}

Watcher::Watcher(Watcher&&) noexcept = default;
Watcher& Watcher::operator=(Watcher&&) noexcept = default;
Watcher::~Watcher() = default;

void Watcher::rearm() {
    changed_->changed.store(true);
}

void Watcher::wake_with(Wake wake) {
    const std::lock_guard lock(changed_->mutex);
    changed_->wake = std::move(wake);
}

bool Watcher::take_change() {
    return changed_->changed.exchange(false);
}

}  // namespace document_state
