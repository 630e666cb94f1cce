/*
 * Chooses by measurement whether frames of one kind and size run on one thread or on the pool.
 * next_split names the path before a frame and record_split books its time afterwards, so the two
 * are called in turn on the same choice. While a comparison runs the paths alternate; its end sets
 * the kept path and how much work must pass before the next.
 */
#include "src/effect/split_choice.h"

#include <algorithm>
#include <bit>

namespace brinmote {
namespace {

SplitPath other(SplitPath path) {
    return path == SplitPath::single ? SplitPath::threaded : SplitPath::single;
}

std::size_t index(SplitPath path) {
    return path == SplitPath::single ? 0 : 1;
}

bool comparison_due(const SplitChoice& choice, std::chrono::nanoseconds now,
                    const SplitTuning& tuning) {
    if (!choice.compared) {
        return true;
    }
    const std::chrono::nanoseconds since = now - choice.compared_at;
    // `probe_every` is the least wait in any case; after it, either the work is paid off or
    // `longest_wait` has passed.
    return since >= tuning.probe_every &&
           (choice.work_left_ns <= 0.0 || since >= tuning.longest_wait);
}

double median_cost(const SplitChoice& choice, SplitPath path) {
    const std::size_t p = index(path);
    // A copy, because nth_element reorders it and record_split finds the newest cost by its
    // position. The path needs at least one recorded cost; of an even number the upper middle one
    // is taken.
    std::array<double, k_most_probe_frames> costs = choice.probe_costs[p];
    const auto end = costs.begin() + choice.probe_count[p];
    const auto middle = costs.begin() + choice.probe_count[p] / 2;
    std::nth_element(costs.begin(), middle, end);
    return *middle;
}

}  // namespace

SplitPath next_split(SplitChoice& choice, std::chrono::nanoseconds now, const SplitTuning& tuning) {
    if (choice.probe_left == 0 && comparison_due(choice, now, tuning)) {
        // Three frames per path make six in all. The clamp keeps each path's costs within its
        // array.
        choice.probe_left = 2 * std::clamp(tuning.probe_frames, 1, k_most_probe_frames);
        choice.probe_count = {};
        choice.probe_ns = {};
        choice.probe_items = {};
    }
    if (choice.probe_left == 0) {
        return choice.kept;
    }
    // Counting down from an even number: even counts run the kept path, odd ones the other.
    return choice.probe_left % 2 == 0 ? choice.kept : other(choice.kept);
}

void record_split(SplitChoice& choice, SplitPath path, std::size_t items,
                  std::chrono::nanoseconds took, std::chrono::nanoseconds now,
                  const SplitTuning& tuning) {
    const double ns = static_cast<double>(took.count());
    if (choice.probe_left == 0) {
        if (path == choice.kept) {
            choice.work_left_ns -= ns;
        }
        return;
    }
    const std::size_t p = index(path);
    if (choice.probe_count[p] < k_most_probe_frames && items > 0) {
        choice.probe_costs[p][static_cast<std::size_t>(choice.probe_count[p]++)] =
            ns / static_cast<double>(items);
    }
    choice.probe_ns[p] += ns;
    choice.probe_items[p] += static_cast<double>(items);
    --choice.probe_left;
    // With a kept median of 10 ns per item and a factor of 2, a frame of the other path at 25 ns
    // ends the comparison.
    const bool hopeless =
        path != choice.kept && choice.probe_count[p] > 0 &&
        choice.probe_count[index(choice.kept)] > 0 &&
        choice.probe_costs[p][static_cast<std::size_t>(choice.probe_count[p] - 1)] >
            median_cost(choice, choice.kept) * tuning.hopeless;
    if (choice.probe_left > 0 && !hopeless) {
        return;
    }
    choice.probe_left = 0;
    choice.compared = true;
    choice.compared_at = now;
    choice.work_left_ns = 0.0;
    const SplitPath kept = choice.kept;
    if (choice.probe_count[index(kept)] == 0 || choice.probe_count[index(other(kept))] == 0) {
        return;  // a path did not run (it fell back to the other): nothing to compare
    }
    const double kept_cost = median_cost(choice, kept);
    const double other_cost = median_cost(choice, other(kept));
    // With a margin of 0.1 and the other path at 10, a kept cost of 12 switches and 10.5 does not.
    if (kept_cost > other_cost * (1.0 + tuning.margin)) {
        choice.kept = other(kept);
    }
    // What the comparison's frames on the path not kept cost beyond the kept path.
    const SplitPath lost = other(choice.kept);
    const double wasted = choice.probe_ns[index(lost)] -
                          median_cost(choice, choice.kept) * choice.probe_items[index(lost)];
    if (wasted > 0.0 && tuning.probe_cost_share > 0.0) {
        // If the losing frames cost 600 us too much, a share of 0.02 asks for 30 ms of kept-path
        // work first.
        choice.work_left_ns = wasted / tuning.probe_cost_share;
    }
}

SplitChoice& choice_for(SplitChoices& choices, std::size_t items) {
    // Sizes 8192 to 16383 share class 14; zero items use class 0.
    return choices[static_cast<std::size_t>(std::bit_width(items))];
}

}  // namespace brinmote
