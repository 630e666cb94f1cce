#pragma once
// The preview's render scale: fixed fractions of the preview's pixel size, or Auto, which lowers
// the scale while frames are slow and raises it again when they have room. The controller is a
// pure function of the frame times it is fed, so its steps are tested without a clock.

#include <array>
#include <cstdint>
#include <string_view>

#include "editor/src/scene/preview_scene.h"

namespace brinmote_editor {

// The order is the order of the resolution combo box.
enum class PreviewResolution : std::uint8_t { Full, Half, Quarter, Eighth, Auto };

inline constexpr std::array<PreviewResolution, 5> preview_resolutions = {
    PreviewResolution::Full, PreviewResolution::Half, PreviewResolution::Quarter,
    PreviewResolution::Eighth, PreviewResolution::Auto};

// The text key of a resolution's label ("resolution_full" ...).
std::string_view resolution_key(PreviewResolution resolution);

// Auto aims at 30 frames per second.
inline constexpr float k_frame_budget = 1.0f / 30.0f;  // seconds
// A finer level is tried only when frames take less than this share of the budget: a level up
// costs up to four times the fill, and the gap keeps the two decisions from taking turns.
inline constexpr float k_room_share = 0.6f;
// Lowering the scale only helps when the preview's pass is a real part of the frame; when the
// simulation or the controls take the time, the scale stays.
inline constexpr float k_pass_share = 0.25f;
// Frames are judged over windows at least this long (and of two frames at least), so that one
// late frame does not change the scale.
inline constexpr float k_judge_window = 0.25f;  // seconds
// How long a level must hold before a finer one is tried; doubled, up to the maximum, each
// time a finer level proves too slow, so a load just over the budget does not flicker.
inline constexpr float k_base_hold = 1.0f;  // seconds
inline constexpr float k_max_hold = 16.0f;  // seconds
// A step to a coarser level must cut the frame time by at least this share; one that does not
// is undone, and Auto stays at the finer level: the fill the scale saves no longer sets the
// frame time there (the controls, the simulation or the vertex stage do), and a coarser image
// would only look worse.
inline constexpr float k_worthwhile_cut = 0.2f;
// That verdict is taken over a longer window than the other decisions: frame times vary by a
// tenth from window to window, and a step that saves little must not pass by chance.
inline constexpr float k_verdict_window = 0.5f;  // seconds
// That limit lifts once frames take this many times as long as when it was set: the load grew.
inline constexpr float k_load_growth = 1.5f;
// Auto goes past the combo's coarsest entry, an eighth: with tens of thousands of large
// additive particles a software GPU still spends most of a frame on fill at an eighth.
inline constexpr int k_coarsest_level = 5;  // a thirty-second

// Auto's state between frames.
struct AutoResolution {
    int level = 0;  // 0: full, 1: half, 2: quarter, 3: an eighth, 4 and 5: a 16th and a 32nd
    float window_seconds = 0.0f;
    float window_pass_seconds = 0.0f;
    int window_frames = 0;
    float hold = k_base_hold;
    bool trying_finer = false;  // the last step went finer and has not held a window yet
    // The mean frame before the last step to a coarser level, until the step is judged; 0 when
    // there is none to judge.
    float coarser_from = 0.0f;
    // The coarsest level worth going to, and the mean frame when a step past it did not pay.
    int coarsest_useful = k_coarsest_level;
    float limit_set_at = 0.0f;

    friend bool operator==(const AutoResolution&, const AutoResolution&) = default;
};

// One frame fed to Auto: `frame_seconds` from the start of one frame to the next,
// `pass_seconds` the part of it from the preview pass's submission to the next frame's start.
AutoResolution next_auto_resolution(AutoResolution state, float frame_seconds, float pass_seconds);

// 1, 0.5, 0.25, 0.125, 0.0625 or 0.03125.
float level_scale(int level);

// The scale a setting renders at; Auto's is its current level's.
float resolution_scale(PreviewResolution resolution, const AutoResolution& auto_state);

// The target for a preview of `size` at `scale`: each side rounded, at least 1 pixel.
PixelSize scaled_size(PixelSize size, float scale);

}  // namespace brinmote_editor
