#pragma once

#include <cstdint>
#include <string_view>

#include "src/effect/curve.h"
#include "src/effect/gradient.h"

namespace brinmote {

// How a particle's quad is turned. Billboard: square to the camera, turned by its rotation.
// Velocity: its up axis along the velocity as the camera sees it (the velocity's part in the
// camera's right-up plane), then turned by its rotation. Stretch: as Velocity, and the quad's
// height is its size times (speed * stretch_factor + stretch_min), at least 0.
enum class Align : std::uint8_t { Billboard, Velocity, Stretch };

// "billboard", "velocity", "stretch".
std::string_view align_name(Align align);

// The motion and look a layer adds to its particles over their life and at birth. Every default
// leaves particles moving and drawn exactly as without it.
struct LookModules {
    // Multiplies the velocity's magnitude over the normalised age: a step moves a particle by
    // velocity * speed_curve(t) * dt. No keys: 1 throughout (the key is absent).
    Curve speed_curve;
    // Multiplies the spin rate over the normalised age. No keys: 1 throughout.
    Curve spin_curve;
    // Each particle draws a multiplier of the size curve in [scale_min, scale_max) at birth.
    float scale_min = 1.0f;
    float scale_max = 1.0f;
    // Each particle draws a blend between the two at birth; the colour multiplies the gradient.
    Color tint_min = opaque_white;
    Color tint_max = opaque_white;
    Align align = Align::Billboard;
    float stretch_factor = 0.0f;  // sprite heights per world unit per second of speed
    float stretch_min = 1.0f;     // sprite heights at rest
    float aspect = 1.0f;          // width : height of the quad

    friend bool operator==(const LookModules&, const LookModules&) = default;
};

// Whether particles draw a scale, a tint, at birth: only when the range is a range, so that a
// layer that does not use them draws the same random numbers as before they existed.
inline bool draws_scale(const LookModules& look) {
    return !(look.scale_min == look.scale_max);
}
inline bool draws_tint(const LookModules& look) {
    return !(look.tint_min == look.tint_max);
}

}  // namespace brinmote
