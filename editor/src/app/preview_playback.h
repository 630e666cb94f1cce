#pragma once
// The preview's playback and camera steps of a frame: what the playback record asks for, the
// simulation step that follows from it, the camera's zoom, pan and framing, and the figures the
// readout shows.

#include <cstdint>

#include "editor/src/app/editor.h"
#include "editor/src/app/live_figures.h"
#include "editor/src/app/preview_math.h"
#include "src/effect/particle_system.h"
#include "src/effect/particle_threads.h"

namespace brinmote_editor {

// One frame of playback, taken from the playback record (its step request is used up).
struct PlaybackFrame {
    float dt = 0.0f;       // simulation step
    bool advance = false;  // the simulation runs this frame: playing, or one step while paused
    bool restart = false;  // start again from time 0 instead of advancing
};

PlaybackFrame take_playback(Playback& playback, float frame_time);

// Advances the simulation by `play` (or restarts it) with the emitter at `position`. A finished
// non-looping effect starts again at once while playing; stepped to its end while paused, it
// waits, marked ended.
// `emitter` is the preview emitter's id, renewed when it starts again.
void play_frame(brinmote::ParticleSystem& system, brinmote::ParticleThreads& threads,
                std::uint64_t& emitter, Playback& playback, const PlaybackFrame& play,
                Vector position);

// The readout's record of this frame's step, without its costs.
FrameSample frame_sample(const Playback& playback, const PlaybackFrame& play, float frame_time);

// Orbit, wheel zoom, pan and F framing from this frame's input; the mouse-follow camera stays
// fixed. Framing fits the particles of the last frame, or the emitter's shape at
// `emitter_position` when there are none.
void move_camera(const brinmote::ParticleSystem& system, Editor& editor, const PreviewInput& input,
                 Vector emitter_position);

// What the readout shows of the preview now, rendering at `resolution_scale`.
PreviewFigures preview_figures(const brinmote::ParticleSystem& system,
                               const FigureAverager& figures, const Editor& editor,
                               float resolution_scale);

}  // namespace brinmote_editor
