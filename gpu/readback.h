#pragma once
// Reads a texture back to the CPU, for tests and tools that check rendered pixels.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "gpu/device.h"

namespace gpu {

// Texture-to-buffer copies need rows aligned to this many bytes.
inline constexpr uint32_t k_copy_row_alignment = 256;

// Bytes per row of a copy of `width` RGBA8 texels, rounded up to `k_copy_row_alignment`.
constexpr uint32_t padded_bytes_per_row(uint32_t width) {
    const uint32_t tight = width * 4;
    return (tight + k_copy_row_alignment - 1) / k_copy_row_alignment * k_copy_row_alignment;
}

struct Rgba8Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // tightly packed RGBA, rows top to bottom

    const uint8_t* at(uint32_t x, uint32_t y) const { return &pixels[(y * width + x) * 4]; }
};

// Copies mip level 0 of a 2D texture (created with CopySrc usage, format rgba8unorm,
// rgba8unorm-srgb, bgra8unorm or bgra8unorm-srgb; BGRA is swizzled to RGBA) into a buffer,
// waits for the GPU, maps the buffer and returns the texels.
std::expected<Rgba8Image, std::string> read_rgba8(const GpuContext& context, WGPUTexture texture);

}  // namespace gpu
