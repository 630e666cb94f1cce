#include "editor/src/axes/axis_renderer.h"

#include <algorithm>
#include <cstring>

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

constexpr std::array<WGPUVertexAttribute, 3> k_instance_attributes{{
    {.format = WGPUVertexFormat_Float32x3, .offset = 0, .shaderLocation = 0},
    {.format = WGPUVertexFormat_Float32x3, .offset = 12, .shaderLocation = 1},
    {.format = WGPUVertexFormat_Float32x3, .offset = 24, .shaderLocation = 2},
}};

constexpr WGPUBlendState k_alpha_blend{
    .color = {WGPUBlendOperation_Add, WGPUBlendFactor_SrcAlpha, WGPUBlendFactor_OneMinusSrcAlpha},
    .alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha},
};

}  // namespace

GizmoViewport gizmo_viewport(float target_width, float target_height) {
    return GizmoViewport{
        .x = std::max(target_width - k_gizmo_size - k_gizmo_margin, 0.0f),
        .y = std::min(std::max(target_height - k_gizmo_size, 0.0f), k_gizmo_margin),
    };
}

AxisRenderer::AxisRenderer(WGPUDevice device, WGPUTextureFormat color_format) {
    gpu::ShaderModule module = gpu::create_wgsl_module(device, "axis_shader", axis_wgsl);

    WGPUBindGroupLayoutEntry layout_entry{
        .binding = 0,
        .visibility = WGPUShaderStage_Vertex,
        .buffer = {.type = WGPUBufferBindingType_Uniform},
    };
    WGPUBindGroupLayoutDescriptor layout_descriptor{
        .label = to_wgpu("axis_uniform_layout"), .entryCount = 1, .entries = &layout_entry};
    gpu::BindGroupLayout layout =
        gpu::BindGroupLayout::adopt(wgpuDeviceCreateBindGroupLayout(device, &layout_descriptor));

    WGPUBufferDescriptor uniform_descriptor{
        .label = to_wgpu("axis_uniform_buffer"),
        .usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst,
        .size = sizeof(AxisUniform),
    };
    uniform_buffer = gpu::Buffer::adopt(wgpuDeviceCreateBuffer(device, &uniform_descriptor));

    WGPUBindGroupEntry binding{.binding = 0, .buffer = uniform_buffer.get()};
    WGPUBindGroupDescriptor group_descriptor{
        .label = to_wgpu("axis_bind_group"),
        .layout = layout.get(),
        .entryCount = 1,
        .entries = &binding,
    };
    bind_group = gpu::BindGroup::adopt(wgpuDeviceCreateBindGroup(device, &group_descriptor));

    WGPUBindGroupLayout raw_layout = layout.get();
    WGPUPipelineLayoutDescriptor pipeline_layout_descriptor{
        .label = to_wgpu("axis_pipeline_layout"),
        .bindGroupLayoutCount = 1,
        .bindGroupLayouts = &raw_layout,
    };
    gpu::PipelineLayout pipeline_layout = gpu::PipelineLayout::adopt(
        wgpuDeviceCreatePipelineLayout(device, &pipeline_layout_descriptor));

    WGPUVertexBufferLayout instance_layout{
        .stepMode = WGPUVertexStepMode_Instance,
        .arrayStride = sizeof(AxisInstance),
        .attributeCount = k_instance_attributes.size(),
        .attributes = k_instance_attributes.data(),
    };
    WGPUColorTargetState target{
        .format = color_format, .blend = &k_alpha_blend, .writeMask = WGPUColorWriteMask_All};
    WGPUFragmentState fragment{
        .module = module.get(),
        .entryPoint = to_wgpu("fragment_main"),
        .targetCount = 1,
        .targets = &target,
    };
    WGPURenderPipelineDescriptor pipeline_descriptor{
        .label = to_wgpu("axis_pipeline"),
        .layout = pipeline_layout.get(),
        .vertex = {.module = module.get(),
                   .entryPoint = to_wgpu("vertex_main"),
                   .bufferCount = 1,
                   .buffers = &instance_layout},
        .primitive = {.topology = WGPUPrimitiveTopology_TriangleList,
                      .frontFace = WGPUFrontFace_CCW,
                      .cullMode = WGPUCullMode_None},
        .multisample = {.count = 1, .mask = 0xFFFFFFFFu, .alphaToCoverageEnabled = 0},
        .fragment = &fragment,
    };
    pipeline =
        gpu::RenderPipeline::adopt(wgpuDeviceCreateRenderPipeline(device, &pipeline_descriptor));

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
    wgpuBufferUnmap(instance_buffer.get());
}

void AxisRenderer::set_camera(WGPUQueue queue, const matrix4::Matrix4& view_projection) const {
    AxisUniform uniform{};
    std::memcpy(uniform.view_projection.data(), view_projection.columns().data(), 64);
    uniform.viewport = {k_gizmo_size, k_gizmo_size};
    uniform.thickness = k_axis_thickness;
    uniform.reserved = 0.0f;
    wgpuQueueWriteBuffer(queue, uniform_buffer.get(), 0, &uniform, sizeof(uniform));
}

void AxisRenderer::draw(WGPURenderPassEncoder pass, float target_width, float target_height) const {
    GizmoViewport viewport = gizmo_viewport(target_width, target_height);
    wgpuRenderPassEncoderSetViewport(pass, viewport.x, viewport.y, viewport.width, viewport.height,
                                     0.0f, 1.0f);
    wgpuRenderPassEncoderSetPipeline(pass, pipeline.get());
    wgpuRenderPassEncoderSetBindGroup(pass, 0, bind_group.get(), 0, nullptr);
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, instance_buffer.get(), 0, WGPU_WHOLE_SIZE);
    wgpuRenderPassEncoderDraw(pass, 6, 3, 0, 0);
}

}  // namespace brinmote_editor
