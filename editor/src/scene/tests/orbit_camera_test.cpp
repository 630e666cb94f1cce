// The orbit camera's zoom, pan and framing, checked by projecting points through the preview's
// own camera matrix.
#include "editor/src/scene/orbit_camera.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace brinmote_editor {
namespace {

using simple_vectors::Vector;

// Normalised device coordinates of `point` seen by the orbit camera.
std::array<float, 3> project(Vector point, float yaw, float pitch, float distance, Vector target,
                             PixelSize size) {
    const matrix4::Matrix4 camera =
        preview_view_projection(orbit_eye(yaw, pitch, distance, target), size, target);
    const matrix4::Matrix4::Column clip =
        camera * matrix4::Matrix4::Column{point.x, point.y, point.z, 1.0f};
    // The third value is the undivided w, the depth in front of the eye, and not a normalised z.
    // Callers compare it directly with `near_plane`.
    return {clip[0] / clip[3], clip[1] / clip[3], clip[3]};
}

TEST(OrbitCamera, TheDefaultsAreTheCameraTheEditorAlwaysHad) {
    // The eye of the fixed-distance orbit: five units from (0, 0.5, 0).
    for (const float yaw : {0.0f, 1.0f, -2.5f}) {
        for (const float pitch : {-1.4f, 0.0f, 0.35f, 1.4f}) {
            const float c = std::cos(pitch);
            const Vector expected{5.0f * c * std::sin(yaw), 0.5f + 5.0f * std::sin(pitch),
                                  5.0f * c * std::cos(yaw)};
            // The comparison is exact, so `expected` multiplies in the same order as `orbit_eye`;
            // regrouping the factors on either side could change the last bit and fail the test.
            EXPECT_EQ(orbit_eye(yaw, pitch), expected) << yaw << " " << pitch;
        }
    }
}

TEST(OrbitCamera, TheEyeKeepsItsDistanceFromAMovedTarget) {
    const Vector target{2.0f, -1.0f, 3.0f};
    const Vector eye = orbit_eye(0.7f, 0.35f, 12.0f, target);
    EXPECT_NEAR(simple_vectors::length(eye - target), 12.0f, 1e-4f);
    // The target is in the middle of the view, whatever the size.
    const auto centre = project(target, 0.7f, 0.35f, 12.0f, target, {300, 100});
    EXPECT_NEAR(centre[0], 0.0f, 1e-5f);
    EXPECT_NEAR(centre[1], 0.0f, 1e-5f);
}

// A notch forward multiplies the distance by 0.85 and a notch back divides by it, so 5 becomes
// 4.25 or about 5.88. The result is then held between `min_distance` and `max_distance`, even with
// no notches at all. Notches that are not finite count as none, so infinity leaves 5 as it is
// while 100 notches reach the minimum. A distance that is not a number falls back to the minimum.
TEST(OrbitCamera, ZoomMovesByAFactorPerNotchWithinItsRange) {
    struct Case {
        float distance;
        float notches;
        float expected;
    };
    const std::vector<Case> cases = {
        {5.0f, 0.0f, 5.0f},
        {5.0f, 1.0f, 5.0f * 0.85f},
        {5.0f, -1.0f, 5.0f / 0.85f},
        {5.0f, 100.0f, min_distance},
        {5.0f, -100.0f, max_distance},
        {0.1f, 0.0f, min_distance},
        {500.0f, 0.0f, max_distance},
        {5.0f, std::numeric_limits<float>::quiet_NaN(), 5.0f},
        {5.0f, std::numeric_limits<float>::infinity(), 5.0f},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, min_distance},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(zoom(c.distance, c.notches), c.expected, 1e-5f)
            << c.distance << " by " << c.notches;
    }
}

TEST(OrbitCamera, PanKeepsThePointUnderThePointer) {
    // Dragging by (dx, dy) points moves the scene with the pointer: the old target lands that
    // many points from the middle of a 400 x 300 point view.
    const PixelSize size{400, 300};
    for (const float yaw : {0.0f, 0.9f, -2.0f}) {
        for (const float pitch : {0.0f, 0.35f, -1.2f}) {
            for (const float distance : {1.0f, 5.0f, 30.0f}) {
                const Vector start{0.5f, 0.5f, -1.0f};
                const float dx = 40.0f;
                const float dy = -30.0f;
                // The last argument is the view's height in points and has to match `size.height`,
                // since it sets how far one point of dragging moves the target at this distance.
                const Vector moved = pan(start, yaw, pitch, distance, dx, dy, 300.0f);
                const auto seen = project(start, yaw, pitch, distance, moved, size);
                // Half the width, 200, turns the range -1 to 1 into points from the middle: a drag
                // of 40 should show the old target at 0.2.
                EXPECT_NEAR(seen[0] * 200.0f, dx, 0.01f) << yaw << " " << pitch << " " << distance;
                // Device y grows upwards while the pointer's grows downwards, hence the sign: a
                // drag of -30 should put the old target at +0.2 of the half height, 150.
                EXPECT_NEAR(-seen[1] * 150.0f, dy, 0.01f) << yaw << " " << pitch << " " << distance;
                // Only across the view: the distance to the plane of the target is unchanged.
                const Vector eye = orbit_eye(yaw, pitch, distance, start);
                const Vector forward = simple_vectors::normalise(start - eye);
                // The product of two vectors is their dot product, so this is the part of the move
                // along the line of sight.
                EXPECT_NEAR((moved - start) * forward, 0.0f, 1e-4f);
            }
        }
    }
    EXPECT_EQ(pan({1.0f, 2.0f, 3.0f}, 0.0f, 0.0f, 5.0f, 10.0f, 10.0f, 0.0f),
              (Vector{1.0f, 2.0f, 3.0f}))
        << "a view without height does not pan";
}

TEST(OrbitCamera, ParticleBoundsHoldEveryTurningSprite) {
    std::vector<brinmote::EffectDraw> draws(2);
    // Two draws without particles still count as nothing to bound, so the result is empty and not
    // a box at the origin.
    EXPECT_FALSE(particle_bounds(draws).has_value());
    brinmote::ParticleRender first;
    first.position = {1.0f, 2.0f, 3.0f};
    first.size = 2.0f;
    brinmote::ParticleRender second;
    second.position = {-1.0f, 0.0f, 0.5f};
    // A sprite without size still counts by its position. It lies below the first one's reach on
    // every axis (the first goes down to about -0.41 in x), so it alone sets the minimum and the
    // first alone the maximum.
    second.size = 0.0f;
    draws[0].particles.push_back(first);
    draws[1].particles.push_back(second);
    const std::optional<Bounds> bounds = particle_bounds(draws);
    ASSERT_TRUE(bounds.has_value());
    // The half diagonal is the furthest a square reaches at any rotation, about 1.414 here, so the
    // expected maximum in x is about 2.414.
    const float reach = 2.0f * 0.70710678f;  // half the diagonal of a sprite of edge 2
    EXPECT_NEAR(bounds->min.x, -1.0f, 1e-6f);
    EXPECT_NEAR(bounds->min.y, 0.0f, 1e-6f);
    EXPECT_NEAR(bounds->min.z, 0.5f, 1e-6f);
    EXPECT_NEAR(bounds->max.x, 1.0f + reach, 1e-6f);
    EXPECT_NEAR(bounds->max.y, 2.0f + reach, 1e-6f);
    EXPECT_NEAR(bounds->max.z, 3.0f + reach, 1e-6f);
}

TEST(OrbitCamera, ShapeBoundsPlaceEachShapeAtTheEmitter) {
    using Shape = brinmote::EmitterShape;
    const Vector at{1.0f, 2.0f, 3.0f};
    struct Case {
        Shape::Value shape;
        Vector min;
        Vector max;
    };
    // The corners are relative to the emitter. Negative sizes count by their magnitude, as the
    // second box and the ring show, and the cone is bounded by its base disc alone, whatever its
    // angle.
    const std::vector<Case> cases = {
        {Shape::Point{}, {0, 0, 0}, {0, 0, 0}},
        {Shape::Sphere{2.0f}, {-2, -2, -2}, {2, 2, 2}},
        {Shape::Hemisphere{2.0f}, {-2, 0, -2}, {2, 2, 2}},
        {Shape::Cone{0.5f, 30.0f}, {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
        {Shape::Box{{2.0f, 4.0f, 6.0f}}, {-1, -2, -3}, {1, 2, 3}},
        {Shape::Box{{-2.0f, 4.0f, 6.0f}}, {-1, -2, -3}, {1, 2, 3}},
        {Shape::Disc{1.5f}, {-1.5f, 0, -1.5f}, {1.5f, 0, 1.5f}},
        {Shape::Ring{-1.5f}, {-1.5f, 0, -1.5f}, {1.5f, 0, 1.5f}},
        {Shape::Line{4.0f}, {-2, 0, 0}, {2, 0, 0}},
        {Shape::Rect{{2.0f, 1.0f}}, {-1, 0, -0.5f}, {1, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        const Shape shape{c.shape};
        // Exact equality works because every coordinate here is a multiple of one half, which
        // floats add without rounding.
        EXPECT_EQ(shape_bounds(shape, at), (Bounds{at + c.min, at + c.max})) << shape_name(shape);
    }
}

TEST(OrbitCamera, FramingShowsTheWholeBoxCloselyFromAnyAngle) {
    struct Case {
        Bounds box;
        PixelSize size;
    };
    const std::vector<Case> cases = {
        {{{-0.5f, 0.0f, -0.5f}, {0.5f, 6.0f, 0.5f}}, {400, 300}},  // a tall fountain
        {{{-0.5f, 0.0f, -0.5f}, {0.5f, 6.0f, 0.5f}}, {100, 400}},  // in a narrow view
        {{{-8.0f, -1.0f, -1.0f}, {8.0f, 1.0f, 1.0f}}, {800, 200}},
        {{{2.0f, 3.0f, -4.0f}, {2.5f, 3.2f, -3.0f}}, {300, 300}},  // away from the origin
        {{{3.0f, 3.0f, 3.0f}, {3.0f, 3.0f, 3.0f}}, {300, 300}},    // one point
    };
    for (const Case& c : cases) {
        const float aspect = float(c.size.width) / float(c.size.height);
        for (const float yaw : {0.0f, 0.8f, 2.5f}) {
            for (const float pitch : {-1.4f, 0.35f, 1.4f}) {
                const Framing framing = frame_bounds(c.box, yaw, pitch, aspect);
                // The target is the box's centre whatever the angles; only the distance may depend
                // on them.
                EXPECT_EQ(framing.target, (c.box.min + c.box.max) * 0.5f);
                float widest = 0.0f;
                for (int corner = 0; corner < 8; ++corner) {
                    // The three bits of `corner` choose the maximum or minimum on x, y and z:
                    // corner 5 takes the largest x, the smallest y and the largest z.
                    const Vector point{(corner & 1) ? c.box.max.x : c.box.min.x,
                                       (corner & 2) ? c.box.max.y : c.box.min.y,
                                       (corner & 4) ? c.box.max.z : c.box.min.z};
                    const auto seen =
                        project(point, yaw, pitch, framing.distance, framing.target, c.size);
                    // This has to hold as well as the two checks below, because dividing by a
                    // negative w could bring a point behind the eye back into the range -1 to 1.
                    EXPECT_GT(seen[2], near_plane);
                    EXPECT_LE(std::abs(seen[0]), 1.0f) << "corner " << corner;
                    EXPECT_LE(std::abs(seen[1]), 1.0f) << "corner " << corner;
                    widest = std::max({widest, std::abs(seen[0]), std::abs(seen[1])});
                }
                // Close: a box at least half a unit across every way reaches to within the
                // margin of the view's edge.
                const Vector extent = c.box.max - c.box.min;
                // The first three cases qualify. The fourth is only 0.2 high, and the single point
                // projects to the middle from any distance, so its `widest` stays near zero.
                if (std::min({extent.x, extent.y, extent.z}) >= 0.5f) {
                    EXPECT_GT(widest, 0.85f) << yaw << " " << pitch;
                }
            }
        }
    }
}

TEST(OrbitCamera, FramingSomethingNotFiniteKeepsTheDefaultCamera) {
    const float inf = std::numeric_limits<float>::infinity();
    // One infinite coordinate is enough: the centre and extent in x stop being finite although the
    // other five numbers are fine. The whole default framing is expected then, both target and
    // distance.
    const Framing framing =
        frame_bounds({{-inf, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, 0.0f, 0.35f, 1.0f);
    EXPECT_EQ(framing.target, camera_target);
    EXPECT_EQ(framing.distance, camera_distance);
}

}  // namespace
}  // namespace brinmote_editor
