#include "src/effect/split_choice.h"

#include <bit>

namespace brinmote {
namespace {

SplitPath other(SplitPath path) {
    return path == SplitPath::single ? SplitPath::threaded : SplitPath::single;
}

std::size_t index(SplitPath path) {
    return path == SplitPath::single ? 0 : 1;
}

}  // namespace

SplitPath next_split(SplitChoice& choice, std::chrono::nanoseconds now, const SplitTuning& tuning) {
    if (choice.probe_left == 0 && now >= choice.next_probe) {
        choice.probe_left = 2 * tuning.probe_frames;
        choice.probe_ns = {};
        choice.probe_items = {};
    }
    if (choice.probe_left == 0) {
        return choice.kept;
    }
    // Counting down from an even number: even counts run the other path, odd ones the kept.
    return choice.probe_left % 2 == 0 ? other(choice.kept) : choice.kept;
}

void record_split(SplitChoice& choice, SplitPath path, std::size_t items,
                  std::chrono::nanoseconds took, std::chrono::nanoseconds now,
                  const SplitTuning& tuning) {
    if (choice.probe_left == 0) {
        return;
    }
    choice.probe_ns[index(path)] += static_cast<double>(took.count());
    choice.probe_items[index(path)] += static_cast<double>(items);
    if (--choice.probe_left > 0) {
        return;
    }
    choice.next_probe = now + tuning.probe_every;
    const SplitPath kept = choice.kept;
    const double kept_items = choice.probe_items[index(kept)];
    const double other_items = choice.probe_items[index(other(kept))];
    if (kept_items == 0.0 || other_items == 0.0) {
        return;  // a path did not run (it fell back to the other): nothing to compare
    }
    // Per item, compared by cross-multiplying: no division by a time of zero.
    const double kept_cost = choice.probe_ns[index(kept)] * other_items;
    const double other_cost = choice.probe_ns[index(other(kept))] * kept_items;
    if (kept_cost > other_cost * (1.0 + tuning.margin)) {
        choice.kept = other(kept);
    }
}

SplitChoice& choice_for(SplitChoices& choices, std::size_t items) {
    return choices[static_cast<std::size_t>(std::bit_width(items))];
}

}  // namespace brinmote
