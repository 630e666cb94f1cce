#pragma once

#include <cstdint>
#include <vector>

namespace image_files {

// An 8-bit RGBA image with straight (not premultiplied) alpha, rows top to bottom, packed back to
// back: width * height * 4 bytes.
struct RgbaImage {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const RgbaImage&, const RgbaImage&) = default;
};

}  // namespace image_files
