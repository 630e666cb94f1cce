#pragma once
// Fixed-function states several renderers share.

#include <string_view>

#include "gpu/handles.h"
#include "gpu/strings.h"
#include "gpu/webgpu.h"

namespace gpu {

// Ordinary "over" blending of a colour with straight (not premultiplied) alpha.
inline constexpr WGPUBlendState k_alpha_blend{
    .color = {WGPUBlendOperation_Add, WGPUBlendFactor_SrcAlpha, WGPUBlendFactor_OneMinusSrcAlpha},
    .alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha},
};

// A bilinear sampler that clamps to the edge and takes the nearest mip level. An empty `label`
// leaves the sampler unlabelled.
inline Sampler create_linear_clamp_sampler(WGPUDevice device, std::string_view label = {}) {
    WGPUSamplerDescriptor descriptor{
        .addressModeU = WGPUAddressMode_ClampToEdge,
        .addressModeV = WGPUAddressMode_ClampToEdge,
        .addressModeW = WGPUAddressMode_ClampToEdge,
        .magFilter = WGPUFilterMode_Linear,
        .minFilter = WGPUFilterMode_Linear,
        .mipmapFilter = WGPUMipmapFilterMode_Nearest,
    };
    if (!label.empty()) {
        descriptor.label = to_wgpu(label);
    }
    return Sampler::adopt(wgpuDeviceCreateSampler(device, &descriptor));
}

}  // namespace gpu
