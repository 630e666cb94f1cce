// The CPU side of a preview frame at steady state, on one thread and shared by the machine's
// threads, for 100,000 and 1,000,000 live particles: update, collect and prepare (instances and
// their upload), each and together; and the editor's path, update and prepare straight from the
// particles into upload memory. The baseline, measured in the same run with the same threads,
// copies the bytes the frame writes: per particle a Particle (update), then a ParticleRender
// (collect), an InstanceRaw (prepare) and the InstanceRaw again (the queue's copy), or on the
// editor's path one InstanceRaw. Times are wall-clock, since the threads' CPU times add up to
// more than the frame takes.
//
//   --benchmark_filter=live:1000000   the million-particle figures alone

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "bench/bench_support.h"
#include "bench/shared_renderer.h"
#include "bench/steady_particles.h"
#include "gpu/gpu.h"
#include "src/effect/particle_threads.h"
#include "src/render/particle_renderer.h"

namespace brinmote {
namespace {

using bench_support::frame_dt;
using bench_support::wall_ns;

constexpr std::size_t bytes_written_per_particle =
    sizeof(Particle) + sizeof(ParticleRender) + 2 * sizeof(InstanceRaw);
constexpr std::size_t bytes_written_per_particle_direct = sizeof(Particle) + sizeof(InstanceRaw);

// Arguments: live particles, threads (0: the machine's), direct (1: the editor's path).
void BM_CpuFrame(benchmark::State& state) {
    const bool direct = state.range(2) != 0;
    bench_support::SharedRenderer& g = bench_support::shared_renderer();
    WGPUDevice device = g.context.device.get();
    WGPUQueue queue = g.context.queue.get();
    const std::size_t threads =
        state.range(1) == 0 ? hardware_threads() : static_cast<std::size_t>(state.range(1));
    ParticleThreads workers(threads);
    workers.adaptive = false;  // the pool's own figures
    ParticleSystem system;
    bench_support::start_steady(system, state.range(0));
    std::vector<EffectDraw> draws;
    auto prepare = [&] {
        if (direct) {
            g.renderer.prepare(device, queue, system, workers);
        } else {
            system.collect_into(draws, workers);
            g.renderer.prepare(device, queue, draws, workers);
        }
    };
    for (int k = 0; k < 10; ++k) {
        system.update(frame_dt, workers);
        prepare();
        bench_support::submit_frame(g.context);
    }

    const std::size_t live = system.live_particles();
    std::vector<char> from(
        live * (direct ? bytes_written_per_particle_direct : bytes_written_per_particle), 1);
    std::vector<char> to(from.size(), 0);
    auto copy = [&](std::size_t k) {
        const Slice slice = slice_of(from.size(), k, workers.pool.size());
        std::memcpy(to.data() + slice.begin, from.data() + slice.begin, slice.end - slice.begin);
    };
    workers.pool.run(copy);

    double update_ns = 0.0, collect_ns = 0.0, prepare_ns = 0.0, copy_ns = 0.0;
    std::size_t particles = 0;
    for (auto _ : state) {
        const double start = wall_ns();
        system.update(frame_dt, workers);
        const double updated = wall_ns();
        if (!direct) {
            system.collect_into(draws, workers);
        }
        const double collected = wall_ns();
        if (direct) {
            g.renderer.prepare(device, queue, system, workers);
        } else {
            g.renderer.prepare(device, queue, draws, workers);
        }
        const double prepared = wall_ns();
        bench_support::submit_frame(g.context);
        update_ns += updated - start;
        collect_ns += collected - updated;
        prepare_ns += prepared - collected;
        particles += system.live_particles();

        const double copy_start = wall_ns();
        workers.pool.run(copy);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        copy_ns += wall_ns() - copy_start;
        from[particles % from.size()] ^= 1;
    }
    const double frames = static_cast<double>(state.iterations());
    const double frame_ns = update_ns + collect_ns + prepare_ns;
    state.counters["threads"] = static_cast<double>(workers.pool.size());
    state.counters["live"] = static_cast<double>(particles) / frames;
    state.counters["update_ms"] = update_ns / frames / 1e6;
    state.counters["collect_ms"] = collect_ns / frames / 1e6;
    state.counters["prepare_ms"] = prepare_ns / frames / 1e6;
    state.counters["frame_ms"] = frame_ns / frames / 1e6;
    state.counters["copy_ms"] = copy_ns / frames / 1e6;
    state.counters["x_copy"] = frame_ns / copy_ns;
}
BENCHMARK(BM_CpuFrame)
    ->ArgNames({"live", "threads", "direct"})
    ->ArgsProduct({{100'000, 1'000'000}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Where sharing starts to pay: the editor's frame (update, then prepare straight from the
// particles) at small counts, on one thread and split over the machine's threads whatever the
// count. k_parallel_from lies where the split's wall time drops below one thread's.
// Arguments: live particles, threads (0: the machine's).
void BM_SplitFrom(benchmark::State& state) {
    bench_support::SharedRenderer& g = bench_support::shared_renderer();
    WGPUDevice device = g.context.device.get();
    WGPUQueue queue = g.context.queue.get();
    const std::size_t threads =
        state.range(1) == 0 ? hardware_threads() : static_cast<std::size_t>(state.range(1));
    ParticleThreads workers(threads);
    workers.parallel_from = 0;
    workers.adaptive = false;
    ParticleSystem system;
    bench_support::start_steady(system, state.range(0));
    for (int k = 0; k < 10; ++k) {
        system.update(frame_dt, workers);
        g.renderer.prepare(device, queue, system, workers);
        bench_support::submit_frame(g.context);
    }
    double frame_ns = 0.0;
    for (auto _ : state) {
        const double start = wall_ns();
        system.update(frame_dt, workers);
        g.renderer.prepare(device, queue, system, workers);
        frame_ns += wall_ns() - start;
        bench_support::submit_frame(g.context);
    }
    state.counters["frame_us"] = frame_ns / static_cast<double>(state.iterations()) / 1e3;
}
BENCHMARK(BM_SplitFrom)
    ->ArgNames({"live", "threads"})
    ->ArgsProduct({{2'000, 4'000, 8'000, 16'000, 32'000, 64'000}, {1, 0}})
    ->UseRealTime();

}  // namespace
}  // namespace brinmote
