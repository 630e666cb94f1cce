// Reading and writing one typical .particle file, each reported with "x_copy": its time per file
// divided by the time to copy the same bytes into a fresh string, measured in the same run.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "bench/bench_support.h"
#include "src/effect/particle_effect.h"

namespace {

// Both the timed work and the copy baseline use this text, so editing it shifts every x_copy
// figure here.
constexpr std::string_view typical_text =
    "texture smoke.png\n"
    "sheet 4 4\n"
    "blend additive\n"
    "max_particles 512\n"
    "loop true\n"
    "duration 2.5\n"
    "\n"
    "# emit\n"
    "rate 40\n"
    "rate_distance 3\n"
    "burst 12\n"
    "shape cone\n"
    "radius 0.5\n"
    "angle 30\n"
    "\n"
    "# life\n"
    "lifetime 0.8 1.6\n"
    "speed 2 4.25\n"
    "gravity 0 -9.81 0\n"
    "drag 0.25\n"
    "\n"
    "# size\n"
    "curve 0:0.1 0.3:0.6 0.75:0.45 1:0\n"
    "\n"
    "# color\n"
    "gradient 0:#ffcc00ff 0.4:#ff6600e0 0.8:#802010a0 1:#20202000\n"
    "\n"
    "# spin\n"
    "rate -3.1415927 3.1415927\n";

// Seconds per copy of the text, timed over `iterations` copies.
double copy_seconds(benchmark::IterationCount iterations) {
    const double start = bench_support::thread_ns() * 1e-9;
    for (benchmark::IterationCount i = 0; i < iterations; ++i) {
        // A new string each pass makes the baseline pay for the allocation as well as the bytes;
        // the two calls below stop the compiler from dropping the unused copy.
        std::string copy(typical_text);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    return (bench_support::thread_ns() * 1e-9 - start) / static_cast<double>(iterations);
}

// Calls `work` once per iteration, so anything it builds and destroys is timed too.
template <typename Work>
void run_against_copy(benchmark::State& state, Work work) {
    const double start = bench_support::thread_ns() * 1e-9;
    for (auto _ : state) {
        work();
    }
    const double per_file =
        (bench_support::thread_ns() * 1e-9 - start) / static_cast<double>(state.iterations());
    // The baseline runs after the state loop, outside the library's own timing, and with the same
    // iteration count. For example, 5 us per file against 50 ns per copy gives 100.
    state.counters["x_copy"] = per_file / copy_seconds(state.iterations());
    // Counts the source text's size per iteration, for writing too, whatever length the written
    // text has.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(typical_text.size()));
}

// Does the same work as the baseline, so x_copy should be near 1; the distance from 1 shows the
// run's noise.
void BM_CopyBytes(benchmark::State& state) {
    run_against_copy(state, [] {
        std::string copy(typical_text);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_CopyBytes);

void BM_Parse(benchmark::State& state) {
    run_against_copy(state, [] {
        brinmote::ParticleEffect effect = brinmote::ParticleEffect::parse(typical_text);
        benchmark::DoNotOptimize(effect);
    });
}
BENCHMARK(BM_Parse);

void BM_Write(benchmark::State& state) {
    // Parsed once before timing starts, so only `to_text` is measured.
    const brinmote::ParticleEffect effect = brinmote::ParticleEffect::parse(typical_text);
    run_against_copy(state, [&] {
        std::string text = brinmote::to_text(effect);
        benchmark::DoNotOptimize(text.data());
    });
}
BENCHMARK(BM_Write);

// Covers both directions, yet x_copy still divides by a single copy.
void BM_ParseAndWrite(benchmark::State& state) {
    run_against_copy(state, [] {
        std::string text = brinmote::to_text(brinmote::ParticleEffect::parse(typical_text));
        benchmark::DoNotOptimize(text.data());
    });
}
BENCHMARK(BM_ParseAndWrite);

}  // namespace
