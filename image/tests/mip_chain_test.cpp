#include "image/mip_chain.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace image_files {
namespace {

RgbaImage filled(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba) {
    RgbaImage image{{}, width, height};
    for (std::uint32_t i = 0; i < width * height; ++i) {
        image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
    }
    return image;
}

TEST(MipChain, HalvesEachSideDownToOnePixel) {
    struct Case {
        std::uint32_t width, height;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
    };
    for (const Case& c :
         {Case{1, 1, {}}, Case{2, 2, {{1, 1}}}, Case{8, 2, {{4, 1}, {2, 1}, {1, 1}}},
          Case{5, 3, {{2, 1}, {1, 1}}}, Case{1, 4, {{1, 2}, {1, 1}}}}) {
        const std::vector<RgbaImage> levels = mip_chain(filled(c.width, c.height, {1, 2, 3, 4}));
        ASSERT_EQ(levels.size(), c.sizes.size()) << c.width << "x" << c.height;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            EXPECT_EQ(levels[i].width, c.sizes[i].first);
            EXPECT_EQ(levels[i].height, c.sizes[i].second);
            EXPECT_EQ(levels[i].pixels.size(), std::size_t{levels[i].width} * levels[i].height * 4);
        }
    }
}

TEST(MipChain, UniformImagesKeepEveryByte) {
    for (int value = 0; value < 256; ++value) {
        const auto v = static_cast<std::uint8_t>(value);
        const std::vector<std::uint8_t> pixel = {v, static_cast<std::uint8_t>(255 - v), v, v};
        const std::vector<RgbaImage> levels = mip_chain(filled(4, 4, pixel));
        ASSERT_EQ(levels.size(), 2u);
        // A pixel with alpha 0 has no colour to keep; every other keeps its bytes.
        if (value > 0) {
            EXPECT_EQ(levels.back(), filled(1, 1, pixel)) << value;
        } else {
            EXPECT_EQ(levels.back().pixels[3], 0);
        }
    }
}

TEST(MipChain, AveragesInLinearLight) {
    // Black and white side by side average to half the light, which sRGB encodes as 188, not
    // the 128 of averaging the bytes.
    RgbaImage image{{0, 0, 0, 255, 255, 255, 255, 255}, 2, 1};
    const std::vector<RgbaImage> levels = mip_chain(image);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].pixels, (std::vector<std::uint8_t>{188, 188, 188, 255}));
}

TEST(MipChain, TransparentPixelsLendNoColour) {
    // A red sprite pixel beside a fully transparent black one stays red, at half the coverage.
    RgbaImage image{{255, 0, 0, 255, 0, 0, 0, 0}, 2, 1};
    const std::vector<RgbaImage> levels = mip_chain(image);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].pixels, (std::vector<std::uint8_t>{255, 0, 0, 128}));
}

}  // namespace
}  // namespace image_files
