/*
 * Fills a square RGBA image with white whose alpha fades from the centre outwards.
 */
#include "src/render/circle_texture.h"

#include <algorithm>
#include <cmath>

namespace brinmote {

std::vector<std::uint8_t> circle_texture_pixels() {
    constexpr std::uint32_t size = k_circle_texture_size;
    constexpr float centre = static_cast<float>(size) * 0.5f;
    std::vector<std::uint8_t> pixels(std::size_t{size} * size * 4);
    for (std::uint32_t i = 0; i < size * size; ++i) {
        float dx = static_cast<float>(i % size) + 0.5f - centre;
        float dy = static_cast<float>(i / size) + 0.5f - centre;
        float d = std::hypot(dx, dy);
        float a = std::clamp(1.0f - d * 0.03125f, 0.0f, 1.0f);
        std::uint8_t* pixel = &pixels[std::size_t{i} * 4];
        pixel[0] = 255;
        pixel[1] = 255;
        pixel[2] = 255;
        // At distance 16, a is 0.5 and alpha is 0.25 * 255 = 63.75, cut to 63; from distance 32 on
        // it is 0.
        pixel[3] = static_cast<std::uint8_t>(std::clamp(a * a * 255.0f, 0.0f, 255.0f));
    }
    return pixels;
}

}  // namespace brinmote
