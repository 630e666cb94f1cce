/*
 * Draws the three axes as instanced line bands in a small viewport of their own. The constructor
 * builds the pipeline and fills an instance buffer that stays unchanged; set_camera queues the
 * uniform, and draw binds both and issues a single call. Queue writes land before the next submit,
 * so set_camera has to run before the pass is submitted, and the last of several calls wins.
 */
#include "editor/src/axes/axis_renderer.h"

#include <algorithm>
#include <cstring>

#include "editor/src/overlays/line_band_pipeline.h"
#include "embedded/axis_wgsl.h"
#include "gpu/gpu.h"

namespace brinmote_editor {
namespace {

using gpu::to_wgpu;

constexpr std::array<AxisInstance, 3> k_axes{{
    {{0, 0, 0}, {1, 0, 0}, {0.9f, 0.2f, 0.2f}},
    {{0, 0, 0}, {0, 1, 0}, {0.3f, 0.85f, 0.3f}},
    {{0, 0, 0}, {0, 0, 1}, {0.35f, 0.5f, 0.95f}},
}};

// The offsets follow AxisInstance: start, end and color, each three 4-byte floats. A change to
// that struct has to be repeated here and in the shader's locations.
constexpr std::array<WGPUVertexAttribute, 3> k_instance_attributes{{
    {.format = WGPUVertexFormat_Float32x3, .offset = 0, .shaderLocation = 0},
    {.format = WGPUVertexFormat_Float32x3, .offset = 12, .shaderLocation = 1},
    {.format = WGPUVertexFormat_Float32x3, .offset = 24, .shaderLocation = 2},
}};

}  // namespace

// The y axis runs down from the top. At scale 1 a 120 x 120 target gives x = max(120 - 110 - 14,
// 0) = 0 and y = min(10, 14) = 10; the clamps keep the origin from going negative in smaller
// targets.
GizmoViewport gizmo_viewport(float target_width, float target_height, float scale) {
    const float size = k_gizmo_size * scale;
    const float margin = k_gizmo_margin * scale;
    return GizmoViewport{
        .x = std::max(target_width - size - margin, 0.0f),
        .y = std::min(std::max(target_height - size, 0.0f), margin),
        .width = size,
        .height = size,
    };
}

AxisRenderer::AxisRenderer(WGPUDevice device, WGPUTextureFormat color_format)
    : drawing(create_line_band_pipeline(device, {.owner = "axis",
                                                 .wgsl = axis_wgsl,
                                                 .uniform_size = sizeof(AxisUniform),
                                                 .uniform_visibility = WGPUShaderStage_Vertex,
                                                 .color_format = color_format,
                                                 .instance_stride = sizeof(AxisInstance),
                                                 .instance_attributes = k_instance_attributes})) {
    // Mapping at creation lets the constructor fill the buffer without a queue or CopyDst usage.
    // WebGPU requires such a size to be a multiple of 4; three instances make 108 bytes.
    WGPUBufferDescriptor instance_descriptor{
        .label = to_wgpu("axis_instance_buffer"),
        .usage = WGPUBufferUsage_Vertex,
        .size = sizeof(k_axes),
        .mappedAtCreation = 1,
    };
    instance_buffer = gpu::Buffer::adopt(wgpuDeviceCreateBuffer(device, &instance_descriptor));
    if (void* mapped = wgpuBufferGetMappedRange(instance_buffer.get(), 0, sizeof(k_axes))) {
        std::memcpy(mapped, k_axes.data(), sizeof(k_axes));
    }
    // The GPU may not use a buffer that is still mapped, so this has to precede the first submit
    // that draws.
    wgpuBufferUnmap(instance_buffer.get());
}

void AxisRenderer::set_camera(WGPUQueue queue, const matrix4::Matrix4& view_projection) const {
    AxisUniform uniform{};
    // 64 bytes are the sixteen floats of the matrix.
    std::memcpy(uniform.view_projection.data(), view_projection.columns().data(), 64);
    uniform.viewport = {k_gizmo_size, k_gizmo_size};
    uniform.thickness = k_axis_thickness;
    uniform.reserved = 0.0f;
    wgpuQueueWriteBuffer(queue, drawing.uniform_buffer.get(), 0, &uniform, sizeof(uniform));
}

// The uniform's viewport stays 110 x 110 at every scale: the band's width is its thickness over
// that size in clip space, so it scales with the viewport.
void AxisRenderer::draw(WGPURenderPassEncoder pass, float target_width, float target_height,
                        float scale) const {
    GizmoViewport viewport = gizmo_viewport(target_width, target_height, scale);
    wgpuRenderPassEncoderSetViewport(pass, viewport.x, viewport.y, viewport.width, viewport.height,
                                     0.0f, 1.0f);
    gpu::bind_uniform_pipeline(pass, drawing);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, instance_buffer.get(), 0, WGPU_WHOLE_SIZE);
    // Six vertices for each of three instances; the 3 has to match the number of entries in
    // k_axes.
    wgpuRenderPassEncoderDraw(pass, 6, 3, 0, 0);
}

}  // namespace brinmote_editor
