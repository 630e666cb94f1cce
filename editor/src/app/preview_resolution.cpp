/*
 * Decides what fraction of its pixel size the preview renders at. A fixed setting maps straight to
 * a scale, while Auto goes through a level that next_auto_resolution moves by at most one step a
 * call. That function keeps nothing itself, so the caller must store the returned state and pass
 * it back with the next frame. Its checks run in a fixed order: lift an old limit, judge the last
 * coarser step, go coarser, then go finer.
 */
#include "editor/src/app/preview_resolution.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace brinmote_editor {

std::string_view resolution_key(PreviewResolution resolution) {
    switch (resolution) {
        case PreviewResolution::Full:
            return "resolution_full";
        case PreviewResolution::Half:
            return "resolution_half";
        case PreviewResolution::Quarter:
            return "resolution_quarter";
        case PreviewResolution::Eighth:
            return "resolution_eighth";
        case PreviewResolution::Auto:
            return "resolution_auto";
    }
    // Reached only by a value outside the enumerators.
    return "resolution_full";
}

namespace {

// A fresh window at `level`, keeping what Auto learnt about coarser levels.
AutoResolution at_level(const AutoResolution& state, int level, float hold, bool trying_finer) {
    // The fields not named here take their defaults, which empties the window's sums and leaves no
    // coarser step to judge.
    return AutoResolution{.level = level,
                          .hold = hold,
                          .trying_finer = trying_finer,
                          .coarsest_useful = state.coarsest_useful,
                          .limit_set_at = state.limit_set_at};
}

}  // namespace

AutoResolution next_auto_resolution(AutoResolution state, float frame_seconds, float pass_seconds) {
    // A clock that stood still or ran backwards tells nothing.
    if (!(frame_seconds > 0.0f) || !std::isfinite(frame_seconds)) {
        return state;
    }
    state.window_seconds += frame_seconds;
    state.window_pass_seconds += std::clamp(pass_seconds, 0.0f, frame_seconds);
    state.window_frames += 1;
    const float window = state.coarser_from > 0.0f ? k_verdict_window : k_judge_window;
    // With frames of 0.1 s the ordinary window of 0.25 s is full at the third; a single frame of
    // 0.4 s still waits for a second.
    if (state.window_frames < 2 || state.window_seconds < window) {
        return state;
    }

    const float mean = state.window_seconds / static_cast<float>(state.window_frames);
    // Done before the coarser test, so a grown load can step down in this same call. A limit set
    // at 0.04 s lifts once the mean passes 0.06 s.
    if (state.coarsest_useful < k_coarsest_level && mean > k_load_growth * state.limit_set_at) {
        state.coarsest_useful = k_coarsest_level;
    }
    // The exchange clears the mark, so a step is judged once. If 0.05 s came before it, a mean of
    // 0.045 s misses the 0.04 s needed and the step is undone. The level is at least 1 here, as
    // only a step to a coarser level sets the mark.
    if (const float before = std::exchange(state.coarser_from, 0.0f); before > 0.0f) {
        if (mean > (1.0f - k_worthwhile_cut) * before) {
            AutoResolution back = at_level(state, state.level - 1, state.hold, false);
            back.coarsest_useful = back.level;
            back.limit_set_at = before;
            return back;
        }
    }
    const bool pass_matters = state.window_pass_seconds >= k_pass_share * state.window_seconds;
    if (mean > k_frame_budget && pass_matters && state.level < state.coarsest_useful) {
        // A finer level that did not hold is tried again only after a longer wait; a load that
        // grew starts the waits afresh.
        const float hold =
            state.trying_finer ? std::min(state.hold * 2.0f, k_max_hold) : k_base_hold;
        AutoResolution coarser = at_level(state, state.level + 1, hold, false);
        // Set after at_level, which clears it; the next window is measured against this mean.
        coarser.coarser_from = mean;
        return coarser;
    }
    // The window is kept, not restarted, so each further frame is judged on the mean since the
    // level began or last held.
    if (state.window_seconds < state.hold) {
        return state;
    }
    // The threshold is 0.6 / 30 = 0.02 s a frame.
    if (mean < k_room_share * k_frame_budget && state.level > 0) {
        return at_level(state, state.level - 1, state.hold, true);
    }
    // The window held at this level.
    return at_level(state, state.level, state.hold, false);
}

float level_scale(int level) {
    return std::ldexp(1.0f, -std::clamp(level, 0, k_coarsest_level));
}

float resolution_scale(PreviewResolution resolution, const AutoResolution& auto_state) {
    switch (resolution) {
        case PreviewResolution::Full:
            return 1.0f;
        case PreviewResolution::Half:
            return 0.5f;
        case PreviewResolution::Quarter:
            return 0.25f;
        case PreviewResolution::Eighth:
            return 0.125f;
        case PreviewResolution::Auto:
            return level_scale(auto_state.level);
    }
    return 1.0f;
}

// Halves round away from zero: 5 pixels at 0.5 become 3. A side that rounds to 0, such as 3 pixels
// at 0.03125, is raised to 1.
PixelSize scaled_size(PixelSize size, float scale) {
    const auto side = [scale](std::uint32_t pixels) {
        const double scaled = std::round(static_cast<double>(pixels) * scale);
        return static_cast<std::uint32_t>(std::max(scaled, 1.0));
    };
    return {side(size.width), side(size.height)};
}

}  // namespace brinmote_editor
