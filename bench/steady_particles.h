#pragma once

// A simulation at steady state for the benchmarks: one looping cone emitter whose rate and
// lifetimes hold a given number of live particles.

#include <cstdint>
#include <random>

#include "src/effect/particle_system.h"

namespace bench_support {

inline constexpr float frame_dt = 1.0f / 60.0f;

// A cone effect like the editor's default, with a rate that keeps `live` particles alive
// (mean lifetime 1 s) and interpolated size and colour.
inline brinmote::ParticleEffect steady_effect(std::int64_t live) {
    using namespace brinmote;
    ParticleEffect effect;
    effect.rate = static_cast<float>(live);
    effect.max_particles = static_cast<std::uint64_t>(live) * 2;
    effect.shape = {EmitterShape::Cone{0.1f, 28.0f}};
    effect.lifetime_min = 0.8f;
    effect.lifetime_max = 1.2f;
    effect.speed_min = 2.0f;
    effect.speed_max = 3.5f;
    effect.spin_min = -2.0f;
    effect.spin_max = 2.0f;
    effect.gravity = {0.0f, -2.0f, 0.0f};
    effect.drag = 0.1f;
    effect.size = Curve::linear(0.3f, 0.0f);
    effect.color = Gradient::linear({1.0f, 0.85f, 0.4f, 1.0f}, {1.0f, 0.3f, 0.1f, 0.0f});
    return effect;
}

// Registers the effect as "steady" and starts its emitter with `live` particles at ages spread
// evenly over their lifetimes, rather than simulating into that state (slow in a debug build).
// The caller's first frames then settle the lists.
inline void start_steady(brinmote::ParticleSystem& system, std::int64_t live) {
    using namespace brinmote;
    system.register_effect("steady", steady_effect(live));
    system.spawn("steady", {});
    system.update(frame_dt);
    const ParticleEffect& effect = system.effects.at("steady").layers[0].emitter;
    Emitter& emitter = system.emitters[0].emitter;
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    while (emitter.particles.size() < static_cast<std::size_t>(live)) {
        emitter.spawn(effect, {});
        Particle& p = emitter.particles.back();
        p.age = p.lifetime * fraction(random);
    }
}

}  // namespace bench_support
