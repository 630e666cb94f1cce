#pragma once

#include <array>
#include <cstddef>

#include "gpu/handles.h"
#include "gpu/uniform_binding.h"
#include "math/matrix4.h"
#include "math/simple_vectors.h"

namespace brinmote_editor {

// Mirror of struct `Uniform` in ground_grid.wgsl (group 0, binding 0).
struct GridUniform {
    std::array<float, 16> view_projection;  // column-major
    std::array<float, 3> eye;
    float fade_distance;         // world units from the eye where the lines are gone
    std::array<float, 4> color;  // straight alpha: the lines' colour and strongest opacity
    float line_width;            // target pixels
    std::array<float, 3> reserved;
};
static_assert(sizeof(GridUniform) == 112);
static_assert(offsetof(GridUniform, eye) == 64);
static_assert(offsetof(GridUniform, fade_distance) == 76);
static_assert(offsetof(GridUniform, color) == 80);
static_assert(offsetof(GridUniform, line_width) == 96);

inline constexpr std::array<float, 4> k_grid_color = {0.62f, 0.64f, 0.7f, 0.45f};
inline constexpr float k_grid_line_width = 1.0f;  // pixels shown on screen
// The lines are gone at this many times the eye's distance from what it looks at.
inline constexpr float k_grid_fade_factor = 3.0f;

// The preview's ground: lines one unit apart on the plane y = 0, behind the particles, fading
// with the distance from the eye.
struct GroundGridRenderer {
    GroundGridRenderer(WGPUDevice device, WGPUTextureFormat color_format);

    // Writes the whole uniform. `pixel_scale` is the target's pixels per pixel shown (lines are
    // never under one target pixel).
    void set_camera(WGPUQueue queue, const matrix4::Matrix4& view_projection,
                    simple_vectors::Vector eye, float fade_distance,
                    float pixel_scale = 1.0f) const;

    // Two triangles.
    void draw(WGPURenderPassEncoder pass) const;

    gpu::UniformPipeline drawing;
};

}  // namespace brinmote_editor
