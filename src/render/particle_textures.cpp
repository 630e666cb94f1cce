/*
 * Turns RGBA pixels into textures and wraps their views in the bind groups that the particle
 * pipelines expect. Registering a texture checks its levels, uploads them, combines the view with
 * the renderer's one sampler and stores the group by name, where draw_batches finds it. Callers
 * keep only the view or the bind group, since WebGPU objects hold on to the resources they refer
 * to.
 */
#include "src/render/particle_textures.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>

#include "gpu/gpu.h"
#include "src/render/particle_renderer.h"

namespace brinmote {

using gpu::to_wgpu;

// The span must not be empty, because the texture's size is read from its first level.
gpu::TextureView create_srgb_texture(WGPUDevice device, WGPUQueue queue, std::string_view label,
                                     std::span<const TextureLevel> levels) {
    // Only the first level's size is given; WebGPU derives the others by halving. A 64 x 16 image
    // with three levels therefore needs data of 64 x 16, 32 x 8 and 16 x 4.
    WGPUTextureDescriptor descriptor{
        .label = to_wgpu(label),
        .usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst,
        .dimension = WGPUTextureDimension_2D,
        .size = {levels[0].width, levels[0].height, 1},
        .format = WGPUTextureFormat_RGBA8UnormSrgb,
        .mipLevelCount = static_cast<std::uint32_t>(levels.size()),
    };
    gpu::Texture texture = gpu::Texture::adopt(wgpuDeviceCreateTexture(device, &descriptor));
    for (std::uint32_t level = 0; level < levels.size(); ++level) {
        const TextureLevel& pixels = levels[level];
        WGPUTexelCopyTextureInfo destination{
            .texture = texture.get(), .mipLevel = level, .aspect = WGPUTextureAspect_All};
        // Rows are tightly packed at four bytes a pixel, so a width of 3 gives 12 bytes per row.
        // Queue writes do not need the 256-byte row alignment that buffer-to-texture copies do.
        WGPUTexelCopyBufferLayout layout{.bytesPerRow = pixels.width * 4,
                                         .rowsPerImage = pixels.height};
        WGPUExtent3D extent{pixels.width, pixels.height, 1};
        // The queue takes its own copy of the pixels during the call, so the caller may free them
        // afterwards.
        wgpuQueueWriteTexture(queue, &destination, pixels.rgba.data(), pixels.rgba.size(), &layout,
                              &extent);
    }
    return gpu::TextureView::adopt(wgpuTextureCreateView(texture.get(), nullptr));
}

gpu::BindGroup create_texture_bind_group(WGPUDevice device, WGPUBindGroupLayout layout,
                                         WGPUTextureView view, WGPUSampler sampler) {
    // The binding numbers must match those in the texture layout, which is group 1 of the
    // pipelines.
    std::array<WGPUBindGroupEntry, 2> entries{{
        {.binding = 0, .textureView = view},
        {.binding = 1, .sampler = sampler},
    }};
    WGPUBindGroupDescriptor descriptor{
        .label = to_wgpu("particle_texture_bind_group"),
        .layout = layout,
        .entryCount = entries.size(),
        .entries = entries.data(),
    };
    return gpu::BindGroup::adopt(wgpuDeviceCreateBindGroup(device, &descriptor));
}

gpu::BindGroup create_depth_bind_group(WGPUDevice device, WGPUBindGroupLayout layout,
                                       WGPUTextureView view) {
    WGPUBindGroupEntry entry{.binding = 0, .textureView = view};
    WGPUBindGroupDescriptor descriptor{
        .label = to_wgpu("particle_depth_bind_group"),
        .layout = layout,
        .entryCount = 1,
        .entries = &entry,
    };
    return gpu::BindGroup::adopt(wgpuDeviceCreateBindGroup(device, &descriptor));
}

gpu::BindGroup create_placeholder_depth_bind_group(WGPUDevice device, WGPUBindGroupLayout layout) {
    // Nothing is uploaded, as WebGPU makes unwritten textures read as zero. Depth32Float fits both
    // feature levels: it can be bound as depth or as unfilterable float.
    WGPUTextureDescriptor descriptor{
        .label = to_wgpu("particle_placeholder_depth"),
        .usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_RenderAttachment,
        .dimension = WGPUTextureDimension_2D,
        .size = {1, 1, 1},
        .format = WGPUTextureFormat_Depth32Float,
    };
    gpu::Texture placeholder = gpu::Texture::adopt(wgpuDeviceCreateTexture(device, &descriptor));
    gpu::TextureView view =
        gpu::TextureView::adopt(wgpuTextureCreateView(placeholder.get(), nullptr));
    // The local texture and view handles end here, and the bind group keeps what it needs alive.
    return create_depth_bind_group(device, layout, view.get());
}

void ParticleRenderer::register_texture(WGPUDevice device, WGPUQueue queue, std::string_view name,
                                        std::span<const std::uint8_t> rgba, std::uint32_t width,
                                        std::uint32_t height) {
    // A single image is a mip chain of one level. The span points at this local, which outlives
    // the call.
    const TextureLevel level{rgba, width, height};
    register_texture(device, queue, name, {&level, 1});
}

void ParticleRenderer::register_texture(WGPUDevice device, WGPUQueue queue, std::string_view name,
                                        std::span<const TextureLevel> levels) {
    // These checks exist only in builds with asserts. Without them, an empty list would already be
    // read out of bounds in create_srgb_texture.
    assert(!levels.empty() && "register_texture needs at least one level");
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // The expected size comes from the previous level, halved and kept at 1 or more: 5 x 3 is
        // followed by 2 x 1 and then 1 x 1. The attribute silences unused warnings when asserts
        // are compiled out.
        [[maybe_unused]] const std::uint32_t width =
            i == 0 ? levels[0].width : std::max(1u, levels[i - 1].width / 2);
        [[maybe_unused]] const std::uint32_t height =
            i == 0 ? levels[0].height : std::max(1u, levels[i - 1].height / 2);
        assert(levels[i].width == width && levels[i].height == height &&
               "each mip level is half the size of the one before");
        // Starting with size_t does the product in 64 bits on 64-bit platforms; in 32 bits, 32768
        // x 32768 x 4 would wrap to 0.
        assert(levels[i].rgba.size() == std::size_t{width} * height * 4 &&
               "register_texture needs exactly width * height * 4 bytes of RGBA per level");
    }
    gpu::TextureView view = create_srgb_texture(device, queue, "particle_texture", levels);
    // An existing entry is replaced, including "" and "circle". Replacing "" changes what every
    // unregistered name draws with.
    textures.insert_or_assign(
        std::string(name),
        create_texture_bind_group(device, layouts.texture.get(), view.get(), sampler.get()));
}

void ParticleRenderer::forget_texture(std::string_view name) {
    // Removing "" would make draw_batches return without drawing anything. Both names keep
    // whatever was registered last, so this does not bring the dot back.
    if (name.empty() || name == "circle") {
        return;
    }
    // The map is keyed by std::string without mixed-type lookup, so the view is converted first.
    // An unknown name changes nothing.
    if (auto found = textures.find(std::string(name)); found != textures.end()) {
        textures.erase(found);
    }
}

}  // namespace brinmote
