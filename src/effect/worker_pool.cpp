#include "src/effect/worker_pool.h"

#include <system_error>

namespace brinmote {

WorkerPool::WorkerPool(std::size_t threads) : shared_(std::make_unique<Shared>()) {
    const std::size_t workers = threads > 1 ? threads - 1 : 0;
    workers_.reserve(workers);
    for (std::size_t k = 1; k <= workers; ++k) {
        try {
            workers_.emplace_back([shared = shared_.get(), k] { work(*shared, k); });
        } catch (const std::system_error&) {
            break;  // fewer threads give the same results, only later
        }
    }
}

WorkerPool::~WorkerPool() {
    stop();
}

WorkerPool& WorkerPool::operator=(WorkerPool&& other) noexcept {
    if (this != &other) {
        stop();
        shared_ = std::move(other.shared_);
        workers_ = std::move(other.workers_);
    }
    return *this;
}

void WorkerPool::stop() {
    if (workers_.empty()) {
        return;
    }
    shared_->stopping = true;
    shared_->generation.fetch_add(1, std::memory_order_release);
    shared_->generation.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
    workers_.clear();
}

void WorkerPool::run_erased(void* context, Entry entry) {
    if (workers_.empty()) {
        entry(context, 0);
        return;
    }
    Shared& shared = *shared_;
    shared.context = context;
    shared.entry = entry;
    shared.pending.store(workers_.size(), std::memory_order_relaxed);
    shared.generation.fetch_add(1, std::memory_order_release);
    shared.generation.notify_all();
    entry(context, 0);
    for (std::size_t left = shared.pending.load(std::memory_order_acquire); left != 0;
         left = shared.pending.load(std::memory_order_acquire)) {
        shared.pending.wait(left, std::memory_order_acquire);
    }
}

void WorkerPool::work(Shared& shared, std::size_t k) {
    // The caller waits for every worker before it publishes the next job, so a worker never
    // misses a generation: the one it wakes to is the one after the last it ran.
    std::uint32_t seen = 0;
    for (;;) {
        // No spinning for the next job: on cores shared with other work (the rasteriser's
        // threads, other programs) a spinning worker takes time from the one that has work,
        // and where a wake-up costs more than the split saves the frame runs on one thread.
        shared.generation.wait(seen, std::memory_order_acquire);
        seen = shared.generation.load(std::memory_order_acquire);
        if (shared.stopping) {
            return;
        }
        shared.entry(shared.context, k);
        if (shared.pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            shared.pending.notify_one();
        }
    }
}

std::size_t hardware_threads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

}  // namespace brinmote
