#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace brinmote {

// Which way a frame's per-particle work runs: on the calling thread alone or shared by a pool.
enum class SplitPath : std::uint8_t { single, threaded };

// How often the two paths are compared, for how long, and by how much the other must win.
struct SplitTuning {
    std::chrono::nanoseconds probe_every = std::chrono::seconds{2};
    int probe_frames = 3;  // frames timed on each path in one comparison
    double margin = 0.1;   // the other path takes over once the kept one costs this much more
};

// The choice for one kind of work at one size: the path it keeps and the comparison under way.
// A new choice keeps one thread and compares at once: threads have to earn their place.
struct SplitChoice {
    SplitPath kept = SplitPath::single;
    std::chrono::nanoseconds next_probe{0};  // when the next comparison starts
    int probe_left = 0;                      // frames of the comparison still to run; 0: none
    std::array<double, 2> probe_ns{};        // by path: the time its frames took ...
    std::array<double, 2> probe_items{};     // ... and the items they handled
};

// The path the next frame runs at `now`; starts a comparison when one is due. A comparison
// alternates the paths, the other one first, so a change in the machine's load falls on both.
SplitPath next_split(SplitChoice& choice, std::chrono::nanoseconds now, const SplitTuning& tuning);

// Counts a frame of `items` that ran on `path` and took `took`, ending at `now`. The last frame
// of a comparison keeps the path that cost less per item, leaving the kept one only when it
// cost more than `margin` above the other; the next comparison is due `probe_every` later.
void record_split(SplitChoice& choice, SplitPath path, std::size_t items,
                  std::chrono::nanoseconds took, std::chrono::nanoseconds now,
                  const SplitTuning& tuning);

// One choice per size class, a power of two wide: how the paths compare changes with the
// frame's size, little within a factor of two.
using SplitChoices = std::array<SplitChoice, 65>;

SplitChoice& choice_for(SplitChoices& choices, std::size_t items);

}  // namespace brinmote
