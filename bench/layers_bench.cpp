// The cost of layers: update + collect per particle of one layer of N particles against eight
// layers of N/8 each, the two systems stepped in turn in the same run so that both see the same
// machine. The ratio is what counts: layered at most 1.1 times the single layer.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/steady_particles.h"
#include "src/effect/layered_effect.h"
#include "src/effect/particle_system.h"

namespace brinmote {
namespace {

using bench_support::frame_dt;
using bench_support::steady_effect;

// Registers an effect of `layers` layers of `live / layers` particles each (every layer its own
// seed and offset) and fills every emitter to its share at ages spread over the lifetimes: the
// steady state, without simulating into it.
void start_layers(ParticleSystem& system, std::int64_t live, std::int64_t layers) {
    const std::int64_t share = live / layers;
    LayeredEffect effect;
    effect.layers.resize(static_cast<std::size_t>(layers));
    for (std::size_t k = 0; k < effect.layers.size(); ++k) {
        EffectLayer& layer = effect.layers[k];
        layer.name = layers == 1 ? std::string() : "layer " + std::to_string(k + 1);
        layer.seed = layer_name_seed(layer.name);
        layer.offset = {static_cast<float>(k) * 0.1f, 0.0f, 0.0f};
        layer.emitter = steady_effect(share);
    }
    system.register_effect("steady", effect);
    system.spawn("steady", {});
    system.update(frame_dt);
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    for (ActiveEmitter& running : system.emitters) {
        const ParticleEffect& emitter = effect.layers[running.layer].emitter;
        while (running.emitter.particles.size() < static_cast<std::size_t>(share)) {
            running.emitter.spawn(emitter, running.position);
            Particle& p = running.emitter.particles.back();
            p.age = p.lifetime * fraction(random);
        }
    }
}

// One frame of `system`, its time in nanoseconds added to `ns` and its live particles to
// `particles`.
void frame(ParticleSystem& system, std::vector<EffectDraw>& draws, double& ns,
           std::size_t& particles) {
    const double start = bench_support::thread_ns();
    system.update(frame_dt);
    system.collect_into(draws);
    benchmark::DoNotOptimize(draws.data());
    ns += bench_support::thread_ns() - start;
    particles += system.live_particles();
}

void BM_LayersAgainstOne(benchmark::State& state) {
    const std::int64_t live = state.range(0);
    const std::int64_t layers = state.range(1);
    ParticleSystem single;
    ParticleSystem layered;
    start_layers(single, live, 1);
    start_layers(layered, live, layers);
    std::vector<EffectDraw> single_draws;
    std::vector<EffectDraw> layered_draws;
    double single_ns = 0.0;
    double layered_ns = 0.0;
    std::size_t single_particles = 0;
    std::size_t layered_particles = 0;
    for (int k = 0; k < 10; ++k) {  // settles the lists
        frame(single, single_draws, single_ns, single_particles);
        frame(layered, layered_draws, layered_ns, layered_particles);
    }
    single_ns = layered_ns = 0.0;
    single_particles = layered_particles = 0;
    for (auto _ : state) {
        frame(single, single_draws, single_ns, single_particles);
        frame(layered, layered_draws, layered_ns, layered_particles);
    }
    const double frames = static_cast<double>(state.iterations());
    const double one = single_ns / static_cast<double>(single_particles);
    const double many = layered_ns / static_cast<double>(layered_particles);
    state.counters["live"] = static_cast<double>(layered_particles) / frames;
    state.counters["groups"] = static_cast<double>(layered_draws.size());
    state.counters["single_ns_per_particle"] = one;
    state.counters["layered_ns_per_particle"] = many;
    state.counters["ratio_to_single"] = many / one;
}
BENCHMARK(BM_LayersAgainstOne)
    ->Args({100'000, 8})
    ->Args({1'000'000, 8})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brinmote
