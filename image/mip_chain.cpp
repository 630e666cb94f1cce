/*
 * Makes each smaller level from the bytes of the level before it, not from the full image.
 * mip_chain builds the sRGB-to-linear table once and hands it to half for every level; half
 * averages in floats and rounds back to bytes at the end.
 */
#include "image/mip_chain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "math/srgb.h"

namespace image_files {
namespace {

std::array<float, 256> linear_table() {
    std::array<float, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[static_cast<std::size_t>(i)] = srgb::decode(static_cast<float>(i) / 255.0f);
    }
    return table;
}

// The clamp keeps the rounded result within a byte; 0.5 becomes 127.5 and rounds to 128.
std::uint8_t to_byte(float unit) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255.0f));
}

RgbaImage half(const RgbaImage& source, const std::array<float, 256>& linear) {
    RgbaImage level;
    level.width = std::max<std::uint32_t>(1, source.width / 2);
    level.height = std::max<std::uint32_t>(1, source.height / 2);
    level.pixels.resize(std::size_t{level.width} * level.height * 4);
    // Where a side of the source is 1, index 1 is clamped to 0, so its one row or column counts
    // twice and a block still has four texels.
    const auto texel = [&](std::uint32_t x, std::uint32_t y) {
        x = std::min(x, source.width - 1);
        y = std::min(y, source.height - 1);
        return &source.pixels[(std::size_t{y} * source.width + x) * 4];
    };
    for (std::uint32_t y = 0; y < level.height; ++y) {
        for (std::uint32_t x = 0; x < level.width; ++x) {
            const std::array<const std::uint8_t*, 4> four = {
                texel(2 * x, 2 * y), texel(2 * x + 1, 2 * y), texel(2 * x, 2 * y + 1),
                texel(2 * x + 1, 2 * y + 1)};
            std::array<float, 3> colour{};
            std::array<float, 3> plain{};  // unweighted, for a block with no alpha at all
            unsigned alpha = 0;
            for (const std::uint8_t* p : four) {
                const float a = static_cast<float>(p[3]) / 255.0f;
                for (std::size_t c = 0; c < 3; ++c) {
                    colour[c] += linear[p[c]] * a;
                    plain[c] += linear[p[c]];
                }
                alpha += p[3];
            }
            std::uint8_t* out = &level.pixels[(std::size_t{y} * level.width + x) * 4];
            const float weight = static_cast<float>(alpha) / 255.0f;
            for (std::size_t c = 0; c < 3; ++c) {
                // One opaque texel among three with alpha 0 gives a weight of 1, so the result has
                // exactly its colour, while the alpha below becomes (255 + 2) / 4 = 64.
                const float value = alpha > 0 ? colour[c] / weight : plain[c] / 4.0f;
                out[c] = to_byte(srgb::encode(value));
            }
            out[3] = static_cast<std::uint8_t>((alpha + 2) / 4);
        }
    }
    return level;
}

}  // namespace

std::vector<RgbaImage> mip_chain(const RgbaImage& image) {
    std::vector<RgbaImage> levels;
    // half subtracts 1 from each side, which would wrap around for a side of 0.
    if (image.width == 0 || image.height == 0) {
        return levels;
    }
    const std::array<float, 256> linear = linear_table();
    for (;;) {
        const RgbaImage& above = levels.empty() ? image : levels.back();
        // Sides halve until both are 1: a 4 × 1 image yields 2 × 1 and 1 × 1, and a 1 × 1 image
        // yields an empty list.
        if (above.width == 1 && above.height == 1) {
            return levels;
        }
        RgbaImage next = half(above, linear);  // made before the list may move `above`
        levels.push_back(std::move(next));
    }
}

}  // namespace image_files
