/*
 * Builds the WebGPU objects for drawing triangles with one uniform buffer, and binds them in a
 * render pass. create_uniform_pipeline compiles the shader, has create_uniform_binding make the
 * buffer with its layouts and bind group, then passes the module and pipeline layout to
 * create_triangle_pipeline. The uniform is fixed at group 0, binding 0 throughout, so the shader,
 * the layouts and bind_uniform_pipeline have to agree on it.
 */
#include "gpu/uniform_binding.h"

#include <string>
#include <utility>

#include "gpu/buffer.h"
#include "gpu/gpu.h"
#include "gpu/strings.h"

namespace gpu {

// Works in dependency order: the bind group needs both the layout and the buffer, and the pipeline
// layout needs the bind group layout. The owner prefixes each label, so "grid" gives
// "grid_uniform_layout", "grid_uniform_buffer" and so on.
UniformBinding create_uniform_binding(WGPUDevice device, std::string_view owner, std::uint64_t size,
                                      WGPUShaderStage visibility) {
    const std::string prefix(owner);
    UniformBinding binding;

    // The label is a named string because the descriptor holds only a view of its characters,
    // which must stay alive until the create call has read them.
    const std::string layout_label = prefix + "_uniform_layout";
    const WGPUBindGroupLayoutEntry layout_entry{
        .binding = 0,
        .visibility = visibility,
        .buffer = {.type = WGPUBufferBindingType_Uniform},
    };
    const WGPUBindGroupLayoutDescriptor layout_descriptor{
        .label = to_wgpu(layout_label), .entryCount = 1, .entries = &layout_entry};
    binding.layout =
        BindGroupLayout::adopt(wgpuDeviceCreateBindGroupLayout(device, &layout_descriptor));

    const std::string buffer_label = prefix + "_uniform_buffer";
    // CopyDst allows the contents to be written from the queue after creation; Uniform alone would
    // not.
    binding.buffer = create_buffer(device, buffer_label,
                                   WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst, size);

    const std::string group_label = prefix + "_bind_group";
    // The binding number has to match the one in layout_entry, or creating the bind group fails
    // validation.
    const WGPUBindGroupEntry group_entry{.binding = 0, .buffer = binding.buffer.get()};
    const WGPUBindGroupDescriptor group_descriptor{
        .label = to_wgpu(group_label),
        .layout = binding.layout.get(),
        .entryCount = 1,
        .entries = &group_entry,
    };
    binding.bind_group = BindGroup::adopt(wgpuDeviceCreateBindGroup(device, &group_descriptor));

    binding.pipeline_layout =
        create_pipeline_layout(device, prefix + "_pipeline_layout", binding.layout.get());
    return binding;
}

PipelineLayout create_pipeline_layout(WGPUDevice device, std::string_view label,
                                      WGPUBindGroupLayout layout) {
    // The descriptor points at the layout parameter itself, which is enough because it is read
    // during the create call. The single layout becomes group 0.
    const WGPUPipelineLayoutDescriptor descriptor{
        .label = to_wgpu(label),
        .bindGroupLayoutCount = 1,
        .bindGroupLayouts = &layout,
    };
    return PipelineLayout::adopt(wgpuDeviceCreatePipelineLayout(device, &descriptor));
}

// Vertex and fragment stages come from the same module, which must define vertex_main and
// fragment_main. The pass that uses the pipeline needs a single-sampled colour attachment of
// color_format and no depth attachment, since no depth state is set. With culling off, triangles
// of either winding are drawn.
RenderPipeline create_triangle_pipeline(WGPUDevice device, const TrianglePipelineOptions& options) {
    const WGPUColorTargetState target{
        .format = options.color_format,
        .blend = options.blend,
        .writeMask = WGPUColorWriteMask_All,
    };
    const WGPUFragmentState fragment{
        .module = options.module,
        .entryPoint = to_wgpu("fragment_main"),
        .targetCount = 1,
        .targets = &target,
    };
    const WGPURenderPipelineDescriptor descriptor{
        .label = to_wgpu(options.label),
        .layout = options.layout,
        .vertex = {.module = options.module,
                   .entryPoint = to_wgpu("vertex_main"),
                   .bufferCount = options.vertex_buffers.size(),
                   .buffers = options.vertex_buffers.data()},
        .primitive = {.topology = WGPUPrimitiveTopology_TriangleList,
                      .frontFace = WGPUFrontFace_CCW,
                      .cullMode = WGPUCullMode_None},
        .multisample = {.count = 1, .mask = 0xFFFFFFFFu, .alphaToCoverageEnabled = 0},
        .fragment = &fragment,
    };
    return RenderPipeline::adopt(wgpuDeviceCreateRenderPipeline(device, &descriptor));
}

UniformPipeline create_uniform_pipeline(WGPUDevice device, const UniformPipelineOptions& options) {
    const std::string owner(options.owner);
    ShaderModule module = create_wgsl_module(device, owner + "_shader", options.wgsl);
    UniformBinding uniforms =
        create_uniform_binding(device, owner, options.uniform_size, options.uniform_visibility);
    const std::string pipeline_label = owner + "_pipeline";
    const TrianglePipelineOptions pipeline_options{
        .label = pipeline_label,
        .layout = uniforms.pipeline_layout.get(),
        .module = module.get(),
        .color_format = options.color_format,
        .blend = options.blend,
        .vertex_buffers = options.vertex_buffers,
    };
    // The members are initialised in order, so the buffer and bind group are moved out before the
    // pipeline is created. That is fine because pipeline_options refers to
    // uniforms.pipeline_layout and the module, which are not moved and live until the return.
    return UniformPipeline{
        .uniform_buffer = std::move(uniforms.buffer),
        .bind_group = std::move(uniforms.bind_group),
        .pipeline = create_triangle_pipeline(device, pipeline_options),
    };
}

// Call this inside a pass before drawing; vertex buffers are left for the caller to set. The last
// two arguments say there are no dynamic offsets, matching the layout, which declares none.
void bind_uniform_pipeline(WGPURenderPassEncoder pass, const UniformPipeline& drawing) {
    wgpuRenderPassEncoderSetPipeline(pass, drawing.pipeline.get());
    wgpuRenderPassEncoderSetBindGroup(pass, 0, drawing.bind_group.get(), 0, nullptr);
}

}  // namespace gpu
