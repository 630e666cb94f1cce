/*
 * Turns the preview's settings and input into target sizes, camera angles, emitter poses, gizmo
 * matrices and wind figures. advance_motion is the one function that keeps state: on a path it
 * advances the phase and hands it to path_pose, and in mouse-follow it chains follow_target,
 * follow_blend and follow_step and stores the new position. The rest compute their results from
 * their arguments alone. The screen wind from wind_on_screen is the form that the indicator's
 * opacity and drift take.
 */
#include "editor/src/app/preview_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "src/effect/fused_multiply_add.h"

namespace brinmote_editor {

namespace {

std::uint32_t pixel_count(float points, float pixels_per_point) {
    // Written so that NaN also becomes 1: the comparison fails and the bound is taken.
    const float rounded = std::round(points * pixels_per_point);
    const float pixels = rounded >= 1.0f ? rounded : 1.0f;
    // The bound is 2^32, the first float past the range; converting it or anything larger to 32
    // bits would be undefined, so such sizes saturate.
    if (!(pixels < 4294967296.0f)) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(pixels);
}

}  // namespace

PixelSize pixel_size(float width, float height, float pixels_per_point) {
    return {pixel_count(width, pixels_per_point), pixel_count(height, pixels_per_point)};
}

OrbitAngles orbit(float yaw, float pitch, float dx, float dy) {
    // A drag of 100 points turns 1 radian. The pitch limit stays below a quarter turn (about
    // 1.57).
    return {yaw - dx * orbit_rate, std::clamp(pitch + dy * orbit_rate, -pitch_limit, pitch_limit)};
}

float capped_step(float frame_time) {
    return std::min(frame_time, max_step);
}

float path_rate(float path_speed) {
    return std::max(path_speed, 0.0f) * 2.0f;
}

EmitterPose path_pose(PreviewMotion motion, float phase, float rate) {
    const float sin = std::sin(phase);
    const float cos = std::cos(phase);
    switch (motion) {
        case PreviewMotion::Circle:
            // Each velocity is the derivative of its position times the rate: at phase 0 and rate
            // 2 the circle gives position (1.5, 0, 0) and velocity (0, 0, 3).
            return {{path_radius * cos, 0.0f, path_radius * sin},
                    {-path_radius * sin * rate, 0.0f, path_radius * cos * rate}};
        case PreviewMotion::Line:
            return {{path_radius * sin, 0.0f, 0.0f}, {path_radius * cos * rate, 0.0f, 0.0f}};
        case PreviewMotion::Figure8:
            return {{path_radius * sin, 0.0f, path_radius * sin * cos},
                    {path_radius * cos * rate, 0.0f, path_radius * (cos * cos - sin * sin) * rate}};
        case PreviewMotion::Static:
        case PreviewMotion::MouseFollow:
            break;
    }
    return {};
}

Vector follow_target(std::array<float, 2> hover, float width, float height) {
    const float nx = (hover[0] / width) * 2.0f - 1.0f;
    const float ny = (hover[1] / height) * 2.0f - 1.0f;
    // Pixel y grows downwards, hence the subtraction. In an 800 x 400 preview the top-right corner
    // has nx = 1 and ny = -1, which gives about (4.14, 2.57, 0).
    return {(width / height) * follow_half_height * nx, camera_height - ny * follow_half_height,
            0.0f};
}

float follow_blend(float dt, float follow_delay) {
    // A step of 0.1 s with a delay of 0.5 s covers a fifth of the way. The lower bound avoids
    // dividing by zero, and the upper one keeps a long step from overshooting the target.
    return std::min(dt / std::max(follow_delay, 0.01f), 1.0f);
}

EmitterPose follow_step(Vector from, Vector target, float blend, float dt) {
    Vector to;
    for (std::size_t i = 0; i < 3; ++i) {
        to[i] = brinmote::fused_multiply_add(target[i] - from[i], blend, from[i]);
    }
    Vector velocity;
    if (dt > 0.00001f) {
        for (std::size_t i = 0; i < 3; ++i) {
            velocity[i] = (to[i] - from[i]) / dt;
        }
    }
    return {to, velocity};
}

EmitterPose advance_motion(MotionState& state, const Editor& editor, float dt,
                           std::optional<std::array<float, 2>> hover, PixelSize size) {
    switch (editor.motion) {
        case PreviewMotion::Static:
            return {};
        case PreviewMotion::Circle:
        case PreviewMotion::Line:
        case PreviewMotion::Figure8: {
            const float rate = path_rate(editor.path_speed);
            // Adding to the phase, rather than deriving it from total time, lets the path speed
            // change without the emitter jumping.
            state.phase += dt * rate;
            return path_pose(editor.motion, state.phase, rate);
        }
        case PreviewMotion::MouseFollow: {
            if (!hover) {
                // Without a cursor the emitter rests where it was, and following later resumes
                // from there.
                return {state.follow_position, {}};
            }
            const Vector target = follow_target(*hover, static_cast<float>(size.width),
                                                static_cast<float>(size.height));
            const EmitterPose pose = follow_step(state.follow_position, target,
                                                 follow_blend(dt, editor.follow_delay), dt);
            state.follow_position = pose.position;
            return pose;
        }
    }
    return {};
}

Vector camera_eye(PreviewMotion motion, float yaw, float pitch, float distance, Vector target) {
    // The orbit angles are ignored here because follow_target assumes this fixed view; another eye
    // would part the emitter from the cursor.
    if (motion == PreviewMotion::MouseFollow) {
        return {0.0f, camera_height, camera_distance};
    }
    return orbit_eye(yaw, pitch, distance, target);
}

Vector camera_look_at(PreviewMotion motion, Vector target) {
    return motion == PreviewMotion::MouseFollow ? camera_target : target;
}

Vector axes_offset(PreviewMotion motion, float yaw, float pitch) {
    if (motion == PreviewMotion::MouseFollow) {
        return {0.0f, 0.0f, camera_distance};
    }
    // The default distance and target apply here, so taking away the target's height leaves the
    // pure viewing direction.
    return camera_eye(motion, yaw, pitch) - Vector{0.0f, camera_height, 0.0f};
}

matrix4::Matrix4 axes_projection() {
    // Orthographic, x and y in [-1.4, 1.4], depth 0 at z = -0.1 and 1 at z = -10.
    const float scale = 1.0f / 1.4f;
    const float depth = -1.0f / 9.9f;
    const float offset = -0.1f / 9.9f;
    // Each inner brace is a column, so the offset is added to z: at z = -10 the depth is 10/9.9 -
    // 0.1/9.9 = 1.
    return {{{{scale, 0.0f, 0.0f, 0.0f},
              {0.0f, scale, 0.0f, 0.0f},
              {0.0f, 0.0f, depth, 0.0f},
              {0.0f, 0.0f, offset, 1.0f}}}};
}

matrix4::Matrix4 axes_view_projection(Vector offset) {
    const matrix4::Matrix4 view =
        matrix4::Matrix4::look_at(offset * 0.8f, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    return axes_projection() * view;
}

float wind_strength(Vector wind) {
    // The cap is reached at a wind of 3.6 units.
    return std::min(simple_vectors::length(wind) * 0.05f, 0.18f);
}

std::array<float, 2> wind_on_screen(Vector wind, Vector eye, Vector look_at) {
    const Vector forward = look_at - eye;
    const Vector right = simple_vectors::cross(forward, {0.0f, 1.0f, 0.0f});
    const float right_length = simple_vectors::length(right);
    // The negated comparison also catches NaN, and leaving here avoids dividing by a zero length.
    if (!(right_length > 1e-6f)) {
        return {0.0f, 0.0f};  // looking straight up or down: no screen direction is defined
    }
    const Vector unit_right = right / right_length;
    const Vector up = simple_vectors::normalise(simple_vectors::cross(unit_right, forward));
    // These are dot products: looking along -z, a wind of (2, 1, 3) shows as (2, 1).
    return {wind * unit_right, wind * up};
}

float wind_indicator_opacity(std::array<float, 2> on_screen) {
    return std::min(std::hypot(on_screen[0], on_screen[1]) * 0.2f, 0.7f);
}

std::array<float, 2> advance_wind_offset(std::array<float, 2> offset,
                                         std::array<float, 2> on_screen, float dt) {
    offset[0] += dt * on_screen[0] * 0.5f;
    offset[1] += dt * on_screen[1] * 0.5f;
    return offset;
}

}  // namespace brinmote_editor
