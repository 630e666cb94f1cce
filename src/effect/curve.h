#pragma once

#include <vector>

namespace brinmote {

// One key of a curve: the value `y` at normalised age `x`.
struct CurveKey {
    float x = 0.0f;
    float y = 0.0f;

    friend bool operator==(const CurveKey&, const CurveKey&) = default;
};

// A scalar over a particle's normalised age (used for size). After `from_keys` or the reader
// the keys are sorted by x (total order of floats, stable) and there is at least one.
struct Curve {
    std::vector<CurveKey> keys;

    // Keys (0, start) and (1, end).
    static Curve linear(float start, float end);

    // Sorts `keys` stably by x in the IEEE total order with every NaN last (`total_less`); an
    // empty list becomes the key (0, 1).
    static Curve from_keys(std::vector<CurveKey> keys);

    // Piecewise-linear value at `t`, held constant beyond the first and last key; 1 when there
    // are no keys.
    float sample(float t) const;

    friend bool operator==(const Curve&, const Curve&) = default;
};

}  // namespace brinmote
