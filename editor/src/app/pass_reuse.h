#pragma once
// Whether the preview needs a new pass: a paused preview that would draw what its last pass drew
// keeps that pass's image, so that the controls answer at the GUI's own speed however heavy the
// effect is to draw.

#include <array>
#include <optional>

#include "editor/src/scene/preview_scene.h"
#include "math/matrix4.h"
#include "math/simple_vectors.h"
#include "src/effect/layered_effect.h"

namespace brinmote_editor {

// Everything besides the particles themselves that decides what a preview pass draws.
struct PassView {
    PixelSize target;    // the offscreen target, after the resolution's scale
    float scale = 1.0f;  // the overlays' line widths follow it
    matrix4::Matrix4 view_projection;
    std::array<float, 3> background = {0.0f, 0.0f, 0.0f};
    std::array<float, 3> wind = {0.0f, 0.0f, 0.0f};
    std::array<float, 2> wind_offset = {0.0f, 0.0f};
    simple_vectors::Vector emitter;  // where the outline is drawn
    bool grid = false;
    bool outline = false;
    bool axes = false;
    // The effect as played (the particles' look) and the selected layer (the outline's shape).
    brinmote::LayeredEffect effect;
    std::size_t layer = 0;

    friend bool operator==(const PassView&, const PassView&) = default;
};

// True unless a pass showing `last` exists, the particles stayed where they were, and `now`
// shows the same. A value that is not equal to itself (NaN) always asks for a new pass.
bool needs_new_pass(const std::optional<PassView>& last, const PassView& now, bool particles_moved);

}  // namespace brinmote_editor
