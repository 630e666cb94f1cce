#pragma once

#include <cmath>
#include <cstddef>

namespace simple_vectors {

// Three single-precision components, x, y and z. A plain value: positions, velocities, gravity
// and wind all use it. Every operation is a pure function; nothing allocates.
struct Vector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr float& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr float operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr Vector& operator+=(Vector b) {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    constexpr Vector& operator-=(Vector b) {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    constexpr Vector& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr Vector& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    friend constexpr bool operator==(const Vector&, const Vector&) = default;
};

constexpr Vector operator+(Vector a, Vector b) {
    return a += b;
}
constexpr Vector operator-(Vector a, Vector b) {
    return a -= b;
}
constexpr Vector operator-(Vector a) {
    return {-a.x, -a.y, -a.z};
}
constexpr Vector operator*(Vector a, float s) {
    return a *= s;
}
constexpr Vector operator*(float s, Vector a) {
    return a *= s;
}
constexpr Vector operator/(Vector a, float s) {
    return a /= s;
}

// The dot product. The sum starts from 0 and adds the products in x, y, z order, so results
// (including the sign of a zero) are the same everywhere.
constexpr float operator*(Vector a, Vector b) {
    float sum = 0.0f;
    sum += a.x * b.x;
    sum += a.y * b.y;
    sum += a.z * b.z;
    return sum;
}

constexpr Vector cross(Vector a, Vector b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float length(Vector a) {
    return std::sqrt(a * a);
}

// Divides by the length without a guard: the zero vector gives non-finite components.
inline Vector normalise(Vector a) {
    return a / length(a);
}

}  // namespace simple_vectors
