#pragma once
// Framing by what the camera sees: the particles' extents projected through the orbit camera at
// fixed angles, gathered over any number of frames, and the target and distance at which they
// fill the view but for a thin margin. Exact for camera-facing sprites under the perspective,
// where a box around them would leave its corners' room empty.

#include <limits>
#include <optional>
#include <span>

#include "editor/src/scene/orbit_camera.h"
#include "math/simple_vectors.h"
#include "src/effect/particle_system.h"

namespace brinmote_editor {

// The part of the view the extents fill on their tighter axis: a margin of 2.5 % of the view's
// size on either side.
inline constexpr float k_projected_fill = 0.95f;

// What the fitting needs of every sprite seen: along the camera's right and up axes, its
// reach past the view's edges were the eye at depth 0, and its depths.
struct ProjectedExtents {
    simple_vectors::Vector right;
    simple_vectors::Vector up;
    simple_vectors::Vector back;  // towards the eye
    float tan_horizontal = 1.0f;  // of the half angles, times the fill
    float tan_vertical = 1.0f;
    float right_high = -std::numeric_limits<float>::infinity();
    float right_low = std::numeric_limits<float>::infinity();
    float up_high = -std::numeric_limits<float>::infinity();
    float up_low = std::numeric_limits<float>::infinity();
    float depth_high = -std::numeric_limits<float>::infinity();
    float depth_low = std::numeric_limits<float>::infinity();

    bool empty() const { return !(depth_low <= depth_high); }
};

// Nothing seen yet by the orbit camera at `yaw` and `pitch` in a view of `aspect` (width over
// height).
ProjectedExtents projected_extents(float yaw, float pitch, float aspect,
                                   float fill = k_projected_fill);

// Adds a square sprite of edge `size` turned by `rotation`, facing the camera at `position`.
void include_sprite(ProjectedExtents& extents, simple_vectors::Vector position, float size,
                    float rotation);
// Adds every particle drawn.
void include_draws(ProjectedExtents& extents, std::span<const brinmote::EffectDraw> draws);
// Adds the corners of a box.
void include_box(ProjectedExtents& extents, const Bounds& box);

// The target and distance at which the camera sees everything added, centred, the tighter axis
// filled to the fill; the distance at least `min_distance` and everything in front of the near
// plane. None when nothing was added or the numbers are not finite.
std::optional<Framing> fit_projected(const ProjectedExtents& extents);

}  // namespace brinmote_editor
