#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>

namespace document_state {

// Watches one file for changes made by other programs. A thread of its own follows the file's
// folder and raises `changed` when the file is created, written, has its metadata changed or is
// renamed to or from its name; queue overflows and read errors raise it too, as a possible
// change. Removal and plain access are ignored. The owner takes the flag with `take_change`.
// Dropping the watcher stops and joins its thread.
class Watcher {
  public:
    // A running watcher for `path`, or none when the path has no file name or its folder cannot
    // be watched.
    static std::optional<Watcher> create(const std::filesystem::path& path);

    Watcher(Watcher&&) noexcept;
    Watcher& operator=(Watcher&&) noexcept;
    ~Watcher();

    // Raises the flag so that the next poll looks at the file again.
    void rearm();

    // Lowers the flag and says whether it was raised.
    bool take_change();

  private:
    struct Thread;

    Watcher(std::shared_ptr<std::atomic<bool>> changed, std::unique_ptr<Thread> thread);

    std::shared_ptr<std::atomic<bool>> changed_;
    std::unique_ptr<Thread> thread_;
};

}  // namespace document_state
