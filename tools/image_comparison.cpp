/*
 * Compares two RGBA images pixel by pixel in one pass, gathering the count, the first and the
 * largest difference while painting a picture of where they differ.
 */
#include "tools/image_comparison.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace mote_tool {

// Both spans must hold at least `width` * `height` * 4 bytes; the sizes are not checked here.
ImageComparison compare_images(std::span<const std::uint8_t> rendered,
                               std::span<const std::uint8_t> expected, std::uint32_t width,
                               std::uint32_t height, int tolerance) {
    ImageComparison result;
    // Widening to size_t before multiplying keeps the product from wrapping at 32 bits.
    result.picture.resize(std::size_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = (std::size_t{y} * width + x) * 4;
            int amount = 0;
            for (std::size_t c = 0; c < 4; ++c) {
                amount = std::max(amount, std::abs(int{rendered[at + c]} - int{expected[at + c]}));
            }
            const PixelDifference here{x, y, amount};
            // Strictly greater, so the earliest pixel wins a tie. This runs before the tolerance
            // test, so `largest` can be set even when `differing` stays 0.
            if (amount > result.largest.amount) {
                result.largest = here;
            }
            std::uint8_t* shown = &result.picture[at];
            if (amount > tolerance) {
                ++result.differing;
                if (!result.first) {
                    result.first = here;
                }
                // Half red at the smallest step, full red at the largest: none passes for dim grey.
                shown[0] = static_cast<std::uint8_t>(128 + amount / 2);
                shown[1] = 0;
                shown[2] = 0;
            } else {
                for (std::size_t c = 0; c < 3; ++c) {
                    shown[c] = static_cast<std::uint8_t>(rendered[at + c] / 4);
                }
            }
            shown[3] = 255;
        }
    }
    return result;
}

std::string difference_image_path(const std::string& output) {
    return std::filesystem::path(output).replace_extension(".diff.png").string();
}

}  // namespace mote_tool
