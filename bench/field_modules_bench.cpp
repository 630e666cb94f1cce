// The update with the field modules on against the plain update, at steady state and in the same
// run: two systems of the same cone effect, one with the modules, stepped in turn each
// iteration. Reported per particle for both and as their ratio (targets: noise at most 4 times
// the plain update; forces and collision at most 1.5 times).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "bench/bench_support.h"
#include "bench/steady_particles.h"
#include "src/effect/particle_system.h"

namespace brinmote {
namespace {

using bench_support::frame_dt;

// Starts `effect` with `live` particles at ages spread over their lifetimes, as start_steady
// does for the plain effect.
void start_with(ParticleSystem& system, const ParticleEffect& effect, std::int64_t live) {
    system.register_effect("steady", effect);
    system.spawn("steady", {});
    system.update(frame_dt);
    Emitter& emitter = system.emitters[0].emitter;
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    while (emitter.particles.size() < static_cast<std::size_t>(live)) {
        emitter.spawn(effect, {});
        Particle& p = emitter.particles.back();
        p.age = p.lifetime * fraction(random);
    }
}

ParticleEffect with_noise(ParticleEffect effect) {
    effect.noise = {.enabled = true, .strength = 2.0f, .frequency = 0.8f, .scroll = 0.3f};
    return effect;
}

// The attractor and vortex reach most particles, the limit slows the fastest, and the ground
// catches those that fall.
ParticleEffect with_forces_and_collision(ParticleEffect effect) {
    effect.forces = {.enabled = true,
                     .attractor = {0.0f, 1.5f, 0.0f},
                     .attractor_strength = 3.0f,
                     .attractor_radius = 3.0f,
                     .vortex_strength = 2.0f,
                     .speed_limit = 3.0f,
                     .limit_dampen = 0.5f};
    effect.collision = {.enabled = true, .height = 0.0f, .bounce = 0.4f, .friction = 0.2f};
    return effect;
}

void compare(benchmark::State& state, ParticleEffect (*modules)(ParticleEffect)) {
    const std::int64_t live = state.range(0);
    const ParticleEffect plain = bench_support::steady_effect(live);
    ParticleSystem baseline;
    ParticleSystem fields;
    start_with(baseline, plain, live);
    start_with(fields, modules(plain), live);
    for (int k = 0; k < 10; ++k) {  // a few frames settle the lists
        baseline.update(frame_dt);
        fields.update(frame_dt);
    }
    double plain_ns = 0.0;
    double fields_ns = 0.0;
    double plain_particles = 0.0;
    double fields_particles = 0.0;
    for (auto _ : state) {
        plain_particles += static_cast<double>(baseline.live_particles());
        double start = bench_support::thread_ns();
        baseline.update(frame_dt);
        plain_ns += bench_support::thread_ns() - start;
        fields_particles += static_cast<double>(fields.live_particles());
        start = bench_support::thread_ns();
        fields.update(frame_dt);
        fields_ns += bench_support::thread_ns() - start;
        benchmark::DoNotOptimize(fields.emitters.data());
    }
    const double plain_per = plain_ns / plain_particles;
    const double fields_per = fields_ns / fields_particles;
    state.counters["live"] = fields_particles / static_cast<double>(state.iterations());
    state.counters["plain_ns_per_particle"] = plain_per;
    state.counters["fields_ns_per_particle"] = fields_per;
    state.counters["ratio_to_plain"] = fields_per / plain_per;
}

void BM_UpdateNoise(benchmark::State& state) {
    compare(state, with_noise);
}
BENCHMARK(BM_UpdateNoise)
    ->ArgName("live")
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

void BM_UpdateForcesCollision(benchmark::State& state) {
    compare(state, with_forces_and_collision);
}
BENCHMARK(BM_UpdateForcesCollision)
    ->ArgName("live")
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brinmote
