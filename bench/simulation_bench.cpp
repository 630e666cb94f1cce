// Steady-state cost of the simulation per frame: update + collect of a looping effect whose
// rate and lifetime hold a given number of live particles, reported per particle and as a ratio
// to copying the bytes a frame reads and writes, measured in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "bench/steady_particles.h"
#include "src/effect/particle_kernels.h"
#include "src/effect/particle_system.h"

namespace brinmote {
namespace {

using bench_support::frame_dt;
using bench_support::steady_effect;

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
    bench_support::start_steady(system, state.range(0));
    std::vector<EffectDraw> draws;
    // A few frames settle the lists.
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
        particles += system.live_particles();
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
