#pragma once
// How often a slow preview is drawn. When a preview frame (simulation and pass) takes longer
// than the budget, UI frames no longer wait for it: they show the last image, and the preview is
// drawn every Nth frame only, N chosen so that its cost spread over the frames stays within the
// budget. Frames in which the user presses, types or holds a control skip the preview too (up
// to a bound), so that a click is answered by frames of the UI's own speed. The simulation then
// catches up with the real time that passed, in steps of at most the usual cap. Pure arithmetic.

#include <cstdint>
#include <optional>

#include "editor/src/app/preview_math.h"

namespace brinmote_editor {

// What a preview frame may take before UI frames stop waiting for it, seconds.
inline constexpr float k_preview_budget = 0.05f;
// The slowest cadence: the preview is drawn at least every this many frames.
inline constexpr int k_most_frames_per_preview = 30;
// Input holds the preview back for at most this many cadences, so that a long drag of a control
// still shows its effect.
inline constexpr int k_input_hold_cadences = 4;
// The most steps one preview frame catches up with; past them the effect runs slower than real
// time, as after a stalled frame, and the readout says so.
inline constexpr int k_most_catch_up_steps = 16;
// A cadence is lowered once the preview costs less than this share of what the lower cadence
// allows: the gap keeps two cadences from taking turns.
inline constexpr float k_cadence_room = 0.8f;
// Weight of the newest measurement in the running costs.
inline constexpr float k_cost_weight = 0.5f;

struct PreviewCadence {
    int every = 1;           // the preview is drawn every `every`th frame
    int frames_since = 0;    // frames since the last preview frame
    float elapsed = 0.0f;    // real time since the last preview frame, each frame capped
    float real = 0.0f;       // the same, uncapped
    bool last_drew = false;  // the frame before this one drew the preview
    float own = 0.0f;        // running cost of the preview's own work (simulation and pass)
    // The same with the rest of its frame after the pass was submitted, where a software GPU
    // does the pass's work; and what the last preview frame measured of both so far.
    float own_and_after = 0.0f;
    float last_own = 0.0f;
    float last_after = 0.0f;
    float preview_frame = 0.0f;  // running length of frames that drew the preview, seconds
    float ui_frame = 0.0f;       // running length of frames that did not (0: none seen yet)
    // The slowest cadence allowed; 1 draws the preview in every frame, whole, as a baseline to
    // compare.
    int most_every = k_most_frames_per_preview;
    // The preview's image is being drawn over several frames: input holds the preview back as
    // at a slower cadence.
    bool spreading = false;

    friend bool operator==(const PreviewCadence&, const PreviewCadence&) = default;
};

// This frame's turn: whether it draws the preview, and if so the real time the simulation is to
// cover (the frames since the last preview frame, each capped at the longest step).
struct CadenceTurn {
    bool draw = true;
    float elapsed = 0.0f;
    float real = 0.0f;  // the same frames uncapped: what the effect was to advance
};

// Takes the frame that starts, `frame_time` after the one before; `input` when the user presses,
// types or holds a control in it.
CadenceTurn take_cadence_turn(PreviewCadence& cadence, float frame_time, bool input);

// After a frame that drew the preview: `own` seconds went into its simulation and pass.
void preview_drawn(PreviewCadence& cadence, float own);
// At the start of the frame after one that drew the preview: `after` seconds passed since its
// pass was submitted.
void preview_finished(PreviewCadence& cadence, float after);

// What a preview frame costs, as measured so far: its own work with the rest of its frame, or
// once frames without the preview were seen, what frames with it take longer, or its own work
// if that is more.
float preview_cost(const PreviewCadence& cadence);

// The simulation steps that cover `elapsed` seconds: as many equal steps as it takes for none to
// pass the longest step, up to the most a frame catches up with (each then the longest step).
struct CatchUp {
    int steps = 1;
    float each = 0.0f;  // seconds of real time per step

    friend bool operator==(const CatchUp&, const CatchUp&) = default;
};
CatchUp catch_up(float elapsed);

// The preview's input over frames that skipped it, as one frame's: the drags and wheel notches
// add up, the rest is `next`'s.
PreviewInput held_input(const std::optional<PreviewInput>& held, const PreviewInput& next);

}  // namespace brinmote_editor
