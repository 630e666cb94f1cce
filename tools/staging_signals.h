#pragma once
// Removal of a render's staged frames when the render is interrupted or asked to end.

#include <csignal>
#include <cstddef>
#include <string>

namespace mote_tool {

// While alive, SIGINT, SIGTERM and SIGHUP first remove the files "0.png" up to
// "<staged - 1>.png" from `folder` and the folder itself, then end the process as the signal
// would have. Only one guard is armed at a time; a second one does nothing.
class StagingSignalGuard {
  public:
    // `folder_fd` stays owned by the caller and must outlive the guard.
    StagingSignalGuard(const std::string& folder, int folder_fd);
    ~StagingSignalGuard();
    StagingSignalGuard(const StagingSignalGuard&) = delete;
    StagingSignalGuard& operator=(const StagingSignalGuard&) = delete;

    // The staged file names in use: "0.png" to "<count - 1>.png" may exist. Raised before a
    // file is created.
    void set_staged(std::size_t count);

  private:
    bool armed_ = false;
    struct sigaction previous_[3]{};
};

}  // namespace mote_tool
