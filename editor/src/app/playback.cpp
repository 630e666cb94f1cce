#include "editor/src/app/playback.h"

#include <algorithm>

#include "editor/src/app/preview_math.h"

namespace brinmote_editor {

float playback_step(const Playback& playback, float frame_time) {
    if (playback.paused) {
        return playback.step ? step_seconds : 0.0f;
    }
    const float scale = std::clamp(playback.time_scale, min_time_scale, max_time_scale);
    // Written so that a NaN frame time gives no step rather than a NaN one.
    const float scaled = frame_time * scale;
    return scaled >= 0.0f ? capped_step(scaled) : 0.0f;
}

void toggle_pause(Playback& playback) {
    playback.paused = !playback.paused;
    playback.step = false;
}

void request_step(Playback& playback) {
    playback.step = playback.paused;
}

}  // namespace brinmote_editor
