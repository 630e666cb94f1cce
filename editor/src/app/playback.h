#pragma once
// How the preview plays: paused or running, the time scale, and the one-shot requests of the
// playback keys and buttons (step, restart), which the preview takes in its next frame.

namespace brinmote_editor {

inline constexpr float step_seconds = 1.0f / 60.0f;  // one frame forward while paused
inline constexpr float min_time_scale = 0.1f;
inline constexpr float max_time_scale = 4.0f;

struct Playback {
    bool paused = false;
    float time_scale = 1.0f;  // simulated seconds per real second, within [0.1, 4]
    bool step = false;        // asked: one frame forward (only while paused)
    bool restart = false;     // asked: clear the particles and start the emitter at time 0
    // A non-looping effect finished while paused; it waits for a restart or for play, instead of
    // replaying on its own.
    bool ended = false;
};

// The simulation step of a frame that took `frame_time` seconds: nothing while paused (one
// 1/60 s frame when a step was asked for), else the frame time times the time scale, capped
// like every preview step (`capped_step`).
float playback_step(const Playback& playback, float frame_time);

void toggle_pause(Playback& playback);

// Asks for one frame forward; nothing while running.
void request_step(Playback& playback);

}  // namespace brinmote_editor
