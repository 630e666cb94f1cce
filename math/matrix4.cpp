/*
 * Builds projection and view matrices and multiplies matrices with columns and with each other.
 * The matrix product is made of matrix-by-column products, so both follow the same column-major
 * layout.
 */
#include "math/matrix4.h"

#include <cmath>

namespace matrix4 {

using simple_vectors::Vector;

Matrix4 Matrix4::perspective(float fov, float aspect, float near, float far) {
    const float f = 1.0f / std::tan(fov * 0.5f);
    Matrix4 m;
    m.cols[0] = {f / aspect, 0, 0, 0};
    m.cols[1] = {0, f, 0, 0};
    // The -1 puts -z into w for the perspective divide. With near 1 and far 3 both depth terms are
    // -1.5: z = -3 gives (4.5 - 1.5) / 3 = 1.
    m.cols[2] = {0, 0, far / (near - far), -1};
    m.cols[3] = {0, 0, near * far / (near - far), 0};
    return m;
}

Matrix4 Matrix4::look_at(Vector eye, Vector target, Vector up) {
    const Vector f = simple_vectors::normalise(eye - target);                  // backward
    const Vector s = simple_vectors::normalise(simple_vectors::cross(up, f));  // right
    // Already of unit length, because f and s are perpendicular unit vectors.
    const Vector u = simple_vectors::cross(f, s);                              // up
    Matrix4 m;
    // The camera axes fill the rows, not the columns: this is the inverse of the camera's
    // rotation.
    m.cols[0] = {s.x, u.x, f.x, 0};
    m.cols[1] = {s.y, u.y, f.y, 0};
    m.cols[2] = {s.z, u.z, f.z, 0};
    m.cols[3] = {-(s * eye), -(u * eye), -(f * eye), 1};
    return m;
}

Matrix4::Column operator*(const Matrix4& m, const Matrix4::Column& v) {
    Matrix4::Column out{};
    for (int i = 0; i < 4; ++i) {
        out[i] =
            m.cols[0][i] * v[0] + m.cols[1][i] * v[1] + m.cols[2][i] * v[2] + m.cols[3][i] * v[3];
    }
    return out;
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    for (int j = 0; j < 4; ++j) {
        out.cols[j] = a * b.cols[j];
    }
    return out;
}

}  // namespace matrix4
