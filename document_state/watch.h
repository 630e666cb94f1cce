#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "document_state/wake.h"

namespace document_state {

// Whether removing the file counts as a change. A document ignores it (a save by another program
// may remove before it writes); an image drawn from the file must notice it is gone.
enum class Removal : bool { ignored, noticed };

// Watches one file for changes made by other programs. A thread of its own follows the file's
// folder and raises `changed` when the file is created, written, has its metadata changed or is
// renamed to or from its name; queue overflows and read errors raise it too, as a possible
// change. Plain access, and removal unless asked for, are ignored. A name that is a symbolic
// link is followed to the file it leads to (through every link on the way, each watched in its
// own folder), and followed again when a link changes. The owner takes the flag with
// `take_change`; each time the thread raises it, it calls the watcher's wake. Dropping the
// watcher stops and joins its thread.
class Watcher {
  public:
    // A running watcher for `path`, or none when the path has no file name or its folder cannot
    // be watched.
    static std::optional<Watcher> create(const std::filesystem::path& path,
                                         Removal removal = Removal::ignored, Wake wake = {});

    Watcher(Watcher&&) noexcept;
    Watcher& operator=(Watcher&&) noexcept;
    ~Watcher();

    // Raises the flag so that the next poll looks at the file again. Called by the owner, so
    // nobody is woken.
    void rearm();

    // From now on the thread calls `wake` whenever it raises the flag.
    void wake_with(Wake wake);

    // Lowers the flag and says whether it was raised.
    bool take_change();

  private:
    struct Thread;
    struct Signal;

    Watcher(std::shared_ptr<Signal> changed, std::unique_ptr<Thread> thread);

    std::shared_ptr<Signal> changed_;
    std::unique_ptr<Thread> thread_;
};

}  // namespace document_state
