#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <span>
#include <vector>

#include "src/effect/draw_layout.h"
#include "src/effect/emitter.h"
#include "src/effect/particle.h"
#include "src/effect/particle_effect.h"
#include "src/effect/split_choice.h"
#include "src/effect/worker_pool.h"

namespace brinmote {

// Below this many particles a frame's steps run on the calling thread alone: handing out the
// ranges and joining them costs more than the split saves. Measured on two shared cores with
// BM_SplitFrom in bench/particle_frame_bench.cpp: up to a few thousand particles one thread is
// as fast or faster, depending on the load; from 8,000 on two are clearly ahead.
inline constexpr std::size_t k_parallel_from = 8192;

// One emitter's share of a threaded step: its particles numbered from `first` in the frame.
struct EmitterRange {
    std::size_t emitter = 0;  // index in ParticleSystem::emitters
    std::size_t first = 0;
    std::size_t count = 0;
    const ParticleEffect* effect = nullptr;  // none: the effect is gone, the emitter too
    ParticleStep motion;                     // update: how its particles move
    std::size_t group = 0;                   // collect: its draw group
    std::size_t offset = 0;                  // collect: its first record in the group
};

inline std::chrono::nanoseconds steady_now() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

// The threads that share a frame's per-particle work, and the lists the split reuses from
// frame to frame. Results are the same bits for every number of threads and either path.
struct ParticleThreads {
    // `threads` counts the caller; 1 runs every step exactly as the unthreaded calls do.
    explicit ParticleThreads(std::size_t threads = hardware_threads()) : pool(threads) {
        dead_counts.resize(pool.size());
    }

    WorkerPool pool;
    std::size_t parallel_from = k_parallel_from;  // fewer particles: no split
    // From parallel_from on, each kind of work and size times one thread against the pool now
    // and then and keeps the faster: on cores busy with other work the pool can cost more
    // than it gives. Off: every such frame is split.
    bool adaptive = true;
    SplitTuning tuning;
    std::chrono::nanoseconds (*clock)() = steady_now;
    SplitChoices update_choices;    // the ageing, removal and motion of `update`
    SplitChoices collect_choices;   // the draw records of `collect_into`
    SplitChoices draw_choices;      // the draw records of `write_draws`
    SplitChoices instance_choices;  // the renderer's instances built from draw records

    std::vector<EmitterRange> ranges;
    std::vector<std::size_t> dead;         // indices of the particles that died, by range
    std::vector<std::size_t> dead_counts;  // how many each thread found
    std::vector<DrawGroup> groups;         // collect: the draw groups, in drawing order
};

// Runs `work(n)`, the work of a frame of `items` on n threads (1 or the pool's), which
// returns the threads it did run on; with `adaptive` the path is chosen and timed in `choices`.
template <typename Work>
void run_split(ParticleThreads& threads, SplitChoices& choices, std::size_t items, Work work) {
    if (threads.pool.size() == 1 || items < threads.parallel_from) {
        work(std::size_t{1});
        return;
    }
    if (!threads.adaptive) {
        work(threads.pool.size());
        return;
    }
    SplitChoice& choice = choice_for(choices, items);
    const std::chrono::nanoseconds start = threads.clock();
    const SplitPath path = next_split(choice, start, threads.tuning);
    const std::size_t ran = work(path == SplitPath::threaded ? threads.pool.size() : 1);
    const std::chrono::nanoseconds end = threads.clock();
    record_split(choice, ran > 1 ? SplitPath::threaded : SplitPath::single, items, end - start, end,
                 threads.tuning);
}

// Thread k's part [begin, end) of `total` items shared by `threads` threads.
struct Slice {
    std::size_t begin = 0;
    std::size_t end = 0;
};

inline Slice slice_of(std::size_t total, std::size_t k, std::size_t threads) {
    return {total / threads * k + std::min(k, total % threads),
            total / threads * (k + 1) + std::min(k + 1, total % threads)};
}

// Calls `part(range, begin, end)` for each range that overlaps `slice`, in order, with the
// overlap in the range's own numbering.
template <typename Part>
void for_each_part(std::span<const EmitterRange> ranges, Slice slice, Part part) {
    auto it = std::partition_point(ranges.begin(), ranges.end(), [&](const EmitterRange& r) {
        return r.first + r.count <= slice.begin;
    });
    for (; it != ranges.end() && it->first < slice.end; ++it) {
        const std::size_t begin = std::max(slice.begin, it->first) - it->first;
        const std::size_t end = std::min(slice.end, it->first + it->count) - it->first;
        if (begin < end) {
            part(*it, begin, end);
        }
    }
}

}  // namespace brinmote
