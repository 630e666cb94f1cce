#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace brinmote {

// Which way a frame's per-particle work runs: on the calling thread alone or shared by a pool.
enum class SplitPath : std::uint8_t { single, threaded };

inline constexpr int k_most_probe_frames = 8;

// How often the two paths are compared, for how long, and by how much the other must win.
struct SplitTuning {
    std::chrono::nanoseconds probe_every = std::chrono::seconds{2};
    int probe_frames = 3;  // frames timed on each path in one comparison, 1 to 8
    double margin = 0.1;   // the other path takes over once the kept one costs this much more
    // A frame of the other path that costs this many times the kept path's ends the comparison
    // at once: on a busy machine one frame on the pool can take many times one thread's.
    double hopeless = 2.0;
    // A comparison also waits until the work done on the kept path since the last one is this
    // many times what the last one cost over the kept path: on a busy machine a frame on the
    // pool can take many times one thread's, and comparing every few seconds would then cost
    // more than any choice saves. `longest_wait` bounds the wait.
    double probe_cost_share = 0.02;
    std::chrono::nanoseconds longest_wait = std::chrono::minutes{1};
};

// The choice for one kind of work at one size: the path it keeps and the comparison under way.
// A new choice keeps one thread and compares at once: threads have to earn their place.
struct SplitChoice {
    SplitPath kept = SplitPath::single;
    bool compared = false;                    // a comparison has ended
    std::chrono::nanoseconds compared_at{0};  // when the last one ended
    double work_left_ns = 0.0;                // kept-path work still due before the next one
    int probe_left = 0;                       // frames of the comparison still to run; 0: none
    // By path: the time per item of each of its frames in this comparison, how many frames,
    // and their time and items together.
    std::array<std::array<double, k_most_probe_frames>, 2> probe_costs{};
    std::array<int, 2> probe_count{};
    std::array<double, 2> probe_ns{};
    std::array<double, 2> probe_items{};
};

// The path the next frame runs at `now`; starts a comparison when one is due. A comparison
// alternates the paths, the kept one first, so a change in the machine's load falls on both.
SplitPath next_split(SplitChoice& choice, std::chrono::nanoseconds now, const SplitTuning& tuning);

// Counts a frame of `items` that ran on `path` and took `took`, ending at `now`. The last frame
// of a comparison keeps the path whose frames' median cost per item was lower (one frame held
// up by another process does not decide), leaving the kept one only when it cost more than
// `margin` above the other. A hopeless frame of the other path ends the comparison early.
void record_split(SplitChoice& choice, SplitPath path, std::size_t items,
                  std::chrono::nanoseconds took, std::chrono::nanoseconds now,
                  const SplitTuning& tuning);

// One choice per size class, a power of two wide: how the paths compare changes with the
// frame's size, little within a factor of two.
using SplitChoices = std::array<SplitChoice, 65>;

SplitChoice& choice_for(SplitChoices& choices, std::size_t items);

}  // namespace brinmote
