/*
 * Turns an emitter shape into line segments around the origin. `shape_outline` picks the builders
 * for the shape's type, and each appends to one shared list. Sizes pass through `magnitude` first,
 * so the builders get finite sizes that are not negative. Segments that are repeated or have no
 * length are then removed, and if nothing is left a small cross stands in, so the result is never
 * empty.
 */
#include "editor/src/shape_outline/outline_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <utility>
#include <variant>

namespace brinmote_editor {
namespace {

using brinmote::EmitterShape;
using simple_vectors::Vector;

// Gives -1.5 as 1.5, and NaN or infinity as 0, which then collapses like any zero size.
float magnitude(float size) {
    return std::isfinite(size) ? std::abs(size) : 0.0f;
}

// Points of a circle of `radius` around the axis `normal` (0: x, 1: y, 2: z) at `height` along
// it, from angle `from` through `to`, joined by straight pieces.
void add_arc(std::vector<OutlineSegment>& out, int normal, float radius, float height, float from,
             float to, std::size_t pieces) {
    // A circle without radius would only give segments without length. Negative radii are dropped
    // here too, so callers pass a magnitude.
    if (radius <= 0.0f) {
        return;
    }
    const auto point = [&](float angle) {
        const float a = radius * std::cos(angle);
        const float b = radius * std::sin(angle);
        switch (normal) {
            case 0:
                return Vector{height, a, b};
            case 1:
                return Vector{a, height, b};
            default:
                return Vector{a, b, height};
        }
    };
    for (std::size_t i = 0; i < pieces; ++i) {
        // A piece's end and the next one's start use the same fraction, so they meet without a
        // gap: with four pieces the first ends and the second starts at 0.25.
        const float t0 = static_cast<float>(i) / static_cast<float>(pieces);
        const float t1 = static_cast<float>(i + 1) / static_cast<float>(pieces);
        out.push_back({point(from + (to - from) * t0), point(from + (to - from) * t1)});
    }
}

void add_circle(std::vector<OutlineSegment>& out, int normal, float radius, float height = 0.0f) {
    add_arc(out, normal, radius, height, 0.0f, 2.0f * std::numbers::pi_v<float>, k_circle_segments);
}

// The upper (y >= 0) half of a circle in a vertical plane: around x (the YZ plane, where the
// arc's first coordinate is y) or around z (the XY plane, where its second one is).
void add_upper_half(std::vector<OutlineSegment>& out, int normal, float radius) {
    const float pi = std::numbers::pi_v<float>;
    // Around x, y is the cosine, which is not negative from -90 to 90 degrees; around z, y is the
    // sine, which is not negative from 0 to 180.
    const float from = normal == 0 ? -0.5f * pi : 0.0f;
    add_arc(out, normal, radius, 0.0f, from, from + pi, k_circle_segments / 2);
}

void add_box(std::vector<OutlineSegment>& out, Vector half) {
    // Three directions with four sign pairs each give the twelve edges.
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        for (const float su : {-1.0f, 1.0f}) {
            for (const float sv : {-1.0f, 1.0f}) {
                Vector start;
                // Each edge runs from the negative to the positive end, so edges that fall
                // together on a flat box have equal starts and ends, and `drop_repeats` can find
                // them.
                start[axis] = -half[axis];
                start[u] = su * half[u];
                start[v] = sv * half[v];
                Vector end = start;
                end[axis] = half[axis];
                out.push_back({start, end});
            }
        }
    }
}

void add_cone(std::vector<OutlineSegment>& out, float radius, float angle_degrees) {
    add_circle(out, 1, radius);
    // The outermost particles leave the rim tilted by the full angle, away from the axis.
    const float angle = std::isfinite(angle_degrees) ? angle_degrees * 0.017453292f : 0.0f;
    // At 30 degrees the rim widens by half of `k_cone_spread_length` and rises by about 0.87 of
    // it.
    const float top_radius = radius + k_cone_spread_length * std::sin(angle);
    const float top_height = k_cone_spread_length * std::cos(angle);
    // A negative angle can take `top_radius` below zero, and `add_arc` would skip such a circle.
    // The side lines below keep the sign and so cross the axis to the opposite side.
    add_circle(out, 1, std::abs(top_radius), top_height);
    for (int i = 0; i < 4; ++i) {
        const float theta = static_cast<float>(i) * 0.5f * std::numbers::pi_v<float>;
        const float c = std::cos(theta);
        const float s = std::sin(theta);
        out.push_back(
            {{radius * c, 0.0f, radius * s}, {top_radius * c, top_height, top_radius * s}});
    }
}

void add_point(std::vector<OutlineSegment>& out) {
    // Only one component is set per end, so the cross relies on `Vector` starting at zero.
    for (int axis = 0; axis < 3; ++axis) {
        Vector start;
        start[axis] = -k_point_marker;
        Vector end;
        end[axis] = k_point_marker;
        out.push_back({start, end});
    }
}

// Flat boxes and rectangles give some edges twice, or with no length.
void drop_repeats(std::vector<OutlineSegment>& out) {
    std::vector<OutlineSegment> kept;
    for (const OutlineSegment& segment : out) {
        // The first of several equal segments stays, in its original order. The search is linear
        // for each segment, which suits the short lists built here.
        if (segment.start != segment.end && std::ranges::find(kept, segment) == kept.end()) {
            kept.push_back(segment);
        }
    }
    out = std::move(kept);
}

}  // namespace

std::vector<OutlineSegment> shape_outline(const EmitterShape& shape) {
    std::vector<OutlineSegment> out;
    std::visit(
        [&out](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            // The branches must be `if constexpr`, since the shapes have different members and a
            // plain `if` would not compile. A point matches no branch and leaves the list empty.
            if constexpr (std::is_same_v<S, EmitterShape::Sphere>) {
                const float r = magnitude(s.radius);
                add_circle(out, 0, r);
                add_circle(out, 1, r);
                add_circle(out, 2, r);
            } else if constexpr (std::is_same_v<S, EmitterShape::Hemisphere>) {
                const float r = magnitude(s.radius);
                add_circle(out, 1, r);
                add_upper_half(out, 0, r);
                add_upper_half(out, 2, r);
            } else if constexpr (std::is_same_v<S, EmitterShape::Cone>) {
                add_cone(out, magnitude(s.radius), s.angle);
            } else if constexpr (std::is_same_v<S, EmitterShape::Box>) {
                add_box(out, Vector{magnitude(s.size.x), magnitude(s.size.y), magnitude(s.size.z)} *
                                 0.5f);
            } else if constexpr (std::is_same_v<S, EmitterShape::Disc>) {
                const float r = magnitude(s.radius);
                add_circle(out, 1, r);
                out.push_back({{-r, 0.0f, 0.0f}, {r, 0.0f, 0.0f}});
                out.push_back({{0.0f, 0.0f, -r}, {0.0f, 0.0f, r}});
            } else if constexpr (std::is_same_v<S, EmitterShape::Ring>) {
                add_circle(out, 1, magnitude(s.radius));
            } else if constexpr (std::is_same_v<S, EmitterShape::Line>) {
                const float half = magnitude(s.length) * 0.5f;
                out.push_back({{-half, 0.0f, 0.0f}, {half, 0.0f, 0.0f}});
            } else if constexpr (std::is_same_v<S, EmitterShape::Rect>) {
                // With no height, the four upright edges lose their length and the other eight
                // fall together in pairs, so a rectangle ends up with four edges.
                add_box(out, Vector{magnitude(s.size.x), 0.0f, magnitude(s.size.z)} * 0.5f);
            }
        },
        shape.value);
    // This has to come before the check for an empty list: a line of length 0 has added one
    // segment without length, which would otherwise keep the marker from appearing.
    drop_repeats(out);
    if (out.empty()) {
        add_point(out);
    }
    return out;
}

}  // namespace brinmote_editor
