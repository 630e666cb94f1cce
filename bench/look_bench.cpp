// What the look costs, as ratios to the same effect without it, measured in the same run:
//   BM_PrepareStretch - ParticleRenderer::prepare straight from the system (the editor's path)
//                       for an effect drawn stretched, against the same effect drawn as
//                       billboards (x_billboard; target at most 1.2);
//   BM_UpdateCurves   - ParticleSystem::update with speed and spin curves against the same
//                       effect without them (x_plain).
// Both on one thread, at 100,000 and 1,000,000 live particles.

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/shared_renderer.h"
#include "bench/steady_particles.h"
#include "src/effect/particle_threads.h"
#include "src/render/particle_renderer.h"

namespace brinmote {
namespace {

// A steady system whose effect has `look`.
void start_looking(ParticleSystem& system, std::int64_t live, const LookModules& look) {
    bench_support::start_steady(system, live);
    LayeredEffect effect = system.effects.at("steady");
    effect.layers[0].emitter.look = look;
    system.register_effect("steady", effect);
}

void BM_PrepareStretch(benchmark::State& state) {
    bench_support::SharedRenderer& b = bench_support::shared_renderer();
    WGPUDevice device = b.context.device.get();
    WGPUQueue queue = b.context.queue.get();
    LookModules stretch;
    stretch.align = Align::Stretch;
    stretch.stretch_factor = 0.1f;
    stretch.stretch_min = 1.0f;
    stretch.aspect = 0.25f;
    ParticleSystem billboards;
    ParticleSystem stretched;
    start_looking(billboards, state.range(0), LookModules{});
    start_looking(stretched, state.range(0), stretch);
    ParticleThreads threads(1);
    b.renderer.prepare(device, queue, stretched, threads);  // grow the buffer and lists first
    bench_support::submit_frame(b.context);

    double billboard_ns = 0.0, stretch_ns = 0.0;
    for (auto _ : state) {
        double start = bench_support::thread_ns();
        b.renderer.prepare(device, queue, billboards, threads);
        billboard_ns += bench_support::thread_ns() - start;
        bench_support::submit_frame(b.context);

        start = bench_support::thread_ns();
        b.renderer.prepare(device, queue, stretched, threads);
        stretch_ns += bench_support::thread_ns() - start;
        bench_support::submit_frame(b.context);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["x_billboard"] = stretch_ns / billboard_ns;
    state.counters["stretch_ms"] = stretch_ns / 1e6 / n;
    state.counters["billboard_ms"] = billboard_ns / 1e6 / n;
}
BENCHMARK(BM_PrepareStretch)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_UpdateCurves(benchmark::State& state) {
    LookModules curves;
    curves.speed_curve = Curve::from_keys({{0.0f, 1.0f}, {0.5f, 0.6f}, {1.0f, 0.2f}});
    curves.spin_curve = Curve::linear(1.0f, 0.0f);
    ParticleSystem plain;
    ParticleSystem curved;
    start_looking(plain, state.range(0), LookModules{});
    start_looking(curved, state.range(0), curves);
    for (int k = 0; k < 3; ++k) {  // settle the lists
        plain.update(bench_support::frame_dt);
        curved.update(bench_support::frame_dt);
    }

    double plain_ns = 0.0, curved_ns = 0.0;
    for (auto _ : state) {
        double start = bench_support::thread_ns();
        plain.update(bench_support::frame_dt);
        plain_ns += bench_support::thread_ns() - start;

        start = bench_support::thread_ns();
        curved.update(bench_support::frame_dt);
        curved_ns += bench_support::thread_ns() - start;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["x_plain"] = curved_ns / plain_ns;
    state.counters["curves_ms"] = curved_ns / 1e6 / n;
    state.counters["plain_ms"] = plain_ns / 1e6 / n;
    state.counters["live"] = static_cast<double>(curved.live_particles());
}
BENCHMARK(BM_UpdateCurves)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brinmote
