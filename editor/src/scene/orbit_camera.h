#pragma once
// The orbit camera's moves besides turning, shared by the editor and `mote render`: zoom (the
// distance), pan (the point it orbits) and framing a box of the effect. Pure arithmetic.

#include <optional>
#include <span>

#include "editor/src/scene/preview_scene.h"
#include "math/simple_vectors.h"
#include "src/effect/particle_effect.h"
#include "src/effect/particle_system.h"

namespace brinmote_editor {

// The camera stays out of the near plane and well inside the far plane.
inline constexpr float min_distance = 0.5f;
inline constexpr float max_distance = 50.0f;
// One notch of the mouse wheel brings the camera this factor closer.
inline constexpr float zoom_per_notch = 0.85f;

// The distance after turning the wheel by `notches` (positive: towards the target), within
// [min_distance, max_distance].
float zoom(float distance, float notches);

// The orbit's target after dragging the view by (`dx`, `dy`) points in a preview `view_height`
// points high: the point under the pointer stays under it, as if the scene were held.
simple_vectors::Vector pan(simple_vectors::Vector target, float yaw, float pitch, float distance,
                           float dx, float dy, float view_height);

// An axis-aligned box in world units.
struct Bounds {
    simple_vectors::Vector min;
    simple_vectors::Vector max;

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

// `bounds` grown to hold a ball of `radius` around `point`; a new box when there was none.
void include(std::optional<Bounds>& bounds, simple_vectors::Vector point, float radius = 0.0f);

// The box of every particle drawn, each as the ball its turning sprite sweeps; none when there
// are no particles.
std::optional<Bounds> particle_bounds(std::span<const brinmote::EffectDraw> draws);

// The box of an emitter shape placed at `position`.
Bounds shape_bounds(const brinmote::EmitterShape& shape, simple_vectors::Vector position);

// Where the camera looks and how far it stands.
struct Framing {
    simple_vectors::Vector target;
    float distance = camera_distance;
};

// The target and distance at which the orbit camera at `yaw` and `pitch` sees all of `bounds`
// in a view of `aspect` (width over height), with a small margin: the box's centre, and the
// closest distance (within [min_distance, max_distance]) at which no corner leaves the view.
// Boxes are taken as at least half a unit across, so that a point does not fill the view.
Framing frame_bounds(const Bounds& bounds, float yaw, float pitch, float aspect);

}  // namespace brinmote_editor
