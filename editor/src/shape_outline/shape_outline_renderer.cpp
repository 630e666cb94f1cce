/*
 * Draws an emitter shape's outline as instanced segments, six vertices each. The constructor
 * builds the pipeline and a buffer sized for the longest outline, then fills it from the default
 * shape; set_shape refills it when the shape changes. Segments stay relative to the emitter, so
 * moving the emitter or the camera rewrites only the uniform. Call set_camera before the first
 * draw, since the constructor itself fills only the instance buffer.
 */
#include "editor/src/shape_outline/shape_outline_renderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "editor/src/overlays/line_band_pipeline.h"
#include "embedded/shape_outline_wgsl.h"
#include "gpu/gpu.h"

namespace brinmote_editor {
namespace {

using gpu::to_wgpu;

// The offsets follow OutlineInstance: `start` takes three 4-byte floats, so `end` begins at byte
// 12.
constexpr std::array<WGPUVertexAttribute, 2> k_instance_attributes{{
    {.format = WGPUVertexFormat_Float32x3, .offset = 0, .shaderLocation = 0},
    {.format = WGPUVertexFormat_Float32x3, .offset = 12, .shaderLocation = 1},
}};

std::array<float, 3> to_array(simple_vectors::Vector v) {
    return {v.x, v.y, v.z};
}

void upload(WGPUQueue queue, WGPUBuffer buffer, const brinmote::EmitterShape& shape,
            std::uint32_t& count) {
    const std::vector<OutlineSegment> segments = shape_outline(shape);
    std::vector<OutlineInstance> instances;
    instances.reserve(segments.size());
    for (const OutlineSegment& segment : segments) {
        instances.push_back({to_array(segment.start), to_array(segment.end)});
    }
    // Keeps the write inside the buffer, which holds 144 instances of 24 bytes. The count is taken
    // afterwards, so going from a sphere to a point leaves old segments in the buffer but draws
    // only the first three.
    instances.resize(std::min(instances.size(), k_max_outline_segments));
    count = static_cast<std::uint32_t>(instances.size());
    wgpuQueueWriteBuffer(queue, buffer, 0, instances.data(),
                         instances.size() * sizeof(OutlineInstance));
}

}  // namespace

ShapeOutlineRenderer::ShapeOutlineRenderer(WGPUDevice device, WGPUQueue queue,
                                           WGPUTextureFormat color_format)
    : drawing(create_line_band_pipeline(
          device, {.owner = "shape_outline",
                   .wgsl = shape_outline_wgsl,
                   .uniform_size = sizeof(OutlineUniform),
                   .uniform_visibility = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment,
                   .color_format = color_format,
                   .instance_stride = sizeof(OutlineInstance),
                   .instance_attributes = k_instance_attributes})) {
    WGPUBufferDescriptor instance_descriptor{
        .label = to_wgpu("shape_outline_instance_buffer"),
        .usage = WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst,
        .size = k_max_outline_segments * sizeof(OutlineInstance),
    };
    instance_buffer = gpu::Buffer::adopt(wgpuDeviceCreateBuffer(device, &instance_descriptor));
    // Makes the buffer match `shape` from the start, which the early return in set_shape relies
    // on.
    upload(queue, instance_buffer.get(), shape, segment_count);
}

void ShapeOutlineRenderer::set_shape(WGPUQueue queue, const brinmote::EmitterShape& next) {
    if (next == shape) {
        return;
    }
    shape = next;
    upload(queue, instance_buffer.get(), shape, segment_count);
}

void ShapeOutlineRenderer::set_camera(WGPUQueue queue, const matrix4::Matrix4& view_projection,
                                      simple_vectors::Vector origin, float target_width,
                                      float target_height, float pixel_scale,
                                      const std::array<float, 4>& color) const {
    OutlineUniform uniform{};
    std::memcpy(uniform.view_projection.data(), view_projection.columns().data(), 64);
    uniform.origin = to_array(origin);
    // A scale of 2 gives 3 target pixels; a scale of 0.5 would give 0.75 and is raised to 1.
    uniform.thickness = std::max(k_outline_thickness * pixel_scale, 1.0f);
    uniform.viewport = {target_width, target_height};
    uniform.reserved = {0.0f, 0.0f};
    uniform.color = color;
    // Queue writes land before the next submit, so two calls ahead of one submit leave both draws
    // with the last origin and colour.
    wgpuQueueWriteBuffer(queue, drawing.uniform_buffer.get(), 0, &uniform, sizeof(uniform));
}

void ShapeOutlineRenderer::draw(WGPURenderPassEncoder pass) const {
    gpu::bind_uniform_pipeline(pass, drawing);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, instance_buffer.get(), 0, WGPU_WHOLE_SIZE);
    wgpuRenderPassEncoderDraw(pass, 6, segment_count, 0, 0);
}

}  // namespace brinmote_editor
