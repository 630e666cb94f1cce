#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "editor/src/shape_outline/outline_geometry.h"
#include "gpu/handles.h"
#include "gpu/uniform_binding.h"
#include "math/matrix4.h"
#include "math/simple_vectors.h"
#include "src/effect/particle_effect.h"

namespace brinmote_editor {

// Mirror of struct `Uniform` in shape_outline.wgsl (group 0, binding 0).
struct OutlineUniform {
    std::array<float, 16> view_projection;  // column-major
    std::array<float, 3> origin;            // the emitter's position
    float thickness;                        // line width in target pixels
    std::array<float, 2> viewport;          // the target's size in pixels
    std::array<float, 2> reserved;
    std::array<float, 4> color;  // straight alpha
};
static_assert(sizeof(OutlineUniform) == 112);
static_assert(offsetof(OutlineUniform, origin) == 64);
static_assert(offsetof(OutlineUniform, thickness) == 76);
static_assert(offsetof(OutlineUniform, viewport) == 80);
static_assert(offsetof(OutlineUniform, color) == 96);

// Mirror of struct `InstanceInput` in shape_outline.wgsl: one segment, 24 bytes.
struct OutlineInstance {
    std::array<float, 3> start;
    std::array<float, 3> end;
};
static_assert(sizeof(OutlineInstance) == 24);

inline constexpr float k_outline_thickness = 1.5f;  // pixels shown on screen
inline constexpr std::array<float, 4> k_outline_color = {1.0f, 0.85f, 0.35f, 0.85f};
// The layers other than the selected one: the same hue, fainter, so the edited one stands out.
inline constexpr std::array<float, 4> k_other_outline_color = {1.0f, 0.85f, 0.35f, 0.3f};

// The emitter shape's outline drawn as thin lines of constant pixel width at the emitter.
struct ShapeOutlineRenderer {
    // Starts with the outline of a point.
    ShapeOutlineRenderer(WGPUDevice device, WGPUQueue queue, WGPUTextureFormat color_format);

    // Uploads the outline of `shape` when it differs from the one drawn; otherwise does nothing,
    // so calling it every frame costs no upload.
    void set_shape(WGPUQueue queue, const brinmote::EmitterShape& shape);

    // Writes the whole uniform. `pixel_scale` is the target's pixels per pixel shown, so lines
    // keep their width on screen in a target rendered at a lower resolution (never under one
    // target pixel, where they would break up).
    void set_camera(WGPUQueue queue, const matrix4::Matrix4& view_projection,
                    simple_vectors::Vector origin, float target_width, float target_height,
                    float pixel_scale = 1.0f,
                    const std::array<float, 4>& color = k_outline_color) const;

    void draw(WGPURenderPassEncoder pass) const;

    gpu::UniformPipeline drawing;
    gpu::Buffer instance_buffer;   // room for the longest outline
    brinmote::EmitterShape shape;  // the one in the instance buffer
    std::uint32_t segment_count = 0;
};

}  // namespace brinmote_editor
