// The emitter shapes' outlines as line segments, without a GPU.
#include "editor/src/shape_outline/outline_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace brinmote_editor {
namespace {

using brinmote::EmitterShape;
using simple_vectors::length;
using simple_vectors::Vector;

// An absolute bound, meant for the small coordinates used here, a few units at most.
constexpr float k_tolerance = 1e-5f;

// Every end point of every segment passes `on_shape`.
void expect_every_point(const std::vector<OutlineSegment>& outline,
                        const std::function<bool(Vector)>& on_shape, const std::string& name) {
    // Checks ends only, because the middle of a chord lies inside its circle: with 48 segments and
    // radius 2 it is off by about 0.004, far more than k_tolerance. An empty outline passes, so
    // the caller rules that out first.
    for (const OutlineSegment& segment : outline) {
        for (const Vector& p : {segment.start, segment.end}) {
            EXPECT_TRUE(on_shape(p)) << name << ": (" << p.x << ", " << p.y << ", " << p.z << ")";
        }
    }
}

// The outline comes within `tolerance` of `point`.
bool reaches(const std::vector<OutlineSegment>& outline, Vector point, float tolerance = 0.07f) {
    return std::ranges::any_of(outline, [&](const OutlineSegment& s) {
        const Vector d = s.end - s.start;
        const float dd = d.x * d.x + d.y * d.y + d.z * d.z;
        const Vector w = point - s.start;
        // `t` is where the point projects onto the segment, clamped so that a point past an end is
        // measured to that end. For the line from -1.5 to 1.5 and the point x = 1.7, t is 9.6 / 9,
        // cut to 1, and the distance is 0.2 instead of 0. The division needs segments of non-zero
        // length.
        const float t = std::clamp((w.x * d.x + w.y * d.y + w.z * d.z) / dd, 0.0f, 1.0f);
        return length(point - (s.start + d * t)) <= tolerance;
    });
}

// The three checks complement each other. `on_shape` finds stray end points and `reached` finds
// absent parts, while `missed` finds extra lines whose ends are both valid: a diameter across the
// ring passes `on_shape` but is caught at the centre.
struct ShapeCase {
    std::string name;
    EmitterShape shape;
    std::function<bool(Vector)> on_shape;  // where every point of the outline lies
    std::vector<Vector> reached;           // points the outline must pass
    std::vector<Vector> missed;            // points it must keep away from
};

std::vector<ShapeCase> shape_cases() {
    // The predicates below capture this by copy because they are returned in the cases and outlive
    // this function.
    const auto near = [](float a, float b) { return std::abs(a - b) <= k_tolerance; };
    return {
        {"sphere",
         {EmitterShape::Sphere{2.0f}},
         [near](Vector p) { return near(length(p), 2.0f); },
         {{2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0, -2, 0}, {0, 0, 2}, {0, 0, -2}},
         {{0, 0, 0}}},
        {"hemisphere",
         {EmitterShape::Hemisphere{1.5f}},
         [near](Vector p) { return near(length(p), 1.5f) && p.y >= -k_tolerance; },
         {{1.5f, 0, 0}, {-1.5f, 0, 0}, {0, 0, 1.5f}, {0, 0, -1.5f}, {0, 1.5f, 0}},
         {{0, -1.5f, 0}, {0, 0, 0}}},
        {"cone",
         {EmitterShape::Cone{0.5f, 30.0f}},
         [near](Vector p) {
             // The angle is measured from the y axis. One unit along a 30 degree direction rises
             // by cos 30 = 0.866 and moves out by sin 30 = 0.5, so the upper rim has radius 1.0,
             // which 0.5 + 0.866 * tan 30 also gives.
             const float r = std::hypot(p.x, p.z);
             return (near(p.y, 0.0f) && near(r, 0.5f)) ||
                    // the spread: out along the rim's outermost directions
                    near(r, 0.5f + p.y * std::tan(30.0f * 0.017453292f));
         },
         {{0.5f, 0, 0}, {0, 0, -0.5f}, {1.0f, 0.8660254f, 0}, {0, 0.8660254f, -1.0f}},
         {{0, 0, 0}, {0, 0.8660254f, 0}}},
        {"cone from a point",
         {EmitterShape::Cone{0.0f, 90.0f}},
         [near](Vector p) { return near(p.y, 0.0f); },
         {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}},
         {{0, 0.5f, 0}}},
        {"box",
         {EmitterShape::Box{{2.0f, 1.0f, 4.0f}}},
         [near](Vector p) {
             // on an edge: at least two coordinates at their extreme
             const int at_extreme = int(near(std::abs(p.x), 1.0f)) +
                                    int(near(std::abs(p.y), 0.5f)) + int(near(std::abs(p.z), 2.0f));
             // A corner counts three and a point along an edge two. The face centre (1, 0, 0)
             // counts one, so it is listed among the missed points.
             return at_extreme >= 2;
         },
         {{1, 0.5f, 2}, {-1, -0.5f, -2}, {0, 0.5f, 2}, {1, 0, -2}, {-1, 0.5f, 0}},
         {{0, 0, 0}, {1, 0, 0}, {0, 0.5f, 0}}},
        {"disc",
         {EmitterShape::Disc{1.0f}},
         [near](Vector p) { return near(p.y, 0.0f) && length(p) <= 1.0f + k_tolerance; },
         {{1, 0, 0}, {0, 0, -1}, {0, 0, 0}, {0.5f, 0, 0}},
         {{0.5f, 0, 0.5f}}},
        {"ring",
         {EmitterShape::Ring{1.0f}},
         [near](Vector p) { return near(p.y, 0.0f) && near(length(p), 1.0f); },
         {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0.70710677f, 0, -0.70710677f}},
         {{0, 0, 0}, {0.5f, 0, 0}}},
        {"line",
         {EmitterShape::Line{3.0f}},
         [near](Vector p) { return near(p.y, 0.0f) && near(p.z, 0.0f) && std::abs(p.x) <= 1.5f; },
         {{-1.5f, 0, 0}, {1.5f, 0, 0}, {0, 0, 0}},
         {{1.7f, 0, 0}}},
        {"rect",
         {EmitterShape::Rect{{2.0f, 1.0f}}},
         [near](Vector p) {
             // Rect sizes are full widths: 2 by 1 puts the sides at x = -1 and 1, and at z = -0.5
             // and 0.5.
             return near(p.y, 0.0f) && (near(std::abs(p.x), 1.0f) || near(std::abs(p.z), 0.5f));
         },
         {{1, 0, 0.5f}, {-1, 0, 0}, {0, 0, -0.5f}},
         {{0, 0, 0}}},
    };
}

TEST(ShapeOutline, EachShapeIsDrawnWhereItsParticlesAreBorn) {
    for (const ShapeCase& c : shape_cases()) {
        const std::vector<OutlineSegment> outline = shape_outline(c.shape);
        // Without this an empty outline would pass both the end point check and the missed points.
        ASSERT_FALSE(outline.empty()) << c.name;
        // The renderer's buffer has room for this many and drops the rest.
        EXPECT_LE(outline.size(), k_max_outline_segments) << c.name;
        expect_every_point(outline, c.on_shape, c.name);
        for (const Vector& p : c.reached) {
            EXPECT_TRUE(reaches(outline, p))
                << c.name << " misses (" << p.x << ", " << p.y << ", " << p.z << ")";
        }
        for (const Vector& p : c.missed) {
            // Wider than the 0.07 allowed for reached points, so a missed point has to be clearly
            // away from each line, not just off it.
            EXPECT_FALSE(reaches(outline, p, 0.2f))
                << c.name << " passes (" << p.x << ", " << p.y << ", " << p.z << ")";
        }
    }
}

TEST(ShapeOutline, TheBoxHasItsTwelveEdgesOnceAndTheRectItsFour) {
    // Three different sizes, so that no two edge directions can be mistaken for each other by
    // length.
    EXPECT_EQ(shape_outline({EmitterShape::Box{{1, 2, 3}}}).size(), 12u);
    EXPECT_EQ(shape_outline({EmitterShape::Rect{{1, 2}}}).size(), 4u);
    // A box flat in y is its rectangle: no edge twice, none of no length.
    EXPECT_EQ(shape_outline({EmitterShape::Box{{1, 0, 3}}}).size(), 4u);
}

// Compares whole segment lists, so order and direction count too. A cone of radius zero is not
// among these shapes: its spread still gives it an outline, as the case "cone from a point" shows.
TEST(ShapeOutline, ShapesOfNoSizeAndPointsShowTheSameMarker) {
    const std::vector<OutlineSegment> marker = shape_outline({EmitterShape::Point{}});
    ASSERT_EQ(marker.size(), 3u);
    // NaN and infinity stand for sizes that are not finite, which have to end up as zero rather
    // than reach the coordinates.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (const EmitterShape& shape :
         {EmitterShape{EmitterShape::Sphere{0.0f}}, EmitterShape{EmitterShape::Hemisphere{nan}},
          EmitterShape{EmitterShape::Box{{0, 0, 0}}}, EmitterShape{EmitterShape::Disc{0.0f}},
          EmitterShape{EmitterShape::Ring{infinity}}, EmitterShape{EmitterShape::Line{0.0f}},
          EmitterShape{EmitterShape::Rect{{0.0f, 0.0f}}}}) {
        EXPECT_EQ(shape_outline(shape), marker) << shape.tag();
    }
}

// Equality is exact, so covering the same region is not enough: the segments must come in the same
// order with the same ends.
TEST(ShapeOutline, NegativeSizesOutlineTheSameRegion) {
    // The spawner scales its unit draws by the size, so a negative one mirrors every point
    // into the same region.
    EXPECT_EQ(shape_outline({EmitterShape::Sphere{-2.0f}}),
              shape_outline({EmitterShape::Sphere{2.0f}}));
    // Mixed signs show that each size loses its sign on its own.
    EXPECT_EQ(shape_outline({EmitterShape::Box{{-1, 2, -3}}}),
              shape_outline({EmitterShape::Box{{1, 2, 3}}}));
    // Mirroring the points would swap `start` and `end` here and fail the comparison.
    EXPECT_EQ(shape_outline({EmitterShape::Line{-3.0f}}),
              shape_outline({EmitterShape::Line{3.0f}}));
}

}  // namespace
}  // namespace brinmote_editor
