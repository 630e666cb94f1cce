#pragma once

#include <cstdint>

#include "math/simple_vectors.h"

namespace brinmote {

// The three field modules of a layer's emitter: each off by default, and at its defaults it
// changes nothing, so an effect that does not use one runs as it always has.

// A smooth, divergence-free (curl) noise field whose value is added to the velocity, as an
// acceleration, every step.
struct NoiseModule {
    bool enabled = false;
    float strength = 0.0f;      // world units per second squared at a typical point
    float frequency = 1.0f;     // noise cells per world unit
    float scroll = 0.0f;        // noise cells per second the field moves by
    std::uint32_t octaves = 1;  // 1 to 3; each further one twice as fine and half as strong
    std::uint32_t seed = 0;     // picks another field

    friend bool operator==(const NoiseModule&, const NoiseModule&) = default;
};

// A point attractor with a vortex around an axis through it, both fading smoothly to nothing
// at `attractor_radius`, and a speed limit.
struct ForcesModule {
    bool enabled = false;
    simple_vectors::Vector attractor;  // relative to the layer's emitter
    float attractor_strength = 0.0f;   // towards the point; negative repels
    float attractor_radius = 1.0f;     // world units
    float vortex_strength = 0.0f;      // around the axis, counter-clockwise seen from its tip
    simple_vectors::Vector vortex_axis = {0.0f, 1.0f, 0.0f};
    float speed_limit = 0.0f;   // world units per second; 0: none
    float limit_dampen = 1.0f;  // 0 to 1: how much of the excess speed goes per step

    friend bool operator==(const ForcesModule&, const ForcesModule&) = default;
};

// An infinite plane, in world space, that particles bounce off, slide along or die on.
struct CollisionModule {
    bool enabled = false;
    float height = 0.0f;                                 // the plane's distance along its normal
    simple_vectors::Vector normal = {0.0f, 1.0f, 0.0f};  // towards the free side
    float bounce = 0.0f;                                 // 0 to 1 of the speed into the plane
    float friction = 0.0f;                               // 0 to 1 of the speed along it lost
    float life_loss = 0.0f;                              // 0 to 1 of the remaining life per hit
    bool die_on_hit = false;

    friend bool operator==(const CollisionModule&, const CollisionModule&) = default;
};

}  // namespace brinmote
