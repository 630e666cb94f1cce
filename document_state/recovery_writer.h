#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "document_state/wake.h"

namespace document_state {

// Writes and removes recovery copies on a thread of its own, one job after the other in the order
// they were handed over, so that the GUI thread only hands over a text and goes on. Dropping the
// writer finishes the jobs already handed over and joins the thread.
class RecoveryWriter {
  public:
    // One job: write `text` to `copy`, or remove `copy` when there is no text. A failed write
    // returns its error, which `take_failure` hands to the owner; the next periodic write tries
    // again.
    using Job = std::function<std::error_code(const std::filesystem::path& copy,
                                              const std::optional<std::string>& text)>;

    // A writer that performs its jobs with `job` (write_recovery_bytes and remove_recovery unless a
    // test gives its own).
    explicit RecoveryWriter(Job job = {});
    RecoveryWriter(RecoveryWriter&&) noexcept;
    RecoveryWriter& operator=(RecoveryWriter&&) noexcept;
    ~RecoveryWriter();

    // Hands over a write of `text` (a copy's whole bytes) to `copy`; a job for the same copy still
    // waiting is dropped, since this one settles what the copy holds.
    void write(std::filesystem::path copy, std::string text);

    // Hands over the removal of `copy`, replacing a job for it still waiting.
    void remove(std::filesystem::path copy);

    // Waits until every job handed over is done.
    void wait_idle();

    // The error of the last job that failed since the previous call, if any.
    std::optional<std::error_code> take_failure();

    // From now on the thread calls `wake` after each job, so that its outcome (a failure for
    // the status line) is taken up without waiting for an event.
    void wake_with(Wake wake);

  private:
    struct Shared;

    void hand_over(std::filesystem::path copy, std::optional<std::string> text);

    std::unique_ptr<Shared> shared_;
};

}  // namespace document_state
