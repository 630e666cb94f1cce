#pragma once

#include <array>
#include <cstddef>

namespace brinmote {

// Mirror of struct `Camera` in particle.wgsl (group 0, binding 0).
struct CameraUniform {
    std::array<float, 16> view_projection;  // column-major
    float near;
    float far;
    float fade_distance;
    float soft_enabled;  // 0.0 or 1.0
};

static_assert(sizeof(CameraUniform) == 80);
static_assert(offsetof(CameraUniform, near) == 64);
static_assert(offsetof(CameraUniform, far) == 68);
static_assert(offsetof(CameraUniform, fade_distance) == 72);
static_assert(offsetof(CameraUniform, soft_enabled) == 76);

}  // namespace brinmote
