#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace brinmote {

// The first index in `from`..`to` at which `holds` is false, where it holds on a prefix.
template <typename Holds>
std::size_t prefix_end(std::size_t from, std::size_t to, Holds holds) {
    while (from < to) {
        const std::size_t middle = from + (to - from) / 2;
        if (holds(middle)) {
            from = middle + 1;
        } else {
            to = middle;
        }
    }
    return from;
}

// The key that ends the segment `t` falls in: the first key from index 1 on whose position
// `x(k)` is at or after `t`, or `count` when there is none; what a scan from the front finds, in
// logarithmic time. Keys sorted in the total order of floats keep NaN positions at the ends
// (negative NaN first, positive last), where no comparison holds; the positions between them
// ascend, so there the search can halve.
template <typename X>
std::size_t segment_end(std::size_t count, X x, float t) {
    const std::size_t first =
        prefix_end(0, count, [&](std::size_t k) { return std::isnan(x(k)) && std::signbit(x(k)); });
    const std::size_t end = prefix_end(
        first, count, [&](std::size_t k) { return !std::isnan(x(k)) || std::signbit(x(k)); });
    const std::size_t from = std::max<std::size_t>(first, 1);
    if (from >= end) {
        return count;
    }
    const std::size_t found = prefix_end(from, end, [&](std::size_t k) { return !(x(k) >= t); });
    return found < end ? found : count;
}

}  // namespace brinmote
