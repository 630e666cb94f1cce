#pragma once
// What the preview holds between frames: its simulation, its renderers and render target, the
// emitter's and the wind's motion, the playback's figures and what the last pass showed. Only
// the preview's own files and tests (through `Preview::state_for_tests`) read it.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "document_state/wake.h"
#include "editor/src/app/blit.h"
#include "editor/src/app/live_figures.h"
#include "editor/src/app/pass_parts.h"
#include "editor/src/app/pass_reuse.h"
#include "editor/src/app/preview_budget.h"
#include "editor/src/app/preview_cadence.h"
#include "editor/src/app/preview_math.h"
#include "editor/src/app/preview_resolution.h"
#include "editor/src/axes/axis_renderer.h"
#include "editor/src/ground_grid/ground_grid_renderer.h"
#include "editor/src/shape_outline/shape_outline_renderer.h"
#include "editor/src/textures/image_texture.h"
#include "editor/src/wind/wind_renderer.h"
#include "gpu/handles.h"
#include "src/effect/layered_effect.h"
#include "src/effect/particle_system.h"
#include "src/effect/particle_threads.h"
#include "src/render/particle_renderer.h"

namespace brinmote_editor {

struct PreviewState {
    PreviewState(WGPUDevice device, WGPUQueue queue, WGPUTextureFormat format);

    brinmote::ParticleRenderer renderer;
    brinmote::ParticleSystem system;
    // The effect played, before the budget caps it.
    brinmote::LayeredEffect played;
    std::optional<Offscreen> offscreen;
    // Where frame times are read from; tests set the time by hand.
    std::function<std::chrono::steady_clock::time_point()> clock = [] {
        return std::chrono::steady_clock::now();
    };
    gpu::Device device;
    gpu::Queue queue;
    AxisRenderer axes;
    WindRenderer wind_renderer;
    GroundGridRenderer grid;
    ShapeOutlineRenderer outline;
    std::vector<ShapeOutlineRenderer> other_outlines;  // one per other layer that plays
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
    // The image file the selected layer's texture names, followed on disk.
    ImageTexture image_texture;
    // The image files the other layers' textures name, by name: one per name that is not the
    // selected layer's, so that each name's image is registered and dropped by one follower.
    std::map<std::string, ImageTexture, std::less<>> layer_textures;
    // Given to every image file's follower: their threads wake a resting frame loop.
    document_state::Wake wake;
    // The Auto resolution's state, and when the last preview pass was submitted (by `clock`).
    AutoResolution auto_resolution;
    std::optional<std::chrono::steady_clock::time_point> preview_submitted;
    // What the offscreen image shows (empty: nothing to rely on), and what the next pass is to
    // show (empty: the image still shows it, so the pass is skipped).
    std::optional<PassView> shown_pass;
    std::optional<PassView> next_pass;
    // The pass being drawn; when in parts, into `back`, which trades places with `offscreen`
    // once it is complete; and what parts cost.
    std::optional<PassInProgress> drawing;
    std::optional<Offscreen> back;
    PassParts parts;
    // How often the preview is drawn, and the camera input of the frames that skipped it since.
    PreviewCadence cadence;
    std::optional<PreviewInput> held_input;
    // A frame skipped the preview while something waited for its pass; where the pointer was
    // over the preview when it was last drawn.
    bool turn_owed = false;
    std::optional<std::array<float, 2>> drawn_hover;
    // The last preview frame's step and costs, and their averages for the readout.
    FrameSample sample;
    FigureAverager figures;
};

}  // namespace brinmote_editor
