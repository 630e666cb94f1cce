#include "src/effect/emitter.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "src/effect/field_kernels.h"
#include "src/effect/fused_multiply_add.h"
#include "src/effect/particle_kernels.h"

namespace brinmote {
namespace {

using simple_vectors::Vector;

// Adds `amount` particles per second (or per unit travelled) times the step to the carried
// fraction and returns the whole particles due now, keeping the rest in `accumulator`.
std::uint64_t take_whole(float amount, float dt, float& accumulator) {
    const float a = fused_multiply_add(amount, dt, accumulator);
    const float whole = std::floor(a);
    accumulator = a - whole;
    if (!(whole > 0.0f)) {  // NaN too
        return 0;
    }
    constexpr float above_u32 = 4294967296.0f;
    return whole >= above_u32 ? std::numeric_limits<std::uint32_t>::max()
                              : static_cast<std::uint32_t>(whole);
}

// Spawns up to `count` particles at `origin`. Once the emitter is full every further spawn of
// this update would be refused without touching anything, so the loop stops there.
void spawn_many(Emitter& emitter, const ParticleEffect& effect, Vector origin,
                std::uint64_t count) {
    for (std::uint64_t k = 0; k < count; ++k) {
        if (!emitter.spawn(effect, origin)) {
            return;
        }
    }
}

}  // namespace

void Emitter::update(const ParticleEffect& effect, float dt, Vector position, Vector velocity,
                     Vector wind) {
    const ParticleStep motion = emit(effect, dt, position, velocity, wind);
    if (particles.empty()) {
        return;
    }
    particles.resize(integrate_step(particles.data(), particles.size(), motion));
}

ParticleStep Emitter::emit(const ParticleEffect& effect, float dt, Vector position, Vector velocity,
                           Vector wind) {
    const float previous = time;
    time = previous + dt;
    if (active) {
        if (previous == 0.0f) {
            spawn_many(*this, effect, position, effect.burst);
        }
        if (effect.rate > 0.0f) {
            spawn_many(*this, effect, position, take_whole(effect.rate, dt, rate_accumulator));
        }
        if (effect.rate_distance > 0.0f) {
            const float travel = simple_vectors::length(velocity);
            spawn_many(*this, effect, position,
                       take_whole(effect.rate_distance * travel, dt, distance_accumulator));
        }
        if (!effect.looping && time >= effect.duration) {
            active = false;
        }
    }
    const float damping = fused_multiply_add(-effect.drag, dt, 1.0f);
    return {
        .dt = dt,
        .step = (effect.gravity + wind) * dt,
        .damping = damping > 0.0f ? damping : 0.0f,  // NaN too
        .fields = field_step(effect, dt, time, position),
        .curves = life_curves(effect.look),
    };
}

void Emitter::render_into(const ParticleEffect& effect, std::vector<ParticleRender>& output) const {
    render_particles(particles.data(), particles.size(), effect.size, effect.color, tint, output,
                     &effect.look);
}

}  // namespace brinmote
