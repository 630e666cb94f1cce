#pragma once
// The simulation's fixed step: effect time T is the state after round(T x 60) steps of 1/60 s
// from the spawn, so that a moment means the same particles wherever it is asked for.

#include <cmath>
#include <cstdint>

namespace brinmote {

inline constexpr std::uint32_t k_steps_per_second = 60;
inline constexpr float k_fixed_step = 1.0f / 60.0f;
// Seeks and warm-ups go no further: an hour of steps is past any effect anyone previews.
inline constexpr std::uint64_t k_most_fixed_steps = std::uint64_t{3600} * k_steps_per_second;

// The fixed steps that reach `seconds`: round(seconds x 60), 0 for a negative time or NaN, at
// most `k_most_fixed_steps`.
inline std::uint64_t steps_at(double seconds) {
    if (!(seconds > 0.0)) {
        return 0;
    }
    const double steps = std::round(seconds * k_steps_per_second);
    return steps >= static_cast<double>(k_most_fixed_steps) ? k_most_fixed_steps
                                                            : static_cast<std::uint64_t>(steps);
}

// The effect time after `steps` fixed steps, in seconds.
inline double time_at(std::uint64_t steps) {
    return static_cast<double>(steps) / k_steps_per_second;
}

}  // namespace brinmote
