#pragma once

#include <cstdint>
#include <vector>

#include "math/simple_vectors.h"
#include "src/effect/gradient.h"
#include "src/effect/particle.h"
#include "src/effect/particle_effect.h"
#include "src/effect/particle_fields.h"
#include "src/effect/particle_kernels.h"

namespace brinmote {

// How one update moves the particles of an emitter.
struct ParticleStep {
    float dt = 0.0f;
    simple_vectors::Vector step;  // velocity added before damping: (gravity + wind) * dt
    float damping = 1.0f;         // velocity factor, at least 0
    FieldStep fields;             // what the noise, forces and collision modules do
    LifeCurves curves;            // speed and spin over the normalised age
};

// The running state of one emitter: its particles and what it carries between updates.
struct Emitter {
    std::vector<Particle> particles;    // unordered; the dead leave by swap removal
    Color tint = opaque_white;          // multiplies every particle colour
    float rate_accumulator = 0.0f;      // fraction of a particle carried over for `rate`
    float distance_accumulator = 0.0f;  // the same for `rate_distance`
    float time = 0.0f;                  // seconds since the emitter started
    std::uint32_t rng = 1;              // random state, never zero
    bool active = true;                 // still emitting

    // Advances the emitter by `dt` seconds: burst, rate and distance emission, the end of a
    // non-looping emitter, then ageing, removal and integration of every particle.
    // `velocity` is the emitter's own motion and only counts distance travelled.
    void update(const ParticleEffect& effect, float dt, simple_vectors::Vector position,
                simple_vectors::Vector velocity, simple_vectors::Vector wind);

    // The first half of `update`: the emission and the end of a non-looping emitter. Returns
    // how the second half ages, removes and integrates the particles.
    ParticleStep emit(const ParticleEffect& effect, float dt, simple_vectors::Vector position,
                      simple_vectors::Vector velocity, simple_vectors::Vector wind);

    // Appends one particle born at `origin`, unless the emitter already holds `max_particles`
    // (then nothing changes, the random state included). Returns whether it appended.
    bool spawn(const ParticleEffect& effect, simple_vectors::Vector origin);

    // Appends the draw record of every particle, in list order.
    void render_into(const ParticleEffect& effect, std::vector<ParticleRender>& output) const;
};

}  // namespace brinmote
