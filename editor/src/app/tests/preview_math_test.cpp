/*
 * Checks the arithmetic behind the preview: its size in pixels, the orbit camera, the emitter's
 * motion along paths or after the cursor, the axes gizmo and the wind indicator. Most tests
 * compare pure functions with worked values; the advance_motion tests also carry a MotionState
 * from call to call, since it holds the path phase and the followed position between frames.
 * Camera and cursor functions are checked against each other as well, because both must assume the
 * same field of view, distance and look-at point.
 */
#include "editor/src/app/preview_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace brinmote_editor {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
// NaN compares false with everything, itself included, so a clamp has to be written with care to
// turn it into a valid size.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

void expect_near(Vector actual, Vector expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Applies the matrix to a point and divides by w.
Vector project(const matrix4::Matrix4& m, Vector p) {
    // The w of 1 makes translation apply. The division needs a w other than 0, so the point must
    // not lie in the plane of a perspective camera's eye.
    const matrix4::Matrix4::Column c = m * matrix4::Matrix4::Column{p.x, p.y, p.z, 1.0f};
    return {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
}

TEST(PreviewMathTest, PixelSizeRoundsEachSideAndKeepsItAtLeastOnePixel) {
    struct Case {
        float width, height, scale;
        std::uint32_t pixels_wide, pixels_high;
    };
    // Converting a float that std::uint32_t cannot hold is undefined in C++, so negative, NaN and
    // huge sizes have to be settled before the conversion. They end at 1 or at the largest value.
    const Case cases[] = {
        {800.0f, 600.0f, 1.0f, 800, 600},
        {800.0f, 600.0f, 2.0f, 1600, 1200},
        {100.4f, 100.5f, 1.0f, 100, 101},  // halves round away from zero
        {333.3f, 10.0f, 1.5f, 500, 15},    // 499.95 -> 500
        {1.0f, 1.0f, 0.25f, 1, 1},         // 0.25 rounds to 0, raised to 1
        {0.0f, 0.0f, 1.0f, 1, 1},
        {-5.0f, 3.0f, 1.0f, 1, 3},
        {nan, 2.0f, 1.0f, 1, 2},
        {5e9f, inf, 1.0f, 4294967295u, 4294967295u},  // saturates
        {4294967040.0f, 1.0f, 1.0f, 4294967040u, 1},  // largest float below 2^32 still fits
    };
    for (const Case& c : cases) {
        const PixelSize size = pixel_size(c.width, c.height, c.scale);
        EXPECT_EQ(size.width, c.pixels_wide) << c.width << " x " << c.scale;
        EXPECT_EQ(size.height, c.pixels_high) << c.height << " x " << c.scale;
    }
}

TEST(PreviewMathTest, OrbitTurnsYawFreelyAndStopsPitchAtItsLimits) {
    struct Case {
        float yaw, pitch, dx, dy;
        float expected_yaw, expected_pitch;
    };
    // A pixel of drag is worth 0.01 radians, with yaw running against it: 10 right gives 0 - 0.1,
    // and 5 down gives 0.35 + 0.05 = 0.4. The pitch limit of 1.4 lies below a quarter turn (about
    // 1.571), so the view never becomes parallel to the up vector, where look_at has no right
    // direction.
    const Case cases[] = {
        {0.0f, 0.35f, 10.0f, 5.0f, -0.1f, 0.4f},
        {0.0f, 0.35f, -20.0f, -5.0f, 0.2f, 0.3f},
        {0.0f, 0.35f, 0.0f, 1e6f, 0.0f, 1.4f},
        {0.0f, 0.35f, 0.0f, -1e6f, 0.0f, -1.4f},
        {0.0f, 1.4f, 0.0f, 1.0f, 0.0f, 1.4f},
        {100.0f, 0.0f, 1e4f, 0.0f, 0.0f, 0.0f},  // yaw is never wrapped
    };
    for (const Case& c : cases) {
        const OrbitAngles angles = orbit(c.yaw, c.pitch, c.dx, c.dy);
        EXPECT_NEAR(angles.yaw, c.expected_yaw, 1e-5f);
        EXPECT_NEAR(angles.pitch, c.expected_pitch, 1e-6f);
    }
    // Many small drags stop at the same limit as one large one.
    OrbitAngles angles{0.0f, 0.35f};
    for (int i = 0; i < 1000; ++i) {
        angles = orbit(angles.yaw, angles.pitch, 3.0f, 3.0f);
    }
    // Exact, because the clamp returns the limit itself, while yaw gathers rounding over 1000
    // additions of -0.03 and needs a tolerance.
    EXPECT_EQ(angles.pitch, 1.4f);
    EXPECT_NEAR(angles.yaw, -30.0f, 1e-3f);
}

TEST(PreviewMathTest, StepIsCappedAtATenthOfASecond) {
    EXPECT_EQ(capped_step(0.016f), 0.016f);
    EXPECT_EQ(capped_step(0.1f), 0.1f);
    // After a stall the simulation moves on by 0.1 s at most, instead of taking one huge step.
    EXPECT_EQ(capped_step(3.0f), 0.1f);
    EXPECT_EQ(capped_step(0.0f), 0.0f);
}

TEST(PreviewMathTest, PathRateIsTwiceTheSpeedAndNeverNegative) {
    EXPECT_EQ(path_rate(1.0f), 2.0f);
    EXPECT_EQ(path_rate(4.0f), 8.0f);
    EXPECT_EQ(path_rate(0.0f), 0.0f);
    // A negative speed stops the emitter rather than running the path backwards.
    EXPECT_EQ(path_rate(-3.0f), 0.0f);
}

TEST(PreviewMathTest, PathsFollowTheirCurvesAtRadiusOneAndAHalf) {
    const float rate = 2.0f;
    struct Case {
        PreviewMotion motion;
        float phase;
        Vector position, velocity;
    };
    const float half_pi = 1.5707964f;
    const Case cases[] = {
        {PreviewMotion::Circle, 0.0f, {1.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f}},
        {PreviewMotion::Circle, half_pi, {0.0f, 0.0f, 1.5f}, {-3.0f, 0.0f, 0.0f}},
        {PreviewMotion::Line, 0.0f, {0.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}},
        {PreviewMotion::Line, half_pi, {1.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {PreviewMotion::Figure8, 0.0f, {0.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 3.0f}},
        {PreviewMotion::Figure8, half_pi / 2, {1.0606601f, 0.0f, 0.75f}, {2.1213203f, 0.0f, 0.0f}},
        {PreviewMotion::Static, 1.0f, {}, {}},
        {PreviewMotion::MouseFollow, 1.0f, {}, {}},
    };
    for (const Case& c : cases) {
        const EmitterPose pose = path_pose(c.motion, c.phase, rate);
        SCOPED_TRACE(static_cast<int>(c.motion));
        expect_near(pose.position, c.position);
        expect_near(pose.velocity, c.velocity);
    }
}

TEST(PreviewMathTest, PathVelocityIsTheDerivativeOfThePosition) {
    const float rate = 3.0f;
    const float h = 1e-3f;
    for (PreviewMotion motion :
         {PreviewMotion::Circle, PreviewMotion::Line, PreviewMotion::Figure8}) {
        for (float phase : {0.3f, 1.7f, 4.0f}) {
            const Vector ahead = path_pose(motion, phase + h, rate).position;
            // A central difference, whose error shrinks with the square of h. The factor rate /
            // (2h) is 1500 here and also magnifies the float rounding of the positions, hence the
            // wide tolerance below.
            const Vector behind = path_pose(motion, phase - h, rate).position;
            // d/dt p(phase) = p'(phase) * rate
            const Vector numeric = (ahead - behind) * (rate / (2.0f * h));
            expect_near(path_pose(motion, phase, rate).velocity, numeric, 2e-2f);
        }
    }
}

TEST(PreviewMathTest, AdvanceMotionMovesThePhaseOnlyOnPaths) {
    Editor editor;
    MotionState state;
    const PixelSize size{400, 300};

    editor.motion = PreviewMotion::Static;
    EmitterPose pose = advance_motion(state, editor, 0.05f, std::nullopt, size);
    EXPECT_EQ(state.phase, 0.0f);
    expect_near(pose.position, {});

    editor.motion = PreviewMotion::Circle;
    editor.path_speed = 1.0f;
    // The phase grows by path_rate(speed) * dt: 2 * 0.25 = 0.5. The pose belongs to the phase
    // after the step, not before it.
    pose = advance_motion(state, editor, 0.25f, std::nullopt, size);
    EXPECT_FLOAT_EQ(state.phase, 0.5f);
    expect_near(pose.position, {1.5f * std::cos(0.5f), 0.0f, 1.5f * std::sin(0.5f)});

    // The phase is shared: switching paths continues from where the last one stood.
    editor.motion = PreviewMotion::Line;
    pose = advance_motion(state, editor, 0.25f, std::nullopt, size);
    EXPECT_FLOAT_EQ(state.phase, 1.0f);
    expect_near(pose.position, {1.5f * std::sin(1.0f), 0.0f, 0.0f});

    // Mouse-follow keeps the phase as it is.
    editor.motion = PreviewMotion::MouseFollow;
    advance_motion(state, editor, 0.25f, std::array<float, 2>{200.0f, 150.0f}, size);
    EXPECT_FLOAT_EQ(state.phase, 1.0f);
}

TEST(PreviewMathTest, NegativePathSpeedHoldsTheEmitterAtItsLastPathPosition) {
    Editor editor;
    editor.motion = PreviewMotion::Figure8;
    MotionState state;
    advance_motion(state, editor, 0.1f, std::nullopt, {100, 100});
    const float phase = state.phase;
    editor.path_speed = -2.0f;
    const EmitterPose pose = advance_motion(state, editor, 0.1f, std::nullopt, {100, 100});
    // Equality is exact, as a rate of 0 adds nothing to the phase. The velocity must be zero too,
    // or particles would inherit motion from an emitter that stands still.
    EXPECT_EQ(state.phase, phase);
    expect_near(pose.position, path_pose(PreviewMotion::Figure8, phase, 2.0f).position);
    expect_near(pose.velocity, {});
}

TEST(PreviewMathTest, FollowTargetIsThePointOfPlaneZZeroUnderTheCursor) {
    struct Case {
        std::array<float, 2> hover;
        float width, height;
        Vector target;
    };
    // The camera stands 5 in front of the plane with a vertical field of view of 45 degrees, so
    // half the visible height is 5 * tan(22.5 degrees) = 2.0710678. Half the width is that times
    // the aspect, 4/3 for 400 by 300. Everything is centred on y = 0.5, the look-at height, and
    // the cursor's y grows downwards while the world's grows upwards.
    const Case cases[] = {
        {{200.0f, 150.0f}, 400.0f, 300.0f, {0.0f, 0.5f, 0.0f}},                      // centre
        {{200.0f, 0.0f}, 400.0f, 300.0f, {0.0f, 0.5f + 2.0710678f, 0.0f}},           // top edge
        {{200.0f, 300.0f}, 400.0f, 300.0f, {0.0f, 0.5f - 2.0710678f, 0.0f}},         // bottom edge
        {{400.0f, 150.0f}, 400.0f, 300.0f, {4.0f / 3.0f * 2.0710678f, 0.5f, 0.0f}},  // right
        {{0.0f, 0.0f}, 100.0f, 100.0f, {-2.0710678f, 0.5f + 2.0710678f, 0.0f}},
    };
    for (const Case& c : cases) {
        expect_near(follow_target(c.hover, c.width, c.height), c.target);
    }
}

TEST(PreviewMathTest, FollowTargetMatchesTheFixedCameraProjection) {
    // The target must project back onto the cursor through the mouse-follow camera.
    const PixelSize size{640, 360};
    const matrix4::Matrix4 camera =
        preview_view_projection(camera_eye(PreviewMotion::MouseFollow, 0.0f, 0.0f), size);
    for (std::array<float, 2> hover :
         {std::array<float, 2>{10.0f, 20.0f}, {600.0f, 350.0f}, {320.0f, 180.0f}}) {
        const Vector target = follow_target(hover, 640.0f, 360.0f);
        const Vector clip = project(camera, target);
        // Clip space runs from -1 to 1, so x maps to pixels by x * 0.5 + 0.5 times the width; y is
        // flipped because pixel rows count from the top. If the camera's field of view or distance
        // changed in only one of the two functions, this would miss the cursor.
        EXPECT_NEAR((clip.x * 0.5f + 0.5f) * 640.0f, hover[0], 1e-2f);
        EXPECT_NEAR((0.5f - clip.y * 0.5f) * 360.0f, hover[1], 1e-2f);
    }
}

TEST(PreviewMathTest, FollowBlendUsesAtLeastTenMillisecondsOfDelay) {
    struct Case {
        float dt, delay, blend;
    };
    // The blend is dt / max(delay, 0.01), capped at 1: 0.015 / 0.15 = 0.1, and 0.3 / 0.15 = 2
    // becomes 1. The lower bound on the delay avoids a division by zero, and the cap keeps the
    // emitter from overshooting the cursor.
    const Case cases[] = {
        {0.015f, 0.15f, 0.1f}, {0.3f, 0.15f, 1.0f},  {0.01f, 0.0f, 1.0f},
        {0.02f, -1.0f, 1.0f},  {0.005f, 0.0f, 0.5f}, {0.0f, 0.15f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(follow_blend(c.dt, c.delay), c.blend) << c.dt << " / " << c.delay;
    }
}

TEST(PreviewMathTest, FollowStepIsOneFusedMultiplyAddPerComponent) {
    const Vector from{0.1f, -0.3f, 7.0f};
    const Vector target{1.7f, 2.9f, -0.3f};
    const float blend = 0.337f;
    const EmitterPose pose = follow_step(from, target, blend, 0.016f);
    for (std::size_t i = 0; i < 3; ++i) {
        // std::fma rounds once, a separate multiplication and addition twice, which can differ in
        // the last bit. EXPECT_EQ therefore holds the function to this exact form and argument
        // order.
        const float expected = std::fma(target[i] - from[i], blend, from[i]);
        EXPECT_EQ(pose.position[i], expected) << i;
        EXPECT_EQ(pose.velocity[i], (expected - from[i]) / 0.016f) << i;
    }
}

TEST(PreviewMathTest, FollowStepOfNoTimeHasNoVelocity) {
    // The position still moves the whole way, but dividing 1 by 0.00001 s would give a speed of
    // 100000, so so short a step reports no velocity.
    const EmitterPose pose = follow_step({0, 0, 0}, {1, 1, 0}, 1.0f, 0.00001f);
    expect_near(pose.position, {1, 1, 0});
    EXPECT_EQ(pose.velocity, (Vector{0.0f, 0.0f, 0.0f}));
}

TEST(PreviewMathTest, MouseFollowJumpsToTheCursorWithoutDelayAndRestsWhenItLeaves) {
    Editor editor;
    editor.motion = PreviewMotion::MouseFollow;
    editor.follow_delay = 0.0f;
    MotionState state;
    const PixelSize size{300, 300};

    EmitterPose pose =
        advance_motion(state, editor, 0.02f, std::array<float, 2>{150.0f, 0.0f}, size);
    expect_near(pose.position, {0.0f, 0.5f + 2.0710678f, 0.0f});
    expect_near(state.follow_position, pose.position);
    // With no delay the blend is 0.02 / 0.01, capped at 1, so the whole way from the origin is
    // covered in one step and the velocity is that distance over 0.02 s.
    EXPECT_NEAR(pose.velocity.y, (0.5f + 2.0710678f) / 0.02f, 1e-2f);

    // The cursor leaves: the emitter stays and stands still.
    pose = advance_motion(state, editor, 0.02f, std::nullopt, size);
    expect_near(pose.position, {0.0f, 0.5f + 2.0710678f, 0.0f});
    EXPECT_EQ(pose.velocity, (Vector{0.0f, 0.0f, 0.0f}));
}

TEST(PreviewMathTest, MouseFollowSmoothsTowardsTheCursor) {
    Editor editor;
    editor.motion = PreviewMotion::MouseFollow;
    editor.follow_delay = 0.15f;
    MotionState state;
    const std::array<float, 2> centre{50.0f, 50.0f};  // targets (0, 0.5, 0)
    const EmitterPose first = advance_motion(state, editor, 0.015f, centre, {100, 100});
    // The blend is 0.015 / 0.15 = 0.1, so each step covers a tenth of what remains: 0.5 * 0.1 =
    // 0.05, then 0.45 * 0.1 = 0.045. The second step works only if the state kept the first
    // position.
    expect_near(first.position, {0.0f, 0.05f, 0.0f});
    const EmitterPose second = advance_motion(state, editor, 0.015f, centre, {100, 100});
    expect_near(second.position, {0.0f, 0.05f + 0.45f * 0.1f, 0.0f});
    EXPECT_NEAR(second.velocity.y, 0.045f / 0.015f, 1e-3f);
}

TEST(PreviewMathTest, CameraEyeOrbitsAtDistanceFiveAroundTheLookAtPoint) {
    expect_near(camera_eye(PreviewMotion::Static, 0.0f, 0.0f), {0.0f, 0.5f, 5.0f});
    // The eye is the look-at point plus 5 * (sin yaw cos pitch, sin pitch, cos yaw cos pitch), so
    // a quarter turn of yaw moves it from +Z to +X.
    expect_near(camera_eye(PreviewMotion::Circle, 1.5707964f, 0.0f), {5.0f, 0.5f, 0.0f});
    expect_near(camera_eye(PreviewMotion::Line, 0.0f, 1.4f),
                {0.0f, 0.5f + 5.0f * std::sin(1.4f), 5.0f * std::cos(1.4f)});
    // Mouse-follow ignores the angles.
    expect_near(camera_eye(PreviewMotion::MouseFollow, 2.0f, -1.0f), {0.0f, 0.5f, 5.0f});

    for (float yaw : {-3.0f, 0.4f, 9.0f}) {
        for (float pitch : {-1.4f, 0.35f, 1.2f}) {
            const Vector eye = camera_eye(PreviewMotion::Figure8, yaw, pitch);
            EXPECT_NEAR(simple_vectors::length(eye - Vector{0.0f, 0.5f, 0.0f}), 5.0f, 1e-5f);
            // The gizmo gets the eye's offset from the look-at point, which must follow the same
            // angles as the camera or the axes would show a wrong direction.
            expect_near(axes_offset(PreviewMotion::Figure8, yaw, pitch),
                        eye - Vector{0.0f, 0.5f, 0.0f});
        }
    }
    expect_near(axes_offset(PreviewMotion::MouseFollow, 1.0f, 1.0f), {0.0f, 0.0f, 5.0f});
}

TEST(PreviewMathTest, PreviewCameraPutsTheLookAtPointInTheMiddle) {
    const PixelSize size{800, 450};
    const matrix4::Matrix4 camera =
        preview_view_projection(camera_eye(PreviewMotion::Static, 0.7f, 0.35f), size);
    const Vector centre = project(camera, {0.0f, 0.5f, 0.0f});
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    EXPECT_GT(centre.z, 0.0f);
    // Depth runs from 0 at the near plane to 1 at the far plane, as WebGPU expects, not from -1 as
    // in OpenGL.
    EXPECT_LT(centre.z, 1.0f);
    // Compared exactly, so the planes 0.1 and 100, the 45 degree field of view and the order of
    // the product are all fixed: the view is applied first, then the projection.
    EXPECT_EQ(camera, matrix4::Matrix4::perspective(0.7853982f, 800.0f / 450.0f, 0.1f, 100.0f) *
                          matrix4::Matrix4::look_at(camera_eye(PreviewMotion::Static, 0.7f, 0.35f),
                                                    {0.0f, 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f}));
}

TEST(PreviewMathTest, OnePixelHighPreviewUsesItsWidthAsAspect) {
    // The aspect is 300 / 1. A height of 0 would make it infinite, which is why pixel_size never
    // returns less than 1.
    const matrix4::Matrix4 camera = preview_view_projection({0.0f, 0.5f, 5.0f}, {300, 1});
    EXPECT_EQ(camera, matrix4::Matrix4::perspective(0.7853982f, 300.0f, 0.1f, 100.0f) *
                          matrix4::Matrix4::look_at({0.0f, 0.5f, 5.0f}, {0.0f, 0.5f, 0.0f},
                                                    {0.0f, 1.0f, 0.0f}));
    for (const auto& column : camera.columns()) {
        for (float value : column) {
            EXPECT_TRUE(std::isfinite(value));
        }
    }
}

TEST(PreviewMathTest, AxesProjectionIsTheFixedOrthographicMatrix) {
    const matrix4::Matrix4 p = axes_projection();
    // The braces list columns, so the last one holds the translation. 0.71428573 is 1 / 1.4, and
    // depth is (-z - 0.1) / 9.9 for planes at 0.1 and 10: a z of -5 gives 4.9 / 9.9.
    const matrix4::Matrix4 expected{{{{0.71428573f, 0, 0, 0},
                                      {0, 0.71428573f, 0, 0},
                                      {0, 0, -1.0f / 9.9f, 0},
                                      {0, 0, -0.1f / 9.9f, 1}}}};
    EXPECT_EQ(p, expected);
    // Near plane at depth 0, far plane at depth 1, half extent 1.4.
    EXPECT_NEAR(project(p, {1.4f, -1.4f, -0.1f}).z, 0.0f, 1e-6f);
    EXPECT_NEAR(project(p, {1.4f, -1.4f, -10.0f}).z, 1.0f, 1e-6f);
    expect_near(project(p, {1.4f, -1.4f, -5.0f}), {1.0f, -1.0f, 4.9f / 9.9f});
}

TEST(PreviewMathTest, AxesTurnWithTheCameraButNeverMoveOrScale) {
    for (float yaw : {0.0f, 1.0f, -2.5f}) {
        for (float pitch : {-1.4f, 0.0f, 0.35f, 1.4f}) {
            const matrix4::Matrix4 m =
                axes_view_projection(axes_offset(PreviewMotion::Static, yaw, pitch));
            // The origin sits in the middle of the gizmo, at the same depth from every angle.
            const Vector origin = project(m, {0.0f, 0.0f, 0.0f});
            // The offsets passed in have length 5, yet the origin lies 4 away from the gizmo's
            // camera: only the direction counts. That puts its depth at (4 - 0.1) / 9.9 for every
            // angle.
            EXPECT_NEAR(origin.x, 0.0f, 1e-5f);
            EXPECT_NEAR(origin.y, 0.0f, 1e-5f);
            EXPECT_NEAR(origin.z, (4.0f - 0.1f) / 9.9f, 1e-5f);
            // A unit axis is always 1 / 1.4 of the gizmo's half size or shorter on screen.
            for (Vector axis : {Vector{1, 0, 0}, Vector{0, 1, 0}, Vector{0, 0, 1}}) {
                const Vector tip = project(m, axis);
                // An axis is shortened as it turns towards the viewer, so its full length is an
                // upper bound and not an equality.
                EXPECT_LE(std::hypot(tip.x, tip.y), 0.71428573f + 1e-5f);
            }
        }
    }
    // Seen from the front, X points right and Y up.
    const matrix4::Matrix4 front = axes_view_projection({0.0f, 0.0f, 5.0f});
    expect_near(project(front, {1, 0, 0}), {0.71428573f, 0.0f, (4.0f - 0.1f) / 9.9f});
    expect_near(project(front, {0, 1, 0}), {0.0f, 0.71428573f, (4.0f - 0.1f) / 9.9f});
}

TEST(PreviewMathTest, WindStrengthGrowsWithTheWindAndIsCapped) {
    struct Case {
        Vector wind;
        float strength;
    };
    // Strength is 0.05 times the wind's length, whatever its direction, capped at 0.18: {3, 0, 4}
    // has length 5 and would give 0.25, while 3.6 just reaches the cap.
    const Case cases[] = {
        {{0, 0, 0}, 0.0f},  {{1, 0, 0}, 0.05f},  {{0, -2, 0}, 0.1f},
        {{3, 0, 4}, 0.18f}, {{10, 0, 0}, 0.18f}, {{0, 0, 3.6f}, 0.18f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(wind_strength(c.wind), c.strength);
    }
}

TEST(PreviewMathTest, TheWindOnScreenIsItsPartAlongTheViewsRightAndUp) {
    struct Case {
        Vector wind, eye, look_at;
        std::array<float, 2> on_screen;
    };
    const Case cases[] = {
        // Seen from +Z: world X is right, Y up; a wind at the eye has no screen direction.
        {{2, 0, 0}, {0, 0, 5}, {0, 0, 0}, {2, 0}},
        {{0, -3, 0}, {0, 0, 5}, {0, 0, 0}, {0, -3}},
        {{0, 0, 4}, {0, 0, 5}, {0, 0, 0}, {0, 0}},
        // Seen from +X, world -Z is right.
        {{0, 0, -1}, {5, 0, 0}, {0, 0, 0}, {1, 0}},
        // Straight down: no right is defined, nothing is drawn.
        {{1, 0, 0}, {0, 5, 0}, {0, 0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        // Right is the view direction crossed with world up, which is zero when looking straight
        // down. Normalising it there would give NaN, so that view has to yield {0, 0}.
        const std::array<float, 2> got = wind_on_screen(c.wind, c.eye, c.look_at);
        EXPECT_NEAR(got[0], c.on_screen[0], 1e-6f);
        EXPECT_NEAR(got[1], c.on_screen[1], 1e-6f);
    }
    EXPECT_FLOAT_EQ(wind_indicator_opacity({0.0f, 0.0f}), 0.0f);
    // Length 1 gives 0.2; at the same rate length 5 would give 1.0, but the opacity stops at 0.7.
    EXPECT_FLOAT_EQ(wind_indicator_opacity({3.0f, 4.0f}), 0.7f);
    EXPECT_FLOAT_EQ(wind_indicator_opacity({1.0f, 0.0f}), 0.2f);
}

TEST(PreviewMathTest, TheIndicatorDriftsWithTheWindOnScreen) {
    std::array<float, 2> offset{0.0f, 0.0f};
    // The offset moves by half the wind times dt: 2 * 0.5 * 0.1 = 0.1 and -4 * 0.5 * 0.1 = -0.2.
    // The opposite wind for the same time brings it back, so nothing but the sum of the steps is
    // kept.
    offset = advance_wind_offset(offset, {2.0f, -4.0f}, 0.1f);
    EXPECT_FLOAT_EQ(offset[0], 0.1f);
    EXPECT_FLOAT_EQ(offset[1], -0.2f);
    offset = advance_wind_offset(offset, {-2.0f, 4.0f}, 0.1f);
    EXPECT_NEAR(offset[0], 0.0f, 1e-7f);
    EXPECT_NEAR(offset[1], 0.0f, 1e-7f);
}

}  // namespace
}  // namespace brinmote_editor
