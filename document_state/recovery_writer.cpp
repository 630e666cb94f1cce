/*
 * Performs recovery jobs on one background thread fed by a queue. Callers push a path with an
 * optional text under the mutex; the thread pops the front entry, performs it with the lock
 * released and keeps an error until `take_failure` fetches it. One condition variable serves both
 * directions, new work for the thread and finished work for `wait_idle`.
 */
#include "document_state/recovery_writer.h"

#include <cassert>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

#include "document_state/recovery.h"

namespace document_state {
namespace {

std::error_code write_or_remove(const std::filesystem::path& copy,
                                const std::optional<std::string>& text) {
    if (!text) {
        // A removal reports success in any case, so with this job only a write can leave a failure
        // behind.
        remove_recovery(copy);
        return {};
    }
    auto written = write_recovery_bytes(copy, *text);
    return written ? std::error_code{} : written.error();
}

struct Pending {
    std::filesystem::path copy;
    std::optional<std::string> text;  // none: remove the copy
};

}  // namespace

// Everything the two threads share lives here, behind `mutex`: the waiting jobs, whether one is
// being done and the last failure. The thread is the last member, so it is joined before the
// rest goes.
struct RecoveryWriter::Shared {
    Job job;
    std::mutex mutex;
    std::condition_variable_any changed;
    std::deque<Pending> pending;
    bool busy = false;
    std::optional<std::error_code> failure;
    Wake wake;
    std::jthread thread;

    explicit Shared(Job job_) : job(std::move(job_)) {
        thread = std::jthread([this](std::stop_token stop) { run(stop); });
    }

    // Takes jobs until a stop is requested and none is left: jobs handed over before the writer
    // is dropped are still done.
    void run(std::stop_token stop) {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, stop, [this] { return !pending.empty(); });
            if (pending.empty()) {
                return;
            }
            Pending next = std::move(pending.front());
            pending.pop_front();
            // Set before the lock is released: the queue may be empty now although the file is
            // still being written, and `wait_idle` must not return yet.
            busy = true;
            lock.unlock();
            const std::error_code error = job(next.copy, next.text);
            lock.lock();
            if (error) {
                // A later success does not clear this; a later failure replaces it.
                failure = error;
            }
            busy = false;
            changed.notify_all();
            if (wake) {
                // Called as a copy and without the lock, so that the callback may use the writer
                // itself, and `wake_with` may replace `wake` meanwhile, without a deadlock or a
                // race.
                const Wake waking = wake;
                lock.unlock();
                waking();
                lock.lock();
            }
        }
    }
};

RecoveryWriter::RecoveryWriter(Job job)
    : shared_(std::make_unique<Shared>(job ? std::move(job) : Job(write_or_remove))) {}

// Defaulted here and not in the header because unique_ptr needs the complete `Shared` to destroy
// it.
RecoveryWriter::RecoveryWriter(RecoveryWriter&&) noexcept = default;
RecoveryWriter& RecoveryWriter::operator=(RecoveryWriter&&) noexcept = default;
RecoveryWriter::~RecoveryWriter() = default;

void RecoveryWriter::write(std::filesystem::path copy, std::string text) {
    hand_over(std::move(copy), std::move(text));
}

void RecoveryWriter::remove(std::filesystem::path copy) {
    hand_over(std::move(copy), std::nullopt);
}

void RecoveryWriter::hand_over(std::filesystem::path copy, std::optional<std::string> text) {
    assert(shared_ && "a moved-from RecoveryWriter takes no jobs");
    {
        std::lock_guard lock(shared_->mutex);
        // The new job goes to the back: with A and B waiting, another job for A leaves B, A. A job
        // already taken by the thread is no longer in the queue and runs to its end first.
        std::erase_if(shared_->pending, [&](const Pending& job) { return job.copy == copy; });
        shared_->pending.push_back({std::move(copy), std::move(text)});
    }
    shared_->changed.notify_all();
}

void RecoveryWriter::wait_idle() {
    if (!shared_) {
        return;
    }
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [this] { return shared_->pending.empty() && !shared_->busy; });
}

std::optional<std::error_code> RecoveryWriter::take_failure() {
    if (!shared_) {
        return std::nullopt;
    }
    std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->failure, std::nullopt);
}

void RecoveryWriter::wake_with(Wake wake) {
    if (!shared_) {
        return;
    }
    std::lock_guard lock(shared_->mutex);
    shared_->wake = std::move(wake);
}

}  // namespace document_state
