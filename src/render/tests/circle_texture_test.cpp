/*
 * Checks the generated dot by its size, by sample pixels and by a sweep over the whole image.
 * Distances run from a pixel's centre to the point 32, 32, which lies between the four middle
 * pixels, so those share the peak alpha.
 */
#include "src/render/circle_texture.h"

#include <cmath>

#include <gtest/gtest.h>

namespace brinmote {
namespace {

// Pixels are stored row by row with alpha as the fourth byte: pixel 48, 32 is at (32 * 64 + 48) *
// 4 + 3 = 8387.
std::uint8_t alpha_at(const std::vector<std::uint8_t>& pixels, int x, int y) {
    return pixels[(static_cast<std::size_t>(y) * k_circle_texture_size + x) * 4 + 3];
}

TEST(CircleTexture, IsA64By64RgbaImage) {
    EXPECT_EQ(circle_texture_pixels().size(), 64u * 64u * 4u);
}

TEST(CircleTexture, AlphaAtKnownPixels) {
    const std::vector<std::uint8_t> pixels = circle_texture_pixels();
    struct Case {
        int x, y;
        std::uint8_t alpha;
    };
    // The values fit a * a * 255 rounded down, with a = 1 - d / 32. Pixel 48, 32 has d = 16.51, so
    // a = 0.484 and alpha is 59.
    for (const Case& c :
         {Case{31, 31, 243}, Case{32, 31, 243}, Case{31, 32, 243}, Case{32, 32, 243},
          Case{48, 32, 59}, Case{0, 0, 0}, Case{63, 0, 0}, Case{0, 63, 0}, Case{63, 63, 0}}) {
        EXPECT_EQ(alpha_at(pixels, c.x, c.y), c.alpha) << "pixel " << c.x << ", " << c.y;
    }
}

TEST(CircleTexture, WhiteEverywhereAndClearFromRadius32On) {
    const std::vector<std::uint8_t> pixels = circle_texture_pixels();
    std::uint8_t brightest = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * 64 + x) * 4];
            ASSERT_EQ(p[0], 255);
            ASSERT_EQ(p[1], 255);
            ASSERT_EQ(p[2], 255);
            double d = std::hypot(x + 0.5 - 32.0, y + 0.5 - 32.0);
            // Distances from 29.5 up to 32 are left unchecked, as alpha may round to 0 there.
            if (d >= 32.0) {
                EXPECT_EQ(p[3], 0) << "pixel " << x << ", " << y;
            } else if (d < 29.5) {  // a * a * 255 rounds down to 0 only past 29.99
                EXPECT_GT(p[3], 0) << "pixel " << x << ", " << y;
            }
            brightest = std::max(brightest, p[3]);
        }
    }
    EXPECT_EQ(brightest, 243);
}

}  // namespace
}  // namespace brinmote
