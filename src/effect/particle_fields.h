#pragma once

#include <cstdint>

#include "math/simple_vectors.h"
#include "src/effect/particle_effect.h"

namespace brinmote {

// What the field modules of one emitter do to its particles in one update, worked out once per
// update from the effect: directions made unit, ranges applied, what is off marked off.
struct FieldStep {
    bool any = false;  // some module is on; else the particles move exactly as without them

    bool noise = false;
    float noise_gain = 0.0f;  // strength * dt, over the octaves' summed amplitude
    float frequency = 1.0f;
    float shift = 0.0f;  // scroll * time, added to each noise coordinate
    std::uint32_t seed = 0;
    std::uint32_t octaves = 1;

    bool pull = false;                 // the attractor or the vortex
    simple_vectors::Vector attractor;  // world position
    float attractor_gain = 0.0f;       // attractor_strength * dt
    float vortex_gain = 0.0f;          // vortex_strength * dt
    float radius_squared = 0.0f;
    simple_vectors::Vector axis = {0.0f, 1.0f, 0.0f};  // unit

    bool limit = false;
    float speed_limit = 0.0f;
    float limit_dampen = 1.0f;

    bool collision = false;
    simple_vectors::Vector normal = {0.0f, 1.0f, 0.0f};  // unit
    float height = 0.0f;
    float bounce = 0.0f;
    float keep_along = 1.0f;  // 1 - friction
    float life_loss = 0.0f;
    bool die_on_hit = false;
};

// The field step of `effect` for an update of `dt` seconds that ends at the emitter's `time`,
// the emitter standing at `position`.
FieldStep field_step(const ParticleEffect& effect, float dt, float time,
                     simple_vectors::Vector position);

}  // namespace brinmote
