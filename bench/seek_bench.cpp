// The cost of a seek to an exact moment against plain update steps, both measured in the same
// run: a seek to a random time in the first 10 s of a steady effect, after the timeline's
// snapshots exist, restore included. The target: at most 35 plain steps.

#include <benchmark/benchmark.h>

#include <random>

#include "bench/bench_support.h"
#include "bench/steady_particles.h"
#include "src/effect/fixed_step.h"
#include "src/effect/particle_system.h"
#include "src/effect/particle_threads.h"
#include "src/effect/timeline.h"

namespace brinmote {
namespace {

constexpr std::uint64_t ten_seconds = 10 * k_steps_per_second;

void BM_SeekAgainstSteps(benchmark::State& state) {
    ParticleSystem system;
    system.register_effect("steady", bench_support::steady_effect(state.range(0)));
    system.spawn("steady", {});
    ParticleThreads threads(1);  // one thread: its CPU time is all the work
    Timeline timeline = start_timeline(system);
    seek(timeline, system, threads, ten_seconds);  // the snapshots of the first 10 s

    // The baseline: plain update steps of a copy at 10 s, its steady state.
    ParticleSystem plain = system;
    double step_ns = 0.0;
    constexpr int plain_steps = 60;
    for (int k = 0; k < plain_steps; ++k) {
        const double start = bench_support::thread_ns();
        plain.update(k_fixed_step, threads);
        step_ns += bench_support::thread_ns() - start;
    }
    step_ns /= plain_steps;

    std::mt19937 random(11);
    std::uniform_int_distribution<std::uint64_t> moment(0, ten_seconds);
    double seek_ns = 0.0;
    std::uint64_t stepped = 0;
    for (auto _ : state) {
        const std::uint64_t target = moment(random);
        const double start = bench_support::thread_ns();
        stepped += seek(timeline, system, threads, target);
        seek_ns += bench_support::thread_ns() - start;
        benchmark::DoNotOptimize(system.emitters.data());
    }
    const double seeks = static_cast<double>(state.iterations());
    state.counters["live_at_10s"] = static_cast<double>(plain.live_particles());
    state.counters["step_ms"] = step_ns / 1e6;
    state.counters["seek_ms"] = seek_ns / seeks / 1e6;
    state.counters["steps_per_seek"] = static_cast<double>(stepped) / seeks;
    state.counters["ratio_to_step"] = seek_ns / seeks / step_ns;
    state.counters["snapshot_MiB"] = static_cast<double>(timeline.snapshot_bytes) / (1 << 20);
}
BENCHMARK(BM_SeekAgainstSteps)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brinmote
