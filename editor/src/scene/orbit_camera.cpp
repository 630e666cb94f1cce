/*
 * Computes distances, targets and boxes for a camera that orbits a point, without keeping any
 * state. `particle_bounds` grows a box through `include`, `shape_bounds` makes one from a shape's
 * dimensions, and `frame_bounds` turns a box into a target and a distance. Angles are in radians,
 * and `pan` and `frame_bounds` derive the same right and up axes from yaw and pitch.
 */
#include "editor/src/scene/orbit_camera.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

namespace brinmote_editor {

using simple_vectors::Vector;

namespace {

constexpr float min_frame_half = 0.25f;
// Scales a corner's sideways offset but not its depth: a corner that decides the distance lands at
// 1 / 1.1, about 0.91, of the way from the centre to the view's edge.
constexpr float frame_margin = 1.1f;
// A square sprite of edge s turning about its centre sweeps a disc of radius s / sqrt(2).
constexpr float sprite_reach = 0.70710678f;

Vector abs_vector(Vector v) {
    return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}

// A negative half extent counts by its size, so that `min` does not end up above `max`.
Bounds centred(Vector position, Vector half) {
    half = abs_vector(half);
    return {position - half, position + half};
}

}  // namespace

float zoom(float distance, float notches) {
    // An infinite or NaN count leaves the distance as it is, apart from the limits. From 10, one
    // notch gives 8.5 and minus one about 11.8.
    if (std::isfinite(notches)) {
        distance *= std::pow(zoom_per_notch, notches);
    }
    // Written so that NaN also lands in the range.
    return distance >= min_distance ? std::min(distance, max_distance) : min_distance;
}

Vector pan(Vector target, float yaw, float pitch, float distance, float dx, float dy,
           float view_height) {
    // Negated so that NaN is turned away too. A view less than a point high leaves the target
    // alone instead of dividing by almost nothing.
    if (!(view_height >= 1.0f)) {
        return target;
    }
    // World units per point in the plane through the target, facing the camera.
    const float scale = 2.0f * distance * std::tan(fov_y * 0.5f) / view_height;
    const Vector right{std::cos(yaw), 0.0f, -std::sin(yaw)};
    const Vector up{-std::sin(pitch) * std::sin(yaw), std::cos(pitch),
                    -std::sin(pitch) * std::cos(yaw)};
    // The target moves against the drag, so the scene follows the pointer. `dy` grows downwards,
    // hence the opposite sign for `up`.
    return target - right * (dx * scale) + up * (dy * scale);
}

void include(std::optional<Bounds>& bounds, Vector point, float radius) {
    const Vector reach{radius, radius, radius};
    const Bounds ball = centred(point, reach);
    if (!bounds) {
        bounds = ball;
        return;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        bounds->min[i] = std::min(bounds->min[i], ball.min[i]);
        bounds->max[i] = std::max(bounds->max[i], ball.max[i]);
    }
}

std::optional<Bounds> particle_bounds(std::span<const brinmote::EffectDraw> draws) {
    std::optional<Bounds> bounds;
    for (const brinmote::EffectDraw& draw : draws) {
        for (const brinmote::ParticleRender& particle : draw.particles) {
            include(bounds, particle.position, std::abs(particle.size) * sprite_reach);
        }
    }
    return bounds;
}

Bounds shape_bounds(const brinmote::EmitterShape& shape, Vector position) {
    using Shape = brinmote::EmitterShape;
    return std::visit(
        [position](const auto& s) -> Bounds {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, Shape::Sphere>) {
                return centred(position, {s.radius, s.radius, s.radius});
            } else if constexpr (std::is_same_v<T, Shape::Hemisphere>) {
                // The upper half ball only.
                const float r = std::abs(s.radius);
                // A radius of 2 at the origin gives y from 0 to 2, with x and z from -2 to 2.
                return {position - Vector{r, 0.0f, r}, position + Vector{r, r, r}};
            } else if constexpr (std::is_same_v<T, Shape::Cone> || std::is_same_v<T, Shape::Disc> ||
                                 std::is_same_v<T, Shape::Ring>) {
                // These three get a flat box: the radius in x and z and no height.
                return centred(position, {s.radius, 0.0f, s.radius});
            } else if constexpr (std::is_same_v<T, Shape::Box>) {
                return centred(position, s.size * 0.5f);
            } else if constexpr (std::is_same_v<T, Shape::Line>) {
                return centred(position, {s.length * 0.5f, 0.0f, 0.0f});
            } else if constexpr (std::is_same_v<T, Shape::Rect>) {
                return centred(position, {s.size.x * 0.5f, 0.0f, s.size.z * 0.5f});
            } else {
                // Any other shape counts as a single point.
                return {position, position};
            }
        },
        shape.value);
}

Framing frame_bounds(const Bounds& bounds, float yaw, float pitch, float aspect) {
    const Vector centre = (bounds.min + bounds.max) * 0.5f;
    Vector half = abs_vector(bounds.max - bounds.min) * 0.5f;
    for (std::size_t i = 0; i < 3; ++i) {
        half[i] = std::max(half[i], min_frame_half);
    }
    // The camera's axes: to the right, up, and back towards the eye.
    const float c = std::cos(pitch);
    const Vector back{c * std::sin(yaw), std::sin(pitch), c * std::cos(yaw)};
    const Vector right{std::cos(yaw), 0.0f, -std::sin(yaw)};
    const Vector up = simple_vectors::cross(back, right);
    const float tan_vertical = std::tan(fov_y * 0.5f);
    // An aspect of zero, below zero or NaN counts as a square view.
    const float tan_horizontal = tan_vertical * (aspect > 0.0f ? aspect : 1.0f);
    // Each corner needs the eye far enough back that it lies inside the view and in front of
    // the near plane.
    float distance = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        // The bits of `corner` pick the signs of x, y and z: 5, binary 101, gives +x, -y, +z.
        const Vector offset{(corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y,
                            (corner & 4) ? half.z : -half.z};
        // How far the corner reaches towards the eye, as a dot product. An eye at distance d is d
        // - depth from it along the view, and the corner fits while its sideways offset is at most
        // (d - depth) times the tangent; the terms below are that solved for d.
        const float depth = offset * back;
        distance =
            std::max({distance, depth + std::abs(offset * right) * frame_margin / tan_horizontal,
                      depth + std::abs(offset * up) * frame_margin / tan_vertical,
                      depth + near_plane * 2.0f});
    }
    // std::max passes over a NaN that is not its first value, so a NaN box can leave the distance
    // at a finite 0. The centre is NaN then, which is why it is checked as well.
    if (!std::isfinite(distance) || !std::isfinite(centre.x) || !std::isfinite(centre.y) ||
        !std::isfinite(centre.z)) {
        return {camera_target, camera_distance};  // nothing sensible to fit
    }
    return {centre, std::clamp(distance, min_distance, max_distance)};
}

}  // namespace brinmote_editor
