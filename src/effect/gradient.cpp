#include "src/effect/gradient.h"

#include <algorithm>
#include <cmath>

#include "src/effect/key_search.h"
#include "src/effect/total_order.h"

namespace brinmote {

Gradient Gradient::linear(Color start, Color end) {
    return Gradient{{{0.0f, start}, {1.0f, end}}};
}

Gradient Gradient::from_stops(std::vector<GradientStop> stops) {
    if (stops.empty()) {
        return Gradient{{{0.0f, opaque_white}}};
    }
    const auto earlier = [](const GradientStop& a, const GradientStop& b) {
        return total_less(a.t, b.t);
    };
    // Checked first: sorted is the usual case, and a list may hold a million stops.
    if (!std::is_sorted(stops.begin(), stops.end(), earlier)) {
        std::stable_sort(stops.begin(), stops.end(), earlier);
    }
    return Gradient{std::move(stops)};
}

Color Gradient::sample(float t) const {
    if (stops.empty()) {
        return opaque_white;
    }
    if (stops.front().t >= t) {
        return stops.front().color;
    }
    if (t >= stops.back().t) {
        return stops.back().color;
    }
    const std::size_t i = segment_end(
        stops.size(), [&](std::size_t k) { return stops[k].t; }, t);
    if (i == stops.size()) {
        return stops.back().color;  // t is NaN, or beyond the last stop before a NaN one
    }
    const GradientStop& a = stops[i - 1];
    const GradientStop& b = stops[i];
    const float span = b.t - a.t;
    const float f = span > 0.000001f ? (t - a.t) / span : 0.0f;
    Color out;
    for (std::size_t c = 0; c < 4; ++c) {
        out[c] = std::fma(b.color[c] - a.color[c], f, a.color[c]);
    }
    return out;
}

}  // namespace brinmote
