#pragma once

#include <array>
#include <cstddef>

#include "gpu/handles.h"
#include "gpu/uniform_binding.h"
#include "math/matrix4.h"

namespace brinmote_editor {

// Mirror of struct `Uniform` in axis.wgsl (group 0, binding 0).
struct AxisUniform {
    std::array<float, 16> view_projection;  // column-major
    std::array<float, 2> viewport;          // the gizmo viewport's size in pixels
    float thickness;                        // line width in pixels
    float reserved;
};
static_assert(sizeof(AxisUniform) == 80);
static_assert(offsetof(AxisUniform, viewport) == 64);
static_assert(offsetof(AxisUniform, thickness) == 72);

// Mirror of struct `InstanceInput` in axis.wgsl: one axis, 36 bytes.
struct AxisInstance {
    std::array<float, 3> start;
    std::array<float, 3> end;
    std::array<float, 3> color;  // RGB
};
static_assert(sizeof(AxisInstance) == 36);

inline constexpr float k_gizmo_size = 110.0f;
inline constexpr float k_gizmo_margin = 14.0f;
inline constexpr float k_axis_thickness = 4.0f;

// The gizmo's viewport in a target of the given pixel size: 110 x 110 pixels, 14 from the right
// and top edges; in low targets it moves up to rest on the bottom edge, and in tiny ones it
// reaches past the target and is clipped there. In a target rendered at `scale` times the size
// shown, sizes and margins scale alike, so the gizmo looks the same once the target is stretched.
struct GizmoViewport {
    float x = 0.0f;
    float y = 0.0f;
    float width = k_gizmo_size;
    float height = k_gizmo_size;
};
GizmoViewport gizmo_viewport(float target_width, float target_height, float scale = 1.0f);

// The preview's orientation gizmo: the X, Y and Z axes as red, green and blue lines of constant
// pixel width in a small viewport of their own in the top-right corner.
struct AxisRenderer {
    AxisRenderer(WGPUDevice device, WGPUTextureFormat color_format);

    // Writes the whole uniform: the matrix, the gizmo's size and the line width.
    void set_camera(WGPUQueue queue, const matrix4::Matrix4& view_projection) const;

    // Sets the gizmo viewport, which stays for the rest of the pass: draw the axes last.
    void draw(WGPURenderPassEncoder pass, float target_width, float target_height,
              float scale = 1.0f) const;

    gpu::UniformPipeline drawing;
    gpu::Buffer instance_buffer;
};

}  // namespace brinmote_editor
