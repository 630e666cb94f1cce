// Steady-state cost of the simulation per frame: update + collect of a looping effect whose
// rate and lifetime hold a given number of live particles, reported per particle and as a ratio
// to copying the bytes a frame reads and writes, measured in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "src/effect/particle_kernels.h"
#include "src/effect/particle_system.h"

namespace brinmote {
namespace {

constexpr float frame_dt = 1.0f / 60.0f;

// A cone effect like the editor's default, with a rate that keeps `live` particles alive
// (mean lifetime 1 s) and interpolated size and colour.
ParticleEffect steady_effect(std::int64_t live) {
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

std::size_t live_particles(const ParticleSystem& system) {
    std::size_t n = 0;
    for (const ActiveEmitter& e : system.emitters) {
        n += e.emitter.particles.size();
    }
    return n;
}

// Per particle a frame reads and writes each Particle once (update) and reads it again and
// writes one ParticleRender (collect).
constexpr std::size_t bytes_copied_per_particle = sizeof(Particle) + sizeof(ParticleRender);

// Nanoseconds per particle to copy those bytes for `particles` particles, the mean of `rounds`
// copies after one that brings the pages in.
double copy_ns_per_particle(std::size_t particles, int rounds) {
    std::vector<char> from(particles * bytes_copied_per_particle, 1);
    std::vector<char> to(from.size(), 0);
    std::memcpy(to.data(), from.data(), from.size());
    double total = 0.0;
    for (int r = 0; r < rounds; ++r) {
        const double start = bench_support::thread_ns();
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        total += bench_support::thread_ns() - start;
        from[static_cast<std::size_t>(r) % from.size()] ^= 1;
    }
    return total / rounds / static_cast<double>(particles);
}

void BM_UpdateCollect(benchmark::State& state) {
    ParticleSystem system;
    system.register_effect("steady", steady_effect(state.range(0)));
    system.spawn("steady", {});
    std::vector<EffectDraw> draws;
    // Start in the steady state rather than simulating into it (slow in a debug build): the
    // live particles of a steady emitter, at ages spread evenly over their lifetimes. A few
    // frames then settle the lists.
    system.update(frame_dt);
    const ParticleEffect& effect = system.effects.at("steady");
    Emitter& emitter = system.emitters[0].emitter;
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    while (emitter.particles.size() < static_cast<std::size_t>(state.range(0))) {
        emitter.spawn(effect, {});
        Particle& p = emitter.particles.back();
        p.age = p.lifetime * fraction(random);
    }
    for (int k = 0; k < 10; ++k) {
        system.update(frame_dt);
        system.collect_into(draws);
    }

    std::size_t particles = 0;
    double total_ns = 0.0;
    for (auto _ : state) {
        const double start = bench_support::thread_ns();
        system.update(frame_dt);
        system.collect_into(draws);
        benchmark::DoNotOptimize(draws.data());
        total_ns += bench_support::thread_ns() - start;
        particles += live_particles(system);
    }
    const double frames = static_cast<double>(state.iterations());
    const double step = total_ns / static_cast<double>(particles);
    const double copy = copy_ns_per_particle(particles / state.iterations(), 20);
    state.counters["live"] = static_cast<double>(particles) / frames;
    state.counters["ns_per_particle"] = step;
    state.counters["copy_ns_per_particle"] = copy;
    state.counters["ratio_to_copy"] = step / copy;
}
BENCHMARK(BM_UpdateCollect)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The per-particle update loop alone, in both builds, on particles that do not die.
template <bool Fma>
void BM_Integrate(benchmark::State& state) {
    if (Fma && !kernel_builds::cpu_has_fma()) {
        state.SkipWithError("this CPU has no FMA instruction");
        return;
    }
    std::vector<Particle> particles(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < particles.size(); ++i) {
        particles[i].lifetime = 1e30f;
        particles[i].velocity = {1.0f, static_cast<float>(i % 7), 0.5f};
        particles[i].spin = 0.25f;
    }
    const simple_vectors::Vector step = {0.0f, -2.0f * frame_dt, 0.0f};
    for (auto _ : state) {
        const std::size_t n = Fma ? kernel_builds::integrate_fma(particles.data(), particles.size(),
                                                                 frame_dt, step, 0.99f)
                                  : kernel_builds::integrate_portable(
                                        particles.data(), particles.size(), frame_dt, step, 0.99f);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_particle"] = benchmark::Counter(
        static_cast<double>(particles.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Integrate<false>)->Name("BM_Integrate/portable")->Arg(1'000'000);
BENCHMARK(BM_Integrate<true>)->Name("BM_Integrate/fma")->Arg(1'000'000);

// The draw-record loop alone, in both builds, with a two-key size curve and colour gradient.
template <bool Fma>
void BM_Render(benchmark::State& state) {
    if (Fma && !kernel_builds::cpu_has_fma()) {
        state.SkipWithError("this CPU has no FMA instruction");
        return;
    }
    std::vector<Particle> particles(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < particles.size(); ++i) {
        particles[i].lifetime = 1.0f;
        particles[i].age = static_cast<float>(i % 1000) * 0.001f;
    }
    const ParticleEffect effect = steady_effect(1);
    std::vector<ParticleRender> output;
    for (auto _ : state) {
        output.clear();
        if (Fma) {
            kernel_builds::render_fma(particles.data(), particles.size(), effect.size, effect.color,
                                      opaque_white, output);
        } else {
            kernel_builds::render_portable(particles.data(), particles.size(), effect.size,
                                           effect.color, opaque_white, output);
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["ns_per_particle"] = benchmark::Counter(
        static_cast<double>(particles.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Render<false>)->Name("BM_Render/portable")->Arg(1'000'000);
BENCHMARK(BM_Render<true>)->Name("BM_Render/fma")->Arg(1'000'000);

}  // namespace
}  // namespace brinmote
