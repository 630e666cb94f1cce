// CPU cost of one editor frame without presenting: the GUI pass with the control panel shown
// (`build_editor_frame`: the panel, the simulation step, `collect`, the renderer's `prepare` and
// the preview pass's encoding and submission), at a steady number of live particles (argument 0:
// the default effect, about 70 particles, so the panel's own cost). The baseline, measured in
// the same run on a copy of the same simulation, is the simulation alone (update and collect):
// the ratio says how much the editor adds around it.
//
// BM_LayeredFrame compares the frame of an effect of 8 layers with that of one layer holding as
// many particles.
//
// BM_PreviewParts splits the preview's share: `Preview::advance` (simulation, cameras, `collect`
// and `prepare` with its upload) and `Preview::render` (encoding and submitting the pass). With a
// software GPU (llvmpipe) the driver runs vertex work and buffer copies on the calling thread,
// inside those calls, so their figures include GPU work that a hardware GPU does elsewhere.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "bench/headless_gpu.h"
#include "editor/src/app/editor_app.h"
#include "editor/src/app/preview.h"
#include "editor/src/ui/editor_frame.h"
#include "editor_panels/dress.h"
#include "editor_panels/fonts.h"
#include "gpu/gpu.h"

namespace brinmote_editor {
namespace {

constexpr float frame_dt = 1.0f / 60.0f;

gpu::GpuContext& context() {
    return bench_support::headless_gpu();
}

// The editor's cone with a rate that keeps `live` particles alive (mean lifetime 1 s).
brinmote::ParticleEffect steady_effect(std::int64_t live) {
    brinmote::ParticleEffect effect = default_effect();
    effect.rate = static_cast<float>(live);
    effect.max_particles = static_cast<std::uint64_t>(live) * 2;
    effect.lifetime_min = 0.8f;
    effect.lifetime_max = 1.2f;
    return effect;
}

// Fills the preview emitter with `live` particles at ages spread over their lifetimes, the
// steady state, instead of simulating into it (slow in a debug build).
void fill_steady(EditorApp& app, std::int64_t live) {
    const brinmote::ParticleEffect& effect =
        app.seam().preview.system.effects.at(std::string(preview_effect_name)).layers[0].emitter;
    brinmote::Emitter& emitter = app.seam().preview.system.emitters.at(0).emitter;
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    while (emitter.particles.size() < static_cast<std::size_t>(live)) {
        emitter.spawn(effect, {});
        brinmote::Particle& particle = emitter.particles.back();
        particle.age = particle.lifetime * fraction(random);
    }
}

// One GUI pass of the editor in a borderless region covering the display, one frame time after
// the last.
void editor_frame(EditorApp& app) {
    app.seam().last_frame = std::chrono::steady_clock::now() -
                            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(frame_dt));
    ImGui::NewFrame();
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("root", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PopStyleVar();
    build_editor_frame(app);
    ImGui::End();
    ImGui::Render();
}

// A GUI context of the editor's style and fonts for a 640x400 display, its font atlas built.
ImGuiContext* create_gui() {
    ImGuiContext* gui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(640, 400);
    io.DeltaTime = frame_dt;
    editor_panels::dress(gui, 1.0f);
    editor_panels::load_fonts(io, 1.0f);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    return gui;
}

void BM_EditorFrame(benchmark::State& state) {
    ImGuiContext* gui = create_gui();

    gpu::GpuContext& gpu = context();
    {
        EditorApp app(gpu.device.get(), gpu.queue.get(), WGPUTextureFormat_RGBA8UnormSrgb);
        // The panel shows and edits the document's default effect (whose values all lie in the
        // panel's ranges, so it reports no change); the simulation plays the large one.
        if (state.range(0) > 0) {
            app.seam().preview.system.register_effect(preview_effect_name,
                                                      steady_effect(state.range(0)));
            fill_steady(app, state.range(0));
        }
        for (int k = 0; k < 2; ++k) {
            editor_frame(app);
            (void)gpu::wait_for_queue(gpu.instance.get(), gpu.queue.get());
        }

        double frame_ns = 0.0;
        std::size_t particles = 0;
        for (auto _ : state) {
            const double start = bench_support::thread_ns();
            editor_frame(app);
            frame_ns += bench_support::thread_ns() - start;
            particles += app.seam().preview.system.live_particles();
            state.PauseTiming();
            // Let the GPU finish so that queued work never piles up between frames.
            (void)gpu::wait_for_queue(gpu.instance.get(), gpu.queue.get());
            state.ResumeTiming();
        }

        // Baseline: the same number of frames of the simulation alone, on a copy.
        brinmote::ParticleSystem simulation = app.seam().preview.system;
        std::vector<brinmote::EffectDraw> draws;
        simulation.collect_into(draws);
        double simulation_ns = 0.0;
        for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
            const double start = bench_support::thread_ns();
            simulation.update(frame_dt);
            simulation.collect_into(draws);
            benchmark::DoNotOptimize(draws.data());
            simulation_ns += bench_support::thread_ns() - start;
        }

        const double frames = static_cast<double>(state.iterations());
        state.counters["live"] = static_cast<double>(particles) / frames;
        state.counters["frame_ms"] = frame_ns / frames / 1e6;
        state.counters["simulation_ms"] = simulation_ns / frames / 1e6;
        state.counters["ratio_to_simulation"] = frame_ns / simulation_ns;
        state.counters["share_of_60hz_frame"] = frame_ns / frames / (1e9 / 60.0);
    }
    gpu::process_events(gpu.instance.get());
    if (!gpu.errors->empty()) {
        state.SkipWithError(gpu.errors->describe().c_str());
    }
    ImGui::DestroyContext(gui);
}
BENCHMARK(BM_EditorFrame)->Arg(0)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_PreviewParts(benchmark::State& state) {
    gpu::GpuContext& gpu = context();
    {
        EditorApp app(gpu.device.get(), gpu.queue.get(), WGPUTextureFormat_RGBA8UnormSrgb);
        app.seam().preview.system.register_effect(preview_effect_name,
                                                  steady_effect(state.range(0)));
        fill_steady(app, state.range(0));
        PreviewInput input;
        input.size = {360, 400};  // what the 640 x 400 window leaves beside the panel
        input.frame_time = frame_dt;

        double advance_ns = 0.0;
        double pass_ns = 0.0;
        for (auto _ : state) {
            const double start = bench_support::thread_ns();
            app.preview().advance(app.editor(), input);
            const double advanced = bench_support::thread_ns();
            app.preview().render(app.editor(), input.size);
            const double rendered = bench_support::thread_ns();
            advance_ns += advanced - start;
            pass_ns += rendered - advanced;
            state.PauseTiming();
            (void)gpu::wait_for_queue(gpu.instance.get(), gpu.queue.get());
            state.ResumeTiming();
        }

        brinmote::ParticleSystem simulation = app.seam().preview.system;
        std::vector<brinmote::EffectDraw> draws;
        simulation.collect_into(draws);
        double simulation_ns = 0.0;
        for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
            const double start = bench_support::thread_ns();
            simulation.update(frame_dt);
            simulation.collect_into(draws);
            benchmark::DoNotOptimize(draws.data());
            simulation_ns += bench_support::thread_ns() - start;
        }

        const double frames = static_cast<double>(state.iterations());
        state.counters["advance_ms"] = advance_ns / frames / 1e6;
        state.counters["pass_ms"] = pass_ns / frames / 1e6;
        state.counters["simulation_ms"] = simulation_ns / frames / 1e6;
        state.counters["advance_to_simulation"] = advance_ns / simulation_ns;
    }
    gpu::process_events(gpu.instance.get());
    if (!gpu.errors->empty()) {
        state.SkipWithError(gpu.errors->describe().c_str());
    }
}
BENCHMARK(BM_PreviewParts)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// An effect of `layers` layers keeping `live` particles alive between them, each drawn with
// the same texture and blend; one layer is the lone layer of a file without layers.
brinmote::LayeredEffect layered_steady(std::int64_t live, int layers) {
    brinmote::LayeredEffect effect;
    effect.layers.clear();
    for (int i = 0; i < layers; ++i) {
        brinmote::EffectLayer layer;
        if (layers > 1) {
            layer.name = "layer " + std::to_string(i + 1);
            layer.seed = static_cast<std::uint32_t>(i + 1);
        }
        layer.emitter = steady_effect(live / layers);
        effect.layers.push_back(std::move(layer));
    }
    return effect;
}

// The editor showing `effect` in its panel and playing it from one spawn at its steady state.
void play_steady(EditorApp& app, const brinmote::LayeredEffect& effect) {
    app.editor().document.value_mut() = effect;
    app.register_effect();
    app.seam().preview.system.emitters.clear();
    app.seam().preview.emitter = app.seam().preview.system.spawn(preview_effect_name, {});
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    const brinmote::LayeredEffect& played =
        app.seam().preview.system.effects.at(std::string(preview_effect_name));
    for (brinmote::ActiveEmitter& running : app.seam().preview.system.emitters) {
        const brinmote::ParticleEffect& layer = played.layers.at(running.layer).emitter;
        while (running.emitter.particles.size() < static_cast<std::size_t>(layer.rate)) {
            running.emitter.spawn(layer, {});
            brinmote::Particle& particle = running.emitter.particles.back();
            particle.age = particle.lifetime * fraction(random);
        }
    }
}

// The frame with 8 layers of 1,000 particles against the frame with one layer of 8,000, same
// textures and blend, measured in the same run: `ratio_to_one_layer` is what the layers cost.
void BM_LayeredFrame(benchmark::State& state) {
    ImGuiContext* gui = create_gui();

    gpu::GpuContext& gpu = context();
    {
        const std::int64_t live = state.range(0);
        EditorApp layered(gpu.device.get(), gpu.queue.get(), WGPUTextureFormat_RGBA8UnormSrgb);
        EditorApp single(gpu.device.get(), gpu.queue.get(), WGPUTextureFormat_RGBA8UnormSrgb);
        play_steady(layered, layered_steady(live, 8));
        play_steady(single, layered_steady(live, 1));
        const auto timed_frame = [&](EditorApp& app) {
            const double start = bench_support::thread_ns();
            editor_frame(app);
            const double spent = bench_support::thread_ns() - start;
            (void)gpu::wait_for_queue(gpu.instance.get(), gpu.queue.get());
            return spent;
        };
        for (int k = 0; k < 2; ++k) {
            timed_frame(layered);
            timed_frame(single);
        }

        double layered_ns = 0.0;
        double single_ns = 0.0;
        for (auto _ : state) {
            state.PauseTiming();
            // Alternating, so that both see the same machine.
            single_ns += timed_frame(single);
            state.ResumeTiming();
            layered_ns += timed_frame(layered);
        }
        const double frames = static_cast<double>(state.iterations());
        state.counters["live"] =
            static_cast<double>(layered.seam().preview.system.live_particles());
        state.counters["layered_ms"] = layered_ns / frames / 1e6;
        state.counters["one_layer_ms"] = single_ns / frames / 1e6;
        state.counters["ratio_to_one_layer"] = layered_ns / single_ns;
    }
    gpu::process_events(gpu.instance.get());
    if (!gpu.errors->empty()) {
        state.SkipWithError(gpu.errors->describe().c_str());
    }
    ImGui::DestroyContext(gui);
}
BENCHMARK(BM_LayeredFrame)->Arg(8'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brinmote_editor
