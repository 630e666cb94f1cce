#include "editor/src/scene/projected_framing.h"

#include <algorithm>
#include <cmath>

#include "editor/src/scene/preview_scene.h"

namespace brinmote_editor {

using simple_vectors::Vector;

ProjectedExtents projected_extents(float yaw, float pitch, float aspect, float fill) {
    ProjectedExtents extents;
    // The camera's axes, as the orbit camera's look-at makes them.
    const float c = std::cos(pitch);
    extents.back = {c * std::sin(yaw), std::sin(pitch), c * std::cos(yaw)};
    extents.right = {std::cos(yaw), 0.0f, -std::sin(yaw)};
    extents.up = simple_vectors::cross(extents.back, extents.right);
    extents.tan_vertical = std::tan(fov_y * 0.5f) * fill;
    extents.tan_horizontal = extents.tan_vertical * (aspect > 0.0f ? aspect : 1.0f);
    return extents;
}

// A point of the view's plane at depth `depth` (along `back`) lies inside the view of an eye at
// (a, b, c) in the camera's axes when |x - a| <= tan (c - depth): a + tan c >= x + tan depth and
// a - tan c <= x - tan depth. The extents keep the largest and smallest of those right sides.
void include_sprite(ProjectedExtents& extents, Vector position, float size, float rotation) {
    const float x = position * extents.right;
    const float y = position * extents.up;
    const float depth = position * extents.back;
    // The turned square's half reach along either screen axis.
    const float half =
        0.5f * std::abs(size) * (std::abs(std::cos(rotation)) + std::abs(std::sin(rotation)));
    extents.right_high = std::max(extents.right_high, x + half + extents.tan_horizontal * depth);
    extents.right_low = std::min(extents.right_low, x - half - extents.tan_horizontal * depth);
    extents.up_high = std::max(extents.up_high, y + half + extents.tan_vertical * depth);
    extents.up_low = std::min(extents.up_low, y - half - extents.tan_vertical * depth);
    extents.depth_high = std::max(extents.depth_high, depth);
    extents.depth_low = std::min(extents.depth_low, depth);
}

void include_draws(ProjectedExtents& extents, std::span<const brinmote::EffectDraw> draws) {
    for (const brinmote::EffectDraw& draw : draws) {
        for (const brinmote::ParticleRender& particle : draw.particles) {
            include_sprite(extents, particle.position, particle.size, particle.rotation);
        }
    }
}

void include_box(ProjectedExtents& extents, const Bounds& box) {
    for (int corner = 0; corner < 8; ++corner) {
        include_sprite(extents,
                       {(corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                        (corner & 4) ? box.max.z : box.min.z},
                       0.0f, 0.0f);
    }
}

std::optional<Framing> fit_projected(const ProjectedExtents& extents) {
    if (extents.empty()) {
        return std::nullopt;
    }
    // The eye at (a, b, c): centred on each axis, back just far enough for the wider one.
    const float a = (extents.right_high + extents.right_low) * 0.5f;
    const float b = (extents.up_high + extents.up_low) * 0.5f;
    const float c =
        std::max({(extents.right_high - extents.right_low) * 0.5f / extents.tan_horizontal,
                  (extents.up_high - extents.up_low) * 0.5f / extents.tan_vertical,
                  extents.depth_high + near_plane * 2.0f,
                  (extents.depth_high + extents.depth_low) * 0.5f + min_distance});
    // The camera looks at the point on its axis level with the middle of the depths.
    const float middle =
        std::min((extents.depth_high + extents.depth_low) * 0.5f, c - min_distance);
    const Vector target = extents.right * a + extents.up * b + extents.back * middle;
    const float distance = c - middle;
    if (!std::isfinite(distance) || !std::isfinite(target.x) || !std::isfinite(target.y) ||
        !std::isfinite(target.z)) {
        return std::nullopt;
    }
    return Framing{target, distance};
}

}  // namespace brinmote_editor
