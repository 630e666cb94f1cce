/*
 * Picks a surface's format and alpha mode from what the adapter reports, then applies the
 * configuration. configure_surface runs the whole sequence, while the two helpers work on plain
 * lists and values and need no live surface. An error return leaves the surface's configuration as
 * it was.
 */
#include "gpu/surface.h"

#include <algorithm>

namespace gpu {

bool is_srgb(WGPUTextureFormat format) {
    return format == WGPUTextureFormat_RGBA8UnormSrgb || format == WGPUTextureFormat_BGRA8UnormSrgb;
}

std::expected<WGPUTextureFormat, std::string> choose_surface_format(
    std::span<const WGPUTextureFormat> formats) {
    if (formats.empty()) {
        return std::unexpected(std::string("the surface offers no texture format"));
    }
    // The surface's own order decides between several sRGB formats, since the search stops at the
    // first match.
    auto srgb = std::ranges::find_if(formats, is_srgb);
    return srgb != formats.end() ? *srgb : formats.front();
}

WGPUSurfaceConfiguration surface_configuration(WGPUDevice device, WGPUTextureFormat format,
                                               std::span<const WGPUCompositeAlphaMode> alpha_modes,
                                               uint32_t width, uint32_t height) {
    // A window collapsed to 0 by 600 is configured as 1 by 600, because WebGPU rejects a
    // zero-sized surface.
    return WGPUSurfaceConfiguration{
        .device = device,
        .format = format,
        .usage = WGPUTextureUsage_RenderAttachment,
        .width = std::max(width, 1u),
        .height = std::max(height, 1u),
        .viewFormatCount = 0,
        .viewFormats = nullptr,
        .alphaMode = alpha_modes.empty() ? WGPUCompositeAlphaMode_Auto : alpha_modes.front(),
        .presentMode = WGPUPresentMode_Fifo,
    };
}

std::expected<WGPUSurfaceConfiguration, std::string> configure_surface(
    WGPUSurface surface, WGPUAdapter adapter, WGPUDevice device, uint32_t width, uint32_t height) {
    WGPUSurfaceCapabilities capabilities{};
    if (wgpuSurfaceGetCapabilities(surface, adapter, &capabilities) != WGPUStatus_Success) {
        return std::unexpected(std::string("could not read the surface capabilities"));
    }
    auto format = choose_surface_format({capabilities.formats, capabilities.formatCount});
    WGPUSurfaceConfiguration config{};
    if (format) {
        config = surface_configuration(
            device, *format, {capabilities.alphaModes, capabilities.alphaModeCount}, width, height);
    }
    // The lists are freed on both paths, and only after use: config holds copies of the chosen
    // values, not pointers into them.
    wgpuSurfaceCapabilitiesFreeMembers(capabilities);
    if (!format) {
        return std::unexpected(format.error());
    }
    wgpuSurfaceConfigure(surface, &config);
    return config;
}

}  // namespace gpu
