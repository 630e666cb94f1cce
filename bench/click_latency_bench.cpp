// How long a click takes to show while a heavy preview plays: the editor's frame loop runs in
// real time, headless, with its input taken and delivered per frame as the shell does. A press
// and a release on the Show axes checkbox reach the queue at a moment spread over the frame loop's
// cycle; the time reported (manual time) runs from then to the end of the frame that shows the
// checkbox changed, the GPU work of that frame included.
//
// Argument 0: the live particles of a large additive effect. Argument 1: 0 with the preview
// drawn whole in every frame, the baseline measured in the same run; 1 with the preview's
// cadence alone (a slow preview drawn whole every Nth frame); 2 with the cadence and a slow pass
// drawn in parts over several frames, as the editor runs. Counters: `every` (the cadence reached),
// `frame_ms` (mean frame), `worst_ms` (the slowest click), and where the frames that drew the
// preview spent their time: `sim_ms` (the simulation step), `prepare_ms` (the instances written and
// their upload submitted), `build_ms` (the whole GUI frame with the preview's calls) and `gpu_ms`
// (the wait for the GPU's work at the frame's end, as a present waits: the preview pass on a
// software GPU; `prepare_ms` holds the pass's recording and submission too); `ui_ms`, the mean
// frame that did not draw the preview; `image_ms`, the mean time between complete preview images.

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "bench/bench_support.h"
#include "bench/headless_gpu.h"
#include "editor/src/app/editor_app.h"
#include "editor/src/app/preview.h"
#include "editor/src/ui/editor_frame.h"
#include "editor_panels/dress.h"
#include "editor_panels/fonts.h"
#include "gpu/gpu.h"
#include "shell/key_queue.h"

namespace brinmote_editor {
namespace {

using Clock = std::chrono::steady_clock;

gpu::GpuContext& context() {
    return bench_support::headless_gpu();
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Large additive particles, `live` of them alive (mean lifetime 1 s), filling much of the view.
brinmote::ParticleEffect large_additive(std::int64_t live) {
    brinmote::ParticleEffect effect = default_effect();
    effect.blend = brinmote::BlendMode::Additive;
    effect.rate = static_cast<float>(live);
    effect.max_particles = static_cast<std::uint64_t>(live) * 2;
    effect.lifetime_min = 0.8f;
    effect.lifetime_max = 1.2f;
    effect.size = {{{0.0f, 0.6f}, {1.0f, 0.3f}}};
    return effect;
}

// The editor playing `effect` from one emitter at its steady state (ages spread over the
// lifetimes), so no warm-up has to simulate into it.
void play_steady(EditorApp& app, const brinmote::ParticleEffect& effect, std::int64_t live) {
    app.editor().document = EffectDocument::create(effect);
    app.register_effect();
    PreviewState& preview = app.seam().preview;
    preview.system.emitters.clear();
    preview.emitter = preview.system.spawn(preview_effect_name, {});
    const brinmote::ParticleEffect& played =
        preview.system.effects.at(std::string(preview_effect_name)).layers.at(0).emitter;
    brinmote::Emitter& emitter = preview.system.emitters.at(0).emitter;
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    while (emitter.particles.size() < static_cast<std::size_t>(live)) {
        emitter.spawn(played, {});
        brinmote::Particle& particle = emitter.particles.back();
        particle.age = particle.lifetime * fraction(random);
    }
}

// The editor's window, headless: its GUI, its input queue as the shell keeps it, and its frame.
class Window {
  public:
    Window() : gui_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(640, 400);
        io.DeltaTime = 1.0f / 60.0f;
        editor_panels::dress(gui_, 1.0f);
        editor_panels::load_fonts(io, 1.0f);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~Window() { ImGui::DestroyContext(gui_); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    std::deque<motestudio::InputEvent> queue;

    // Where the last frame's time went: building it (GUI and the preview's calls) and waiting
    // for the GPU's work.
    double build_seconds = 0.0;
    double wait_seconds = 0.0;

    // One frame of the loop: the frame's input, the GUI pass with the editor, and the GPU's work
    // for it done.
    void frame(EditorApp& app) {
        ImGuiIO& io = ImGui::GetIO();
        motestudio::deliver_frame_events(io, motestudio::take_frame_events(queue, taking_), mouse_);
        const Clock::time_point now = Clock::now();
        io.DeltaTime = std::max(static_cast<float>(seconds(now - last_)), 1e-4f);
        last_ = now;
        io.MouseDoubleClickTime = double_click_.take(io.DeltaTime);
        for (std::size_t i = 0; i < mouse_.down.size(); ++i) {
            io.MouseDown[i] = mouse_.down[i];
        }
        io.MousePos = mouse_.pointer.value_or(ImVec2(-FLT_MAX, -FLT_MAX));
        const Clock::time_point build_start = Clock::now();
        ImGui::NewFrame();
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
        const Clock::time_point wait_start = Clock::now();
        (void)gpu::wait_for_queue(context().instance.get(), context().queue.get());
        build_seconds = seconds(wait_start - build_start);
        wait_seconds = seconds(Clock::now() - wait_start);
    }

    // The centre of the checkbox `key` in the control panel, found through the GUI's navigation
    // record (the focused item stores its rectangle when it is drawn).
    std::optional<ImVec2> checkbox(EditorApp& app, const char* key) {
        ImGuiContext& g = *GImGui;
        frame(app);
        ImGuiWindow* root = ImGui::FindWindowByName("root");
        if (root == nullptr) {
            return std::nullopt;
        }
        char name[256];
        std::snprintf(name, sizeof name, "%s/%08X", root->Name, ImHashStr("controls", 0, root->ID));
        ImGuiWindow* panel = ImGui::FindWindowByName(name);
        if (panel == nullptr) {
            return std::nullopt;
        }
        const std::string label = std::string("###") + key;
        const ImGuiID id = ImHashStr(label.c_str(), 0, panel->ID);
        const auto find = [&]() -> std::optional<ImRect> {
            for (int attempt = 0; attempt < 3; ++attempt) {
                ImGui::SetFocusID(id, panel);
                frame(app);
                if (g.NavIdIsAlive && g.NavId == id && g.NavWindow != nullptr) {
                    const ImRect relative = g.NavWindow->NavRectRel[0];
                    const ImVec2 start = g.NavWindow->DC.CursorStartPos;
                    return ImRect(relative.Min.x + start.x, relative.Min.y + start.y,
                                  relative.Max.x + start.x, relative.Max.y + start.y);
                }
            }
            return std::nullopt;
        };
        std::optional<ImRect> rect = find();
        if (!rect) {
            return std::nullopt;
        }
        // Scrolled into the middle of the panel.
        ImGui::SetScrollY(
            panel, panel->Scroll.y + rect->GetCenter().y - (panel->Pos.y + panel->Size.y * 0.5f));
        frame(app);
        rect = find();
        if (!rect || rect->Min.y < panel->Pos.y || rect->Max.y > panel->Pos.y + panel->Size.y) {
            return std::nullopt;
        }
        return rect->GetCenter();
    }

  private:
    ImGuiContext* gui_;
    motestudio::FrameTaking taking_;
    motestudio::QueuedMouse mouse_;
    motestudio::DoubleClickTime double_click_;
    Clock::time_point last_ = Clock::now();
};

void BM_ClickLatency(benchmark::State& state) {
    const std::int64_t live = state.range(0);
    const bool cadence = state.range(1) != 0;
    const bool parts = state.range(1) == 2;
    {
        Window window;
        EditorApp app(context().device.get(), context().queue.get(),
                      WGPUTextureFormat_RGBA8UnormSrgb);
        app.editor().resolution = PreviewResolution::Full;
        play_steady(app, large_additive(live), live);
        if (!cadence) {
            app.seam().preview.cadence.most_every = 1;
        }
        app.seam().preview.parts.whole = !parts;
        const std::optional<ImVec2> at = window.checkbox(app, "show_axes");
        if (!at) {
            state.SkipWithError("the Show axes checkbox was not found");
            return;
        }
        // The pointer rests on the checkbox from here on, as a user's about to click.
        window.queue.push_back(
            {.kind = motestudio::InputEvent::Kind::pointer, .x = at->x, .y = at->y});
        // The loop settles into its pace.
        for (int i = 0; i < 4; ++i) {
            window.frame(app);
        }

        std::minstd_rand random(11);
        std::uniform_real_distribution<double> offset(0.0, 1.0);
        double worst = 0.0;
        double frames = 0.0;
        double frame_seconds = 0.0;
        // The frames that drew the preview, and the others.
        double drawn = 0.0, sim = 0.0, prepare = 0.0, build = 0.0, gpu_wait = 0.0;
        double ui_frames = 0.0, ui_seconds = 0.0;
        double images = 0.0;  // completed preview images
        const Clock::time_point loop_start = Clock::now();
        for (auto _ : state) {
            // The click comes at some moment within the next second of frames.
            const Clock::time_point arrival =
                Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(offset(random)));
            bool queued = false;
            const bool before = app.editor().show_axes;
            while (app.editor().show_axes == before) {
                if (!queued && Clock::now() >= arrival) {
                    using motestudio::InputEvent;
                    window.queue.push_back(
                        {.kind = InputEvent::Kind::mouse_button, .key = 0, .down = true});
                    window.queue.push_back(
                        {.kind = InputEvent::Kind::mouse_button, .key = 0, .down = false});
                    queued = true;
                }
                const Clock::time_point start = Clock::now();
                window.frame(app);
                const double took = seconds(Clock::now() - start);
                frame_seconds += took;
                frames += 1.0;
                const PreviewState& preview = app.seam().preview;
                if (preview.cadence.last_drew) {
                    images += preview.drawing ? 0.0 : 1.0;
                    drawn += 1.0;
                    sim += preview.sample.simulation;
                    prepare += preview.sample.render;
                    build += window.build_seconds;
                    gpu_wait += window.wait_seconds;
                } else {
                    ui_frames += 1.0;
                    ui_seconds += took;
                }
            }
            const double latency = seconds(Clock::now() - arrival);
            worst = std::max(worst, latency);
            state.SetIterationTime(latency);
        }
        state.counters["every"] = app.seam().preview.cadence.every;
        state.counters["frame_ms"] = frame_seconds / std::max(frames, 1.0) * 1e3;
        state.counters["worst_ms"] = worst * 1e3;
        const double per_drawn = 1e3 / std::max(drawn, 1.0);
        state.counters["sim_ms"] = sim * per_drawn;
        state.counters["prepare_ms"] = prepare * per_drawn;
        state.counters["build_ms"] = build * per_drawn;
        state.counters["gpu_ms"] = gpu_wait * per_drawn;
        state.counters["ui_ms"] = ui_seconds / std::max(ui_frames, 1.0) * 1e3;
        state.counters["image_ms"] =
            seconds(Clock::now() - loop_start) / std::max(images, 1.0) * 1e3;
        state.counters["live"] = static_cast<double>(app.seam().preview.system.live_particles());
    }
    gpu::process_events(context().instance.get());
    if (!context().errors->empty()) {
        state.SkipWithError(context().errors->describe().c_str());
    }
}
BENCHMARK(BM_ClickLatency)
    ->ArgsProduct({{10'000, 100'000}, {0, 1, 2}})
    ->ArgNames({"live", "cadence"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brinmote_editor
