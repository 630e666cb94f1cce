#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace document_state {

// Writes and removes recovery copies on a thread of its own, one job after the other in the order
// they were handed over, so that the GUI thread only hands over a text and goes on. Dropping the
// writer finishes the jobs already handed over and joins the thread.
class RecoveryWriter {
  public:
    // One job: write `text` to `copy`, or remove `copy` when there is no text. Failures are left
    // alone: the next periodic write tries again, and closing writes on the caller's thread.
    using Job = std::function<void(const std::filesystem::path& copy,
                                   const std::optional<std::string>& text)>;

    // A writer that performs its jobs with `job` (write_recovery and remove_recovery unless a
    // test gives its own).
    explicit RecoveryWriter(Job job = {});
    RecoveryWriter(RecoveryWriter&&) noexcept;
    RecoveryWriter& operator=(RecoveryWriter&&) noexcept;
    ~RecoveryWriter();

    // Hands over a write of `text` to `copy`; a job for the same copy still waiting is dropped,
    // since this one settles what the copy holds.
    void write(std::filesystem::path copy, std::string text);

    // Hands over the removal of `copy`, replacing a job for it still waiting.
    void remove(std::filesystem::path copy);

    // Waits until every job handed over is done.
    void wait_idle();

  private:
    struct Shared;

    void hand_over(std::filesystem::path copy, std::optional<std::string> text);

    std::unique_ptr<Shared> shared_;
};

}  // namespace document_state
