#include "editor/src/app/preview_cadence.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "editor/src/app/preview_math.h"

namespace brinmote_editor {
namespace {

float blended(float running, float measured) {
    return running <= 0.0f ? measured : running + (measured - running) * k_cost_weight;
}

// The cadence for a preview costing `cost` per drawing, from `every`, at most `most`.
int chosen_every(int every, float cost, int most) {
    const float wanted_real = std::ceil(cost / k_preview_budget);
    const int wanted = std::isfinite(wanted_real)
                           ? static_cast<int>(std::clamp(wanted_real, 1.0f, float(most)))
                           : every;
    if (wanted >= every) {
        return wanted;
    }
    // Lower only with room to spare at the lower cadence.
    const float allowed_below = float(every - 1) * k_preview_budget * k_cadence_room;
    return cost < allowed_below ? wanted : every;
}

std::optional<std::array<float, 2>> added(const std::optional<std::array<float, 2>>& a,
                                          const std::optional<std::array<float, 2>>& b) {
    if (!a || !b) {
        return a ? a : b;
    }
    return std::array<float, 2>{(*a)[0] + (*b)[0], (*a)[1] + (*b)[1]};
}

}  // namespace

PreviewInput held_input(const std::optional<PreviewInput>& held, const PreviewInput& next) {
    if (!held) {
        return next;
    }
    PreviewInput merged = next;
    merged.drag = added(held->drag, next.drag);
    merged.pan = added(held->pan, next.pan);
    merged.wheel = held->wheel + next.wheel;
    return merged;
}

float preview_cost(const PreviewCadence& cadence) {
    // Beside its own work, what frames with the preview take beyond frames without it: the GPU's
    // share, which a software GPU may spend after the preview's calls returned.
    if (cadence.ui_frame <= 0.0f) {
        return std::max(cadence.own, cadence.own_and_after);
    }
    return std::max(cadence.own, cadence.preview_frame - cadence.ui_frame);
}

void preview_drawn(PreviewCadence& cadence, float own) {
    cadence.last_own = std::isfinite(own) ? std::max(own, 0.0f) : 0.0f;
    cadence.last_after = 0.0f;
}

void preview_finished(PreviewCadence& cadence, float after) {
    cadence.last_after = std::isfinite(after) ? std::max(after, 0.0f) : 0.0f;
}

CadenceTurn take_cadence_turn(PreviewCadence& cadence, float frame_time, bool input) {
    const float measured = std::isfinite(frame_time) ? std::max(frame_time, 0.0f) : 0.0f;
    // A frame counts for at most the longest step, as when the preview is drawn in every frame:
    // a stall never makes a long jump.
    cadence.elapsed += capped_step(measured);
    cadence.real += measured;
    // The frame that ended tells the length of a frame with or without the preview.
    if (cadence.last_drew) {
        cadence.own = blended(cadence.own, cadence.last_own);
        cadence.own_and_after =
            blended(cadence.own_and_after, cadence.last_own + cadence.last_after);
        cadence.preview_frame = blended(cadence.preview_frame, measured);
        const int most = std::max(cadence.most_every, 1);
        cadence.every = chosen_every(std::min(cadence.every, most), preview_cost(cadence), most);
    } else if (cadence.frames_since > 0) {
        cadence.ui_frame = blended(cadence.ui_frame, measured);
    }
    cadence.frames_since += 1;

    const bool due = cadence.frames_since >= cadence.every;
    const bool held = (cadence.every > 1 || cadence.spreading) && input &&
                      cadence.frames_since < cadence.every * k_input_hold_cadences;
    if (!due || held) {
        cadence.last_drew = false;
        return {.draw = false};
    }
    const CadenceTurn turn{.draw = true, .elapsed = cadence.elapsed, .real = cadence.real};
    cadence.last_drew = true;
    cadence.frames_since = 0;
    cadence.elapsed = 0.0f;
    cadence.real = 0.0f;
    return turn;
}

CatchUp catch_up(float elapsed) {
    if (!(elapsed > max_step)) {
        return {.steps = 1, .each = elapsed};
    }
    const float steps = std::ceil(elapsed / max_step);
    if (!(steps <= float(k_most_catch_up_steps))) {
        return {.steps = k_most_catch_up_steps, .each = max_step};
    }
    return {.steps = static_cast<int>(steps), .each = elapsed / steps};
}

}  // namespace brinmote_editor
