#pragma once
// The particle renderer's texture objects: sRGB textures with their mip chains, the bind groups
// of a texture and of the scene's depth, and the placeholder depth bound while soft particles
// are off.

#include <cstdint>
#include <span>
#include <string_view>

#include "gpu/handles.h"

namespace brinmote {

// One mip level of a texture: width * height * 4 bytes of RGBA, top row first.
struct TextureLevel {
    std::span<const std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A 2D rgba8unorm-srgb texture holding `levels` as its mip chain, and its default view. Each
// level after the first is half the size of the one before (rounded down, at least 1).
gpu::TextureView create_srgb_texture(WGPUDevice device, WGPUQueue queue, std::string_view label,
                                     std::span<const TextureLevel> levels);

gpu::BindGroup create_texture_bind_group(WGPUDevice device, WGPUBindGroupLayout layout,
                                         WGPUTextureView view, WGPUSampler sampler);

gpu::BindGroup create_depth_bind_group(WGPUDevice device, WGPUBindGroupLayout layout,
                                       WGPUTextureView view);

// The depth group of a 1x1 depth texture, bound while no scene depth is.
gpu::BindGroup create_placeholder_depth_bind_group(WGPUDevice device, WGPUBindGroupLayout layout);

}  // namespace brinmote
