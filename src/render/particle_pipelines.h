#pragma once
// The particle renderer's bind group layouts and its six pipelines: alpha and additive blending
// for each of the full shader, the shader without the depth fade and the built-in dot's.

#include <optional>

#include "gpu/device.h"
#include "gpu/handles.h"

namespace brinmote {

// Group 0 the camera uniform, group 1 a texture with its sampler, group 2 the scene's depth.
struct ParticleLayouts {
    gpu::BindGroupLayout camera;
    gpu::BindGroupLayout texture;
    gpu::BindGroupLayout depth;
    gpu::PipelineLayout pipeline;
};

ParticleLayouts create_particle_layouts(WGPUDevice device, gpu::FeatureLevel level);

struct ParticlePipelines {
    gpu::RenderPipeline alpha;
    gpu::RenderPipeline additive;
    // The same without the depth fade, drawn while soft particles are off; the circle pair also
    // computes the built-in dot instead of sampling it.
    gpu::RenderPipeline hard_alpha;
    gpu::RenderPipeline hard_additive;
    gpu::RenderPipeline circle_alpha;
    gpu::RenderPipeline circle_additive;
};

// Every pipeline for a colour target of `color_format` (and a depth attachment of
// `depth_format`, if given), with the shader variants of `level`.
ParticlePipelines create_particle_pipelines(WGPUDevice device, gpu::FeatureLevel level,
                                            WGPUPipelineLayout layout,
                                            WGPUTextureFormat color_format,
                                            std::optional<WGPUTextureFormat> depth_format);

// The cheapest pipeline that draws a batch as the full shader would.
const gpu::RenderPipeline& pipeline_for(const ParticlePipelines& pipelines, bool soft,
                                        bool additive, bool circle);

}  // namespace brinmote
