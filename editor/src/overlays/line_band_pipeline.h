#pragma once
// The pipeline of an overlay drawn as line bands (axes, shape outline): one instance a segment,
// six vertices each, blended over the target. The overlay's WGSL places each vertex with
// `line_band_vertex` from line_band.wgsl, which is put in front of it.

#include <cstdint>
#include <span>
#include <string_view>

#include "gpu/uniform_binding.h"
#include "gpu/webgpu.h"

namespace brinmote_editor {

struct LineBandOptions {
    std::string_view owner;  // labels, as for gpu::create_uniform_pipeline
    std::string_view wgsl;
    std::uint64_t uniform_size = 0;
    WGPUShaderStage uniform_visibility = WGPUShaderStage_None;
    WGPUTextureFormat color_format = WGPUTextureFormat_Undefined;
    std::uint64_t instance_stride = 0;
    std::span<const WGPUVertexAttribute> instance_attributes;
};

gpu::UniformPipeline create_line_band_pipeline(WGPUDevice device, const LineBandOptions& options);

}  // namespace brinmote_editor
