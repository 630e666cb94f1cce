#pragma once
// The usual setup of a small renderer: one uniform buffer at group 0, binding 0, its bind group
// and the pipeline layout over it, and the plain triangle-list pipeline most overlays draw with.

#include <cstdint>
#include <span>
#include <string_view>

#include "gpu/handles.h"
#include "gpu/webgpu.h"

namespace gpu {

// Everything a pipeline with a single uniform buffer needs. The bind group layout and the
// pipeline layout may be dropped once the pipeline exists.
struct UniformBinding {
    BindGroupLayout layout;
    Buffer buffer;
    BindGroup bind_group;
    PipelineLayout pipeline_layout;
};

// A uniform buffer of `size` bytes (writable from the queue) seen by the `visibility` stages.
// The objects are labelled "<owner>_uniform_layout", "<owner>_uniform_buffer",
// "<owner>_bind_group" and "<owner>_pipeline_layout".
UniformBinding create_uniform_binding(WGPUDevice device, std::string_view owner, std::uint64_t size,
                                      WGPUShaderStage visibility);

// A pipeline layout with `layout` as its only bind group layout (group 0).
PipelineLayout create_pipeline_layout(WGPUDevice device, std::string_view label,
                                      WGPUBindGroupLayout layout);

// What differs between the overlays' pipelines; the rest is fixed: entry points "vertex_main"
// and "fragment_main", a triangle list without culling, one sample, one colour target.
struct TrianglePipelineOptions {
    std::string_view label;
    WGPUPipelineLayout layout = nullptr;
    WGPUShaderModule module = nullptr;
    WGPUTextureFormat color_format = WGPUTextureFormat_Undefined;
    const WGPUBlendState* blend = nullptr;  // null: the fragment replaces the target
    std::span<const WGPUVertexBufferLayout> vertex_buffers = {};
};
RenderPipeline create_triangle_pipeline(WGPUDevice device, const TrianglePipelineOptions& options);

// A small renderer's whole GPU set-up: its uniform buffer and bind group, and its triangle
// pipeline over them from one WGSL source.
struct UniformPipeline {
    Buffer uniform_buffer;
    BindGroup bind_group;
    RenderPipeline pipeline;
};

struct UniformPipelineOptions {
    std::string_view owner;  // labels "<owner>_shader", "<owner>_pipeline" and the uniform's
    std::string_view wgsl;
    std::uint64_t uniform_size = 0;
    WGPUShaderStage uniform_visibility = WGPUShaderStage_None;
    WGPUTextureFormat color_format = WGPUTextureFormat_Undefined;
    const WGPUBlendState* blend = nullptr;  // null: the fragment replaces the target
    std::span<const WGPUVertexBufferLayout> vertex_buffers = {};
};
UniformPipeline create_uniform_pipeline(WGPUDevice device, const UniformPipelineOptions& options);

// Sets the pipeline and its uniforms (group 0) on `pass`, ready to draw.
void bind_uniform_pipeline(WGPURenderPassEncoder pass, const UniformPipeline& drawing);

}  // namespace gpu
