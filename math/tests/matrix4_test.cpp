/*
 * Checks the matrix code by sending points with known results through it: the storage order, the
 * order of products, the depth range and field of view of the projection, and the axes of the view
 * matrix. Exact comparison is used where the arithmetic leaves no rounding, and a small tolerance
 * elsewhere.
 */
#include "math/matrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace math_test {
namespace {

using matrix4::Matrix4;
using simple_vectors::Vector;

Matrix4 translation(float x, float y, float z) {
    Matrix4 m = Matrix4::identity();
    m.cols[3] = {x, y, z, 1};
    return m;
}

Matrix4 scale(float s) {
    Matrix4 m = Matrix4::identity();
    // The last diagonal entry stays 1; scaling it too would cancel the scale after a divide by w.
    m.cols[0][0] = m.cols[1][1] = m.cols[2][2] = s;
    return m;
}

TEST(Matrix4, ColumnsAreStoredInOrderWithTranslationLast) {
    const Matrix4 m = translation(1, 2, 3);
    const auto& columns = m.columns();
    // The inner parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(columns[3], (Matrix4::Column{1, 2, 3, 1}));
    EXPECT_EQ(columns[0], (Matrix4::Column{1, 0, 0, 0}));
    // A uniform buffer takes the columns as 16 floats in a row, so padding between them must not
    // appear.
    static_assert(sizeof(m.columns()) == 16 * sizeof(float));
}

TEST(Matrix4, ProductAppliesTheRightFactorFirst) {
    const Matrix4::Column point{1, 0, 0, 1};
    // Scale then translate: 1 * 2 + 10.
    EXPECT_EQ((translation(10, 0, 0) * scale(2)) * point, (Matrix4::Column{12, 0, 0, 1}));
    // Translate then scale: (1 + 10) * 2.
    EXPECT_EQ((scale(2) * translation(10, 0, 0)) * point, (Matrix4::Column{22, 0, 0, 1}));
    EXPECT_EQ(Matrix4::identity() * translation(1, 2, 3), translation(1, 2, 3));
}

TEST(Matrix4, PerspectiveMapsNearToDepthZeroAndFarToDepthOne) {
    const Matrix4 p = Matrix4::perspective(std::numbers::pi_v<float> / 2, 1.0f, 0.1f, 100.0f);
    const auto near_point = p * Matrix4::Column{0, 0, -0.1f, 1};
    const auto far_point = p * Matrix4::Column{0, 0, -100.0f, 1};
    // Dividing by w gives the depth; the tolerance covers rounding in the two depth terms, which
    // should cancel at the near plane.
    EXPECT_NEAR(near_point[2] / near_point[3], 0.0f, 1e-6f);
    EXPECT_NEAR(far_point[2] / far_point[3], 1.0f, 1e-6f);
    EXPECT_EQ(near_point[3], 0.1f);  // w carries the distance along -Z
    // fov of 90 degrees: a point at 45 degrees up lands on the top edge.
    const auto edge = p * Matrix4::Column{0, 5, -5, 1};
    EXPECT_NEAR(edge[1] / edge[3], 1.0f, 1e-6f);
    const Matrix4 wide = Matrix4::perspective(std::numbers::pi_v<float> / 2, 2.0f, 0.1f, 100.0f);
    // Twice the width halves the x scale: 1 / 2 = 0.5, while the y scale depends on `fov` alone.
    EXPECT_NEAR(wide.cols[0][0], 0.5f, 1e-6f);
    EXPECT_EQ(wide.cols[2][3], -1.0f);
    EXPECT_EQ(wide.cols[3][3], 0.0f);
}

TEST(Matrix4, LookAtDownTheZAxisIsATranslation) {
    const Matrix4 view = Matrix4::look_at(Vector{0, 0, 5}, Vector{}, Vector{0, 1, 0});
    // Exact equality holds because the axes come out as whole unit vectors; the negated zero dot
    // products give -0, which compares equal to 0.
    EXPECT_EQ(view, translation(0, 0, -5));
}

TEST(Matrix4, LookAtPutsTheTargetStraightAheadAndUpUp) {
    const Vector eye{3, 4, 5};
    const Vector target{1, -1, 2};
    const Matrix4 view = Matrix4::look_at(eye, target, Vector{0, 1, 0});
    const auto ahead = view * Matrix4::Column{target.x, target.y, target.z, 1};
    const float distance = simple_vectors::length(eye - target);
    EXPECT_NEAR(ahead[0], 0.0f, 1e-5f);
    EXPECT_NEAR(ahead[1], 0.0f, 1e-5f);
    // The offset from target to eye is (2, 5, 3), so the target lies sqrt(38), about 6.16, along
    // -Z.
    EXPECT_NEAR(ahead[2], -distance, 1e-5f);
    const auto eye_in_view = view * Matrix4::Column{eye.x, eye.y, eye.z, 1};
    EXPECT_NEAR(eye_in_view[0], 0.0f, 1e-5f);
    EXPECT_NEAR(eye_in_view[2], 0.0f, 1e-5f);
    // World up stays in the upper half of the view.
    const auto up = view * Matrix4::Column{0, 1, 0, 0};
    EXPECT_GT(up[1], 0.0f);
    // The w of 0 makes this a direction, untouched by the translation. Its x is the y part of the
    // right axis, which is zero because that axis is perpendicular to world up.
    EXPECT_NEAR(up[0], 0.0f, 1e-6f);
}

TEST(Matrix4, LookAtWithoutADirectionIsNotFinite) {
    const Matrix4 same = Matrix4::look_at(Vector{1, 1, 1}, Vector{1, 1, 1}, Vector{0, 1, 0});
    // This entry is the x of the backward axis, 0 / 0 when eye and target coincide.
    EXPECT_FALSE(std::isfinite(same.cols[0][2]));
    const Matrix4 parallel = Matrix4::look_at(Vector{0, 5, 0}, Vector{}, Vector{0, 1, 0});
    // Here the backward axis is finite, (0, 1, 0), but its cross product with `up` is zero, so the
    // right axis is the one that fails.
    EXPECT_FALSE(std::isfinite(parallel.cols[0][0]));
}

}  // namespace
}  // namespace math_test
