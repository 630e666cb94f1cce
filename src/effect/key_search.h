#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ranges>

namespace brinmote {

// The key that ends the segment `t` falls in: the first key from index 1 on whose position
// `x(k)` is at or after `t`, or `count` when there is none; what a scan from the front finds, in
// logarithmic time. Keys sorted in the total order of floats keep NaN positions at the ends
// (negative NaN first, positive last), where no comparison holds; the positions between them
// ascend, so there the search can halve.
template <typename X>
std::size_t segment_end(std::size_t count, X x, float t) {
    const auto positions = std::views::iota(std::size_t{0}, count);
    const auto negative_nan = [&](std::size_t k) { return std::isnan(x(k)) && std::signbit(x(k)); };
    const auto not_positive_nan = [&](std::size_t k) {
        return !std::isnan(x(k)) || std::signbit(x(k));
    };
    const std::size_t first = *std::ranges::partition_point(positions, negative_nan);
    const std::size_t end =
        *std::ranges::partition_point(std::views::iota(first, count), not_positive_nan);
    const std::size_t from = std::max<std::size_t>(first, 1);
    if (from >= end) {
        return count;
    }
    const std::size_t found = *std::ranges::partition_point(
        std::views::iota(from, end), [&](std::size_t k) { return !(x(k) >= t); });
    return found < end ? found : count;
}

}  // namespace brinmote
