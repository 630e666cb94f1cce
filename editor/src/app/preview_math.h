#pragma once
// The arithmetic of the preview: target size, orbit, time step, emitter paths and mouse-follow,
// camera and axes matrices, wind. Pure functions, so all of it runs without a window or GPU.

#include <array>
#include <cstdint>
#include <optional>

#include "editor/src/app/editor.h"
#include "editor/src/scene/preview_scene.h"
#include "math/matrix4.h"
#include "math/simple_vectors.h"

namespace brinmote_editor {

using simple_vectors::Vector;

inline constexpr float pitch_limit = 1.4f;  // radians either side of the horizon
inline constexpr float orbit_rate = 0.01f;  // radians per point dragged
inline constexpr float path_radius = 1.5f;  // world units
// 5 * tan(22.5 degrees): half the height the fixed mouse-follow camera sees of the plane z = 0.
inline constexpr float follow_half_height = 2.0710678f;

// What the preview reads from the GUI in one frame.
struct PreviewInput {
    PixelSize size;                             // of the preview, physical pixels
    float points_high = 1.0f;                   // the preview's height in points
    std::optional<std::array<float, 2>> drag;   // primary-button drag this frame, points
    std::optional<std::array<float, 2>> pan;    // middle or Shift+primary drag, points
    float wheel = 0.0f;                         // wheel notches over the preview
    std::optional<std::array<float, 2>> hover;  // cursor, physical pixels from the top-left
    float frame_time = 0.0f;                    // seconds since the previous frame
    // The user presses, types or holds a control outside the preview: a slow preview waits.
    bool busy = false;
};

// The pixel size of a region of `width` x `height` points: each side rounded, at least 1 and
// saturated to the u32 range.
PixelSize pixel_size(float width, float height, float pixels_per_point);

// The camera angles after a primary-button drag of (`dx`, `dy`) points: yaw turns freely, pitch
// stops at +-1.4 rad.
struct OrbitAngles {
    float yaw = 0.0f;
    float pitch = 0.0f;
};
OrbitAngles orbit(float yaw, float pitch, float dx, float dy);

// The simulation step for a frame time: at most 0.1 s.
float capped_step(float frame_time);

// Radians per second of the motion paths: twice the speed factor, never negative.
float path_rate(float path_speed);

// Where the emitter is and how fast it moves.
struct EmitterPose {
    Vector position;
    Vector velocity;
};

// A point on the circle, line or figure-eight path at `phase`, moving at `rate` rad/s. `Static`
// and `MouseFollow` give the origin at rest.
EmitterPose path_pose(PreviewMotion motion, float phase, float rate);

// The point of the plane z = 0 under a cursor at `hover` (physical pixels from the top-left of
// a `width` x `height` pixel preview), seen by the fixed mouse-follow camera.
Vector follow_target(std::array<float, 2> hover, float width, float height);

// How far the followed position moves towards its target in a step of `dt`: dt over the delay
// (at least 0.01 s), at most 1.
float follow_blend(float dt, float follow_delay);

// One smoothing step from `from` towards `target`; the velocity is the distance moved over dt
// (zero for a step of 0.00001 s or less).
EmitterPose follow_step(Vector from, Vector target, float blend, float dt);

// The motion state the preview keeps between frames.
struct MotionState {
    float phase = 0.0f;      // shared by the paths, never wrapped
    Vector follow_position;  // smoothed mouse-follow position
};

// One frame of emitter motion: advances `state` by `dt` and gives the emitter's pose. `hover` is
// the cursor in physical pixels of the `size` preview, when it is over the preview.
EmitterPose advance_motion(MotionState& state, const Editor& editor, float dt,
                           std::optional<std::array<float, 2>> hover, PixelSize size);

// The camera's eye: fixed at (0, 0.5, 5) for mouse-follow, else on the orbit sphere of radius
// `distance` around `target` at the given angles.
Vector camera_eye(PreviewMotion motion, float yaw, float pitch, float distance = camera_distance,
                  Vector target = camera_target);

// The point the camera looks at: (0, 0.5, 0) for mouse-follow, else the orbit's target.
Vector camera_look_at(PreviewMotion motion, Vector target);

// The direction the axes gizmo is seen from: the eye relative to the look-at point, at the
// default distance whatever the zoom, so the gizmo never leaves its fixed projection.
Vector axes_offset(PreviewMotion motion, float yaw, float pitch);

// The gizmo's fixed orthographic projection: half extent 1.4, near 0.1, far 10, depth 0 to 1.
matrix4::Matrix4 axes_projection();

// Projection times view of the gizmo camera, seen from 0.8 x `offset` towards the origin.
matrix4::Matrix4 axes_view_projection(Vector offset);

// How strong the wind is, 0 without wind: 0.05 per unit of wind, at most 0.18.
float wind_strength(Vector wind);

// The wind as the view shows it: its parts along the screen's right and up for a camera at
// `eye` looking at `look_at` with +Y up. A wind towards or away from the eye has none.
std::array<float, 2> wind_on_screen(Vector wind, Vector eye, Vector look_at);

// Opacity of the wind indicator's streaks for a wind that moves `on_screen` (units per second
// along right and up): 0.2 per unit, at most 0.7.
float wind_indicator_opacity(std::array<float, 2> on_screen);

// The streaks' drift after a step of `dt` in a wind that moves `on_screen`: half a noise cell
// per unit, with the wind.
std::array<float, 2> advance_wind_offset(std::array<float, 2> offset,
                                         std::array<float, 2> on_screen, float dt);

}  // namespace brinmote_editor
