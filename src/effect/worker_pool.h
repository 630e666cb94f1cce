#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace brinmote {

// A fixed set of threads that run one job together. `run` hands the job to every thread, the
// calling thread included, and returns once all of them have finished it. Between jobs the
// workers sleep on an atomic: a job takes no lock and allocates nothing. A pool can be moved;
// its workers keep running for it.
class WorkerPool {
  public:
    // `threads` counts the caller, so 1 (or 0) starts no worker. When the system refuses a
    // thread the pool keeps the ones it got; every job still gets done, only on fewer threads.
    explicit WorkerPool(std::size_t threads);
    ~WorkerPool();

    WorkerPool(WorkerPool&& other) noexcept = default;
    WorkerPool& operator=(WorkerPool&& other) noexcept;

    // The threads a job runs on, the caller included.
    std::size_t size() const { return workers_.size() + 1; }

    // Calls `job(k)` once for each k in [0, size()), k = 0 on the calling thread, and returns
    // when every call has returned. Everything a call wrote is visible to the caller then.
    // The job must not throw.
    template <typename Job>
    void run(Job& job) {
        run_erased(&job, [](void* context, std::size_t k) { (*static_cast<Job*>(context))(k); });
    }

  private:
    using Entry = void (*)(void* context, std::size_t k);

    // What the workers read; it stays where it is when the pool moves.
    struct Shared {
        // Written by the caller before it publishes a generation, read by the workers after.
        void* context = nullptr;
        Entry entry = nullptr;
        bool stopping = false;
        std::atomic<std::uint32_t> generation{0};  // one more per job; the workers wait on it
        std::atomic<std::size_t> pending{0};       // workers still inside the current job
    };

    void run_erased(void* context, Entry entry);
    void stop();
    static void work(Shared& shared, std::size_t k);

    std::unique_ptr<Shared> shared_;
    std::vector<std::thread> workers_;
};

// The threads of this machine, at least 1.
std::size_t hardware_threads();

}  // namespace brinmote
