#include "editor/src/wind/wind_renderer.h"

#include "embedded/wind_wgsl.h"
#include "gpu/gpu.h"

namespace brinmote_editor {
namespace {

using gpu::to_wgpu;

constexpr WGPUBlendState k_alpha_blend{
    .color = {WGPUBlendOperation_Add, WGPUBlendFactor_SrcAlpha, WGPUBlendFactor_OneMinusSrcAlpha},
    .alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha},
};

}  // namespace

WindRenderer::WindRenderer(WGPUDevice device, WGPUTextureFormat color_format) {
    gpu::ShaderModule module = gpu::create_wgsl_module(device, "wind_shader", wind_wgsl);

    WGPUBindGroupLayoutEntry layout_entry{
        .binding = 0,
        .visibility = WGPUShaderStage_Fragment,
        .buffer = {.type = WGPUBufferBindingType_Uniform},
    };
    WGPUBindGroupLayoutDescriptor layout_descriptor{
        .label = to_wgpu("wind_uniform_layout"), .entryCount = 1, .entries = &layout_entry};
    gpu::BindGroupLayout layout =
        gpu::BindGroupLayout::adopt(wgpuDeviceCreateBindGroupLayout(device, &layout_descriptor));

    WGPUBufferDescriptor uniform_descriptor{
        .label = to_wgpu("wind_uniform_buffer"),
        .usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst,
        .size = sizeof(WindUniform),
    };
    uniform_buffer = gpu::Buffer::adopt(wgpuDeviceCreateBuffer(device, &uniform_descriptor));

    WGPUBindGroupEntry binding{.binding = 0, .buffer = uniform_buffer.get()};
    WGPUBindGroupDescriptor group_descriptor{
        .label = to_wgpu("wind_bind_group"),
        .layout = layout.get(),
        .entryCount = 1,
        .entries = &binding,
    };
    bind_group = gpu::BindGroup::adopt(wgpuDeviceCreateBindGroup(device, &group_descriptor));

    WGPUBindGroupLayout raw_layout = layout.get();
    WGPUPipelineLayoutDescriptor pipeline_layout_descriptor{
        .label = to_wgpu("wind_pipeline_layout"),
        .bindGroupLayoutCount = 1,
        .bindGroupLayouts = &raw_layout,
    };
    gpu::PipelineLayout pipeline_layout = gpu::PipelineLayout::adopt(
        wgpuDeviceCreatePipelineLayout(device, &pipeline_layout_descriptor));

    WGPUColorTargetState target{
        .format = color_format, .blend = &k_alpha_blend, .writeMask = WGPUColorWriteMask_All};
    WGPUFragmentState fragment{
        .module = module.get(),
        .entryPoint = to_wgpu("fragment_main"),
        .targetCount = 1,
        .targets = &target,
    };
    WGPURenderPipelineDescriptor pipeline_descriptor{
        .label = to_wgpu("wind_pipeline"),
        .layout = pipeline_layout.get(),
        .vertex = {.module = module.get(), .entryPoint = to_wgpu("vertex_main")},
        .primitive = {.topology = WGPUPrimitiveTopology_TriangleList,
                      .frontFace = WGPUFrontFace_CCW,
                      .cullMode = WGPUCullMode_None},
        .multisample = {.count = 1, .mask = 0xFFFFFFFFu, .alphaToCoverageEnabled = 0},
        .fragment = &fragment,
    };
    pipeline =
        gpu::RenderPipeline::adopt(wgpuDeviceCreateRenderPipeline(device, &pipeline_descriptor));
}

void WindRenderer::set_state(WGPUQueue queue, std::array<float, 2> offset, float aspect,
                             float strength) const {
    WindUniform uniform{
        .offset = offset,
        .scale = {aspect, 1.0f},
        .strength = strength,
        .reserved = {0.0f, 0.0f, 0.0f},
    };
    wgpuQueueWriteBuffer(queue, uniform_buffer.get(), 0, &uniform, sizeof(uniform));
}

void WindRenderer::draw(WGPURenderPassEncoder pass) const {
    wgpuRenderPassEncoderSetPipeline(pass, pipeline.get());
    wgpuRenderPassEncoderSetBindGroup(pass, 0, bind_group.get(), 0, nullptr);
    wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
}

}  // namespace brinmote_editor
