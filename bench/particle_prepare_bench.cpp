// CPU cost of ParticleRenderer::prepare (building the instances and uploading them) for 100,000
// and 1,000,000 particles, reported as ratios to baselines measured in the same run:
//   x_copy   - copying the same instance bytes (64 per particle) from one array to another;
//   x_upload - the same copy followed by the queue write of those bytes, i.e. the upload alone.

#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <vector>

#include "bench/bench_support.h"
#include "bench/shared_renderer.h"
#include "gpu/gpu.h"
#include "src/render/particle_renderer.h"

namespace brinmote {
namespace {

// Four effects' worth of particles, as a busy preview would collect them.
std::vector<EffectDraw> draws_of(std::int64_t particles) {
    std::vector<EffectDraw> draws(4);
    for (std::size_t d = 0; d < draws.size(); ++d) {
        draws[d].texture = d % 2 == 0 ? "grid" : "";
        draws[d].sheet_columns = 4;
        draws[d].sheet_rows = 4;
        draws[d].blend = d % 2 == 0 ? BlendMode::Alpha : BlendMode::Additive;
        for (std::int64_t i = static_cast<std::int64_t>(d); i < particles; i += 4) {
            const float f = static_cast<float>(i);
            ParticleRender p;
            p.color = {1.0f, 0.5f, 0.25f, 0.75f};
            p.position = {f * 0.001f, f * 0.002f, -f * 0.001f};
            p.size = 0.2f;
            p.rotation = f * 0.01f;
            p.life = 0.5f;
            draws[d].particles.push_back(p);
        }
    }
    return draws;
}

void BM_Prepare(benchmark::State& state) {
    bench_support::SharedRenderer& b = bench_support::shared_renderer();
    WGPUDevice device = b.context.device.get();
    WGPUQueue queue = b.context.queue.get();
    const std::vector<EffectDraw> draws = draws_of(state.range(0));
    b.renderer.prepare(device, queue, draws);  // grow the buffer and the lists first
    bench_support::submit_frame(b.context);

    const std::size_t bytes = b.renderer.instances.size() * sizeof(InstanceRaw);
    std::vector<InstanceRaw> source(b.renderer.instances);
    std::vector<InstanceRaw> destination(source.size());

    double prepare_ns = 0.0, copy_ns = 0.0, upload_ns = 0.0;
    for (auto _ : state) {
        double start = bench_support::thread_ns();
        b.renderer.prepare(device, queue, draws);
        prepare_ns += bench_support::thread_ns() - start;
        bench_support::submit_frame(b.context);

        start = bench_support::thread_ns();
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
        copy_ns += bench_support::thread_ns() - start;

        start = bench_support::thread_ns();
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::DoNotOptimize(destination.data());
        wgpuQueueWriteBuffer(queue, b.renderer.instance_buffer.get(), 0, destination.data(), bytes);
        upload_ns += bench_support::thread_ns() - start;
        bench_support::submit_frame(b.context);
    }
    state.counters["x_copy"] = prepare_ns / copy_ns;
    state.counters["x_upload"] = prepare_ns / upload_ns;
    state.counters["prepare_ms"] = prepare_ns / 1e6 / static_cast<double>(state.iterations());
    state.counters["copy_ms"] = copy_ns / 1e6 / static_cast<double>(state.iterations());
    state.counters["upload_ms"] = upload_ns / 1e6 / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_Prepare)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brinmote
