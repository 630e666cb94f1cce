#pragma once
// The preview, shaped like a GUI backend: created once with the device, fed each frame the
// input read from the GUI and the editor's settings, and read for its figures and its image.
// It owns the simulation that plays the effect from one emitter, the particle renderer and the
// overlays, the offscreen target, the camera's and the emitter's motion and the playback's
// stepping; it draws no widgets (ui/preview_view.cpp does).

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document_state/wake.h"
#include "editor/src/app/editor.h"
#include "editor/src/app/live_figures.h"
#include "editor/src/app/preview_math.h"
#include "editor/src/app/preview_state.h"
#include "editor/src/textures/image_texture.h"
#include "gui/paint_callback.h"
#include "image/image_error.h"
#include "src/effect/curve.h"
#include "src/effect/layered_effect.h"
#include "src/effect/particle_effect.h"

namespace brinmote_editor {

// A file another layer's texture names that has just become unusable.
struct TextureProblem {
    std::string name;
    image_files::ImageError error;
};

// What following the layers' image files changed.
struct LayerTextureUpdate {
    TextureUpdate selected = TextureUpdate::unchanged;  // the selected layer's file
    std::vector<TextureProblem> failed;                 // the other layers' files
};

class Preview {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Sets up the renderers for targets of `format` (the surface's) with the "grid" sheet, and
    // the particle budget for the device.
    Preview(WGPUDevice device, WGPUQueue queue, WGPUTextureFormat format);

    // Plays a copy of `effect` (its layers as played: muted ones disabled), each layer capped at
    // the particle budget, from the next step on; running emitters follow their layers. What the
    // status line is to say when the cap starts to apply.
    std::optional<std::string> play(const brinmote::LayeredEffect& effect);

    // Starts the preview emitter at the origin, once the first effect is played.
    void start();

    // Feeds the frame that ended, which started at `frame_start`, to the Auto resolution:
    // `frame_time` as measured, and the part of it since the preview pass was submitted. A fixed
    // setting leaves Auto at its start, so choosing Auto starts from full resolution.
    void judge_resolution(const Editor& editor, float frame_time,
                          std::chrono::steady_clock::time_point frame_start);

    // One frame: `advance` and `render`, with their costs recorded for the figures.
    void frame(Editor& editor, const PreviewInput& input);

    // Orbit, zoom, pan and framing, the playback requests, emitter motion, wind, the simulation
    // step (with the respawn of a finished emitter unless paused), the cameras and overlays'
    // state, and the particle renderer's preparation. Reads the editor's view settings and
    // writes back the camera and the playback state; records the step and its cost.
    void advance(Editor& editor, const PreviewInput& input);

    // Makes sure the offscreen target has `size` at the preview's scale, then renders backdrop,
    // grid, particles, outline and axes into it and submits the pass; skipped when the image
    // still shows what `advance` asked for.
    void render(const Editor& editor, PixelSize size);

    // After memory ran out in the simulation or the renderer's preparation: lowers the particle
    // budget below the particles alive, drops those over it and the draw lists, plays the
    // effect again under the new cap and says so on the status line.
    void shed_particles(Editor& editor);

    // What the readout shows of the preview now.
    PreviewFigures figures(const Editor& editor) const;

    // The scale the preview renders at now: 1, 0.5, 0.25 or 0.125, and with Auto also 0.0625 or
    // 0.03125 (what a readout shows).
    float scale(const Editor& editor) const;

    // Draws the offscreen image inside the GUI pass; none before the first pass.
    std::shared_ptr<motestudio::PaintCallback> image() const;

    // Follows the image files the layers' textures name (see `follow_texture`): `selected`, the
    // selected layer's, and `others`, those of the other layers (built-in names need no file).
    // Each name is followed once; a file no layer names any more is dropped. The selected
    // layer's file as followed is `texture_file`.
    LayerTextureUpdate follow_textures(const std::string& selected,
                                       const std::vector<std::string>& others,
                                       const std::optional<std::filesystem::path>& effect_file);
    const ImageTexture& texture_file() const;

    // Up to `count` live particles' sizes against their ages, for the size graph.
    void sample_live_sizes(std::size_t count, std::vector<brinmote::CurveKey>& points) const;

    std::chrono::steady_clock::time_point now() const;
    void set_clock(Clock clock);

    // Whether the next frame changes the preview without any input: it plays, a step or a
    // restart is asked for, a pass was drawn in this frame (the next one judges its cost), or a
    // decoded image waits to be taken up. An image still being decoded needs no frames: its
    // thread wakes the loop.
    bool wants_frames(const Editor& editor) const;

    // When a file that broke under its drawn image runs out of grace and the image goes; none
    // while no file is broken.
    std::optional<std::chrono::steady_clock::time_point> next_timed_frame() const;

    // Has the threads that watch and decode the textures' image files call `wake` when their
    // work waits for a frame.
    void wake_with(document_state::Wake wake);

    // For tests: the whole state, to set up and inspect what no other call shows.
    PreviewState& state_for_tests();
    const PreviewState& state_for_tests() const;

  private:
    PreviewState state_;
};

}  // namespace brinmote_editor
