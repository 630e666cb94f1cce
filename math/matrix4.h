#pragma once

#include <array>

#include "math/simple_vectors.h"

namespace matrix4 {

// A 4x4 single-precision matrix stored as four columns of four (column-major): column j holds
// the j-th basis vector, column 3 the translation. Element (row i, column j) is cols[j][i].
// The columns in order are exactly what WGSL's mat4x4<f32> expects in a uniform buffer.
struct Matrix4 {
    using Column = std::array<float, 4>;

    std::array<Column, 4> cols{};

    constexpr const std::array<Column, 4>& columns() const { return cols; }

    static constexpr Matrix4 identity() {
        return {{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}};
    }

    // Right-handed perspective projection with clip-space depth 0 at `near` and 1 at `far`.
    // `fov` is the full vertical field of view in radians, `aspect` width over height.
    static Matrix4 perspective(float fov, float aspect, float near, float far);

    // View matrix of a camera at `eye` looking at `target`; the camera looks along its own -Z.
    // Eye equal to target, or `up` parallel to the view direction, gives non-finite entries.
    static Matrix4 look_at(simple_vectors::Vector eye, simple_vectors::Vector target,
                           simple_vectors::Vector up);

    friend constexpr bool operator==(const Matrix4&, const Matrix4&) = default;
};

// Ordinary matrix product: a point transformed by a * b is transformed by b first.
Matrix4 operator*(const Matrix4& a, const Matrix4& b);

// The matrix applied to a homogeneous column vector (x, y, z, w).
Matrix4::Column operator*(const Matrix4& m, const Matrix4::Column& v);

}  // namespace matrix4
