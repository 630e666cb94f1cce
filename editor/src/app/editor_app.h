#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/src/app/blit.h"
#include "editor/src/app/editor.h"
#include "editor/src/app/live_figures.h"
#include "editor/src/app/live_sizes.h"
#include "editor/src/app/pass_reuse.h"
#include "editor/src/app/preview_budget.h"
#include "editor/src/app/preview_math.h"
#include "editor/src/app/preview_resolution.h"
#include "editor/src/app/recovery_session.h"
#include "editor/src/axes/axis_renderer.h"
#include "editor/src/ground_grid/ground_grid_renderer.h"
#include "editor/src/shape_outline/shape_outline_renderer.h"
#include "editor/src/textures/image_texture.h"
#include "editor/src/wind/wind_renderer.h"
#include "gpu/handles.h"
#include "src/effect/particle_system.h"
#include "src/effect/particle_threads.h"
#include "src/render/particle_renderer.h"

namespace brinmote_editor {

// The editor as one object: the edited document with its preview settings, the simulation that
// plays the effect from one emitter, the preview's renderers and its render target. The shell
// creates it once and calls `frame` once per frame inside the GUI pass.
struct EditorApp {
    // Sets up the renderers for targets of `format` (the surface's), registers the "grid" sheet
    // and the default effect, and starts the preview emitter at the origin.
    EditorApp(WGPUDevice device, WGPUQueue queue, WGPUTextureFormat format);

    // Opens a file chosen outside the user interface (the command line). The path field shows
    // `path` whatever the outcome; a failure is reported on the status line and keeps the
    // current document. The opened file starts a fresh undo history; unsaved changes an earlier
    // run left for the file (also for a missing file) are restored over it in the next frame.
    void open(const std::filesystem::path& path);

    // The window is closing: unsaved changes are kept as a recovery copy, written before this
    // returns. The error says which copy could not be written and why.
    std::expected<void, std::string> close();

    // One frame of the editor, laid out in the current ImGui window (the root region): follows
    // changes of the file on disk, builds the controls (with the keyboard shortcuts and the
    // undo history), keeps the simulation's effect current, then steps the simulation, renders
    // the preview in the space left free, submits its GPU work and queues its blit.
    void frame();

    // Registers a copy of the document's effect, capped at the particle budget, as the
    // previewed effect; says so on the status line when the cap starts to apply.
    void register_effect();

    Editor editor;
    brinmote::ParticleRenderer renderer;
    brinmote::ParticleSystem system;
    std::optional<Offscreen> offscreen;
    // Where frame times are read from; tests set the time by hand.
    std::function<std::chrono::steady_clock::time_point()> clock = [] {
        return std::chrono::steady_clock::now();
    };
    std::chrono::steady_clock::time_point last_frame;
    gpu::Device device;
    gpu::Queue queue;
    AxisRenderer axes;
    WindRenderer wind_renderer;
    GroundGridRenderer grid;
    ShapeOutlineRenderer outline;
    Blit blit;
    std::array<float, 2> wind_offset = {0.0f, 0.0f};
    std::uint64_t emitter = 0;
    WGPUTextureFormat format;
    float phase = 0.0f;
    Vector follow_position;
    // The machine's threads, sharing the preview's per-particle work; parked between frames.
    brinmote::ParticleThreads threads;
    // The live particles the preview allows: the device's limit, lowered when memory runs out.
    PreviewBudget budget;
    // Recovery copies of unsaved changes, written off the frame.
    RecoverySession recovery;
    // The image file the effect's texture names, followed on disk, and what the status line was
    // last told about it (cleared once the file loads, if the line still says it).
    ImageTexture image_texture;
    std::string texture_status;
    // The Auto resolution's state, and when the last preview pass was submitted (by `clock`).
    AutoResolution auto_resolution;
    std::optional<std::chrono::steady_clock::time_point> preview_submitted;
    // What the offscreen image shows (empty: nothing to rely on), and what the next pass is to
    // show (empty: the image still shows it, so the pass is skipped).
    std::optional<PassView> shown_pass;
    std::optional<PassView> next_pass;
    // What finding the live particles for the size graph costs; too much turns them off.
    LiveSizesCost live_sizes_cost;
    // The last preview frame's step and costs, and their averages for the readout.
    FrameSample sample;
    FigureAverager figures;
};

// Seconds from `earlier` to `now`, as the frame time.
float seconds_between(std::chrono::steady_clock::time_point earlier,
                      std::chrono::steady_clock::time_point now);

}  // namespace brinmote_editor
