#pragma once

#include <array>
#include <vector>

namespace brinmote {

// Red, green, blue, alpha; nominally 0..1, not clamped.
using Color = std::array<float, 4>;

inline constexpr Color opaque_white = {1.0f, 1.0f, 1.0f, 1.0f};

// One stop of a gradient: `color` at normalised age `t`.
struct GradientStop {
    float t = 0.0f;
    Color color = opaque_white;

    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// An RGBA colour over a particle's normalised age. Same invariant as `Curve`: sorted by t
// (total order, stable), at least one stop after `from_stops` or the reader.
struct Gradient {
    std::vector<GradientStop> stops;

    // Stops (0, start) and (1, end).
    static Gradient linear(Color start, Color end);

    // Sorts `stops` stably by t in the IEEE total order with every NaN last (`total_less`); an
    // empty list becomes one opaque white stop at 0.
    static Gradient from_stops(std::vector<GradientStop> stops);

    // Each channel sampled like `Curve::sample`; opaque white when there are no stops.
    Color sample(float t) const;

    friend bool operator==(const Gradient&, const Gradient&) = default;
};

}  // namespace brinmote
