#pragma once
// The emitter shape's outline as line segments around the emitter, so the user sees where
// particles are born. Pure geometry: no GPU, so every shape's outline is checked on the CPU.

#include <cstddef>
#include <vector>

#include "math/simple_vectors.h"
#include "src/effect/particle_effect.h"

namespace brinmote_editor {

// One straight piece of an outline, relative to the emitter.
struct OutlineSegment {
    simple_vectors::Vector start;
    simple_vectors::Vector end;

    friend bool operator==(const OutlineSegment&, const OutlineSegment&) = default;
};

inline constexpr std::size_t k_circle_segments = 48;
// How far the cone's spread is drawn along its outermost directions, world units.
inline constexpr float k_cone_spread_length = 1.0f;
// Half the arm length of the cross that marks a point, or a shape whose size is zero.
inline constexpr float k_point_marker = 0.1f;
// No outline is longer: a sphere's three circles.
inline constexpr std::size_t k_max_outline_segments = 3 * k_circle_segments;

// The outline of `shape` around an emitter at the origin:
// - point: a small cross along the three axes;
// - sphere: its three great circles; hemisphere: the rim and two upper half circles;
// - cone: the disc's rim, the rim of the spread one unit further along the outermost
//   directions, and four lines between them;
// - box: the twelve edges; rect: the four edges in XZ; line: the segment along X;
// - disc: the rim and two diameters; ring: the rim alone.
// Sizes count by their magnitude, as in the spawner, where a negative radius mirrors a point
// into the same region; sizes that are not finite count as zero. A shape that collapses onto
// the emitter is drawn as a point.
std::vector<OutlineSegment> shape_outline(const brinmote::EmitterShape& shape);

}  // namespace brinmote_editor
