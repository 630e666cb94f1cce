#include "math/simple_vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

namespace math_test {
namespace {

using simple_vectors::Vector;

TEST(SimpleVectors, ComponentWiseArithmetic) {
    Vector a{1.0f, -2.0f, 3.5f};
    const Vector b{0.5f, 4.0f, -1.5f};
    EXPECT_EQ(a + b, (Vector{1.5f, 2.0f, 2.0f}));
    EXPECT_EQ(a * 2.0f, (Vector{2.0f, -4.0f, 7.0f}));
    EXPECT_EQ(a / 2.0f, (Vector{0.5f, -1.0f, 1.75f}));
    a += b;
    EXPECT_EQ(a, (Vector{1.5f, 2.0f, 2.0f}));
    a *= -2.0f;
    EXPECT_EQ(a, (Vector{-3.0f, -4.0f, -4.0f}));
}

TEST(SimpleVectors, ProductOfTwoVectorsIsTheirDotProduct) {
    static_assert(std::is_same_v<decltype(Vector{} * Vector{}), float>);
    EXPECT_EQ((Vector{1, 2, 3} * Vector{4, -5, 6}), 12.0f);
    // The sum starts at +0, so two negative-zero products still give +0.
    const float zero = Vector{-0.0f, 0, 0} * Vector{1.0f, 0, 0};
    EXPECT_FALSE(std::signbit(zero));
    // x, then y, then z: 1e8 + 1 - 1e8 in float loses the 1 only in this order.
    EXPECT_EQ((Vector{1e8f, 1.0f, -1e8f} * Vector{1, 1, 1}), 0.0f);
    EXPECT_EQ((Vector{1e8f, -1e8f, 1.0f} * Vector{1, 1, 1}), 1.0f);
}

TEST(SimpleVectors, DivisionDividesRatherThanMultipliesByTheReciprocal) {
    // 1/3 as a float times 3 differs from 3/3 in the last bit for some values; 0.3 is one.
    const Vector v{0.3f, 0.7f, 1.1f};
    const Vector q = v / 3.0f;
    EXPECT_EQ(q.x, 0.3f / 3.0f);
    EXPECT_EQ(q.y, 0.7f / 3.0f);
    EXPECT_EQ(q.z, 1.1f / 3.0f);
}

TEST(SimpleVectors, CrossProductIsRightHanded) {
    EXPECT_EQ(cross(Vector{1, 0, 0}, Vector{0, 1, 0}), (Vector{0, 0, 1}));
    EXPECT_EQ(cross(Vector{0, 1, 0}, Vector{0, 0, 1}), (Vector{1, 0, 0}));
    EXPECT_EQ(normalise(Vector{3, 0, 4}), (Vector{0.6f, 0, 0.8f}));
    EXPECT_TRUE(std::isnan(normalise(Vector{}).x));
}

}  // namespace
}  // namespace math_test
