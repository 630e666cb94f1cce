#pragma once
// Surface format choice and configuration, shared by every window that presents through
// WebGPU. Window-system glue (creating the surface for a native window) lives with the shell.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "gpu/webgpu.h"

namespace gpu {

bool is_srgb(WGPUTextureFormat format);

// The first sRGB format of the list, else its first format; an empty list is the error
// "the surface offers no texture format".
std::expected<WGPUTextureFormat, std::string> choose_surface_format(
    std::span<const WGPUTextureFormat> formats);

// Render-attachment usage, first-in-first-out presentation (vertical sync), the first listed
// alpha mode (automatic when none is listed), no extra view formats, and the given size with
// each 0 replaced by 1.
WGPUSurfaceConfiguration surface_configuration(WGPUDevice device, WGPUTextureFormat format,
                                               std::span<const WGPUCompositeAlphaMode> alpha_modes,
                                               uint32_t width, uint32_t height);

// Reads the surface's capabilities for `adapter`, chooses the format, configures the surface and
// returns the configuration applied (keep it to reconfigure after resizes).
std::expected<WGPUSurfaceConfiguration, std::string> configure_surface(
    WGPUSurface surface, WGPUAdapter adapter, WGPUDevice device, uint32_t width, uint32_t height);

}  // namespace gpu
