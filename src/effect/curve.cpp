#include "src/effect/curve.h"

#include <algorithm>
#include <cmath>

#include "src/effect/key_search.h"
#include "src/effect/total_order.h"

namespace brinmote {

Curve Curve::linear(float start, float end) {
    return Curve{{{0.0f, start}, {1.0f, end}}};
}

Curve Curve::from_keys(std::vector<CurveKey> keys) {
    if (keys.empty()) {
        return Curve{{{0.0f, 1.0f}}};
    }
    const auto earlier = [](const CurveKey& a, const CurveKey& b) { return total_less(a.x, b.x); };
    // Checked first: sorted is the usual case, and a list may hold a million keys.
    if (!std::is_sorted(keys.begin(), keys.end(), earlier)) {
        std::stable_sort(keys.begin(), keys.end(), earlier);
    }
    return Curve{std::move(keys)};
}

float Curve::sample(float t) const {
    if (keys.empty()) {
        return 1.0f;
    }
    if (keys.front().x >= t) {
        return keys.front().y;
    }
    if (t >= keys.back().x) {
        return keys.back().y;
    }
    const std::size_t i = segment_end(
        keys.size(), [&](std::size_t k) { return keys[k].x; }, t);
    if (i == keys.size()) {
        return keys.back().y;  // t is NaN, or beyond the last key before a NaN one
    }
    const CurveKey& a = keys[i - 1];
    const CurveKey& b = keys[i];
    const float span = b.x - a.x;
    const float f = span > 0.000001f ? (t - a.x) / span : 0.0f;
    return std::fma(b.y - a.y, f, a.y);
}

}  // namespace brinmote
