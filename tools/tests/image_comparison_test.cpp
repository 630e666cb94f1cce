// The pixel comparison behind `mote render --compare`.
#include "tools/image_comparison.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mote_tool {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// A 3x2 image of grey pixels, one of them replaced.
std::vector<std::uint8_t> image_with(std::uint32_t x, std::uint32_t y, Rgba pixel) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 6; ++i) {
        pixels.insert(pixels.end(), {100, 100, 100, 255});
    }
    // Four bytes per pixel, rows of three: (2, 1) starts at byte 20. Replacing a pixel with the
    // same grey gives the plain reference image.
    std::copy(pixel.begin(), pixel.end(), pixels.begin() + (y * 3 + x) * 4);
    return pixels;
}

// Changes the last pixel, (2, 1), in every case, so a comparison that stopped early would miss it.
// A pixel counts as differing only when a channel is off by more than the tolerance: 102 against
// 100 passes at 2, 103 does not.
TEST(ImageComparison, EachChannelIsHeldToTheTolerance) {
    struct Case {
        const char* what;
        Rgba changed;
        int tolerance;
        std::uint64_t differing;
        int largest;
    };
    // The expected largest amount is taken over all four channels: {0, 255, 0, 0} is off by 100,
    // 155, 100 and 255, so alpha sets it.
    const std::vector<Case> cases = {
        {"the same", {100, 100, 100, 255}, 2, 0, 0},
        {"red at the tolerance", {102, 100, 100, 255}, 2, 0, 2},
        {"red past the tolerance", {103, 100, 100, 255}, 2, 1, 3},
        {"green below", {100, 97, 100, 255}, 2, 1, 3},
        {"blue far off", {100, 100, 0, 255}, 2, 1, 100},
        {"alpha counts too", {100, 100, 100, 250}, 2, 1, 5},
        {"tolerance 0 takes any step", {101, 100, 100, 255}, 0, 1, 1},
        {"tolerance 255 takes everything", {0, 255, 0, 0}, 255, 0, 255},
        {"the largest channel decides", {98, 104, 101, 255}, 3, 1, 4},
    };
    const std::vector<std::uint8_t> expected = image_with(0, 0, {100, 100, 100, 255});
    for (const Case& c : cases) {
        const ImageComparison result =
            compare_images(image_with(2, 1, c.changed), expected, 3, 2, c.tolerance);
        EXPECT_EQ(result.differing, c.differing) << c.what;
        EXPECT_EQ(result.largest.amount, c.largest) << c.what;
        // Equal images have no position to check.
        if (c.largest > 0) {
            EXPECT_EQ(result.largest, (PixelDifference{2, 1, c.largest})) << c.what;
        }
        // The first difference obeys the tolerance, the largest does not: red at 102 reports a
        // largest amount of 2 but no first difference.
        EXPECT_EQ(result.first.has_value(), c.differing > 0) << c.what;
    }
}

// Two pixels differ, and the earlier one is the smaller, so mixing up the two results would show.
TEST(ImageComparison, NamesTheFirstAndTheLargestDifference) {
    // Rows top to bottom: (2,0) is off by 5 and comes first, (1,1) by 40.
    std::vector<std::uint8_t> rendered = image_with(2, 0, {105, 100, 100, 255});
    const std::vector<std::uint8_t> second = image_with(1, 1, {100, 140, 100, 255});
    // image_with changes a single pixel, so the second change is carried over as the four bytes
    // from offset 16.
    std::copy_n(second.begin() + (1 * 3 + 1) * 4, 4, rendered.begin() + (1 * 3 + 1) * 4);
    const ImageComparison result =
        compare_images(rendered, image_with(0, 0, {100, 100, 100, 255}), 3, 2, 2);
    EXPECT_EQ(result.differing, 2u);
    EXPECT_EQ(result.first, (PixelDifference{2, 0, 5}));
    EXPECT_EQ(result.largest, (PixelDifference{1, 1, 40}));
}

TEST(ImageComparison, ThePictureShowsTheDifferencesInRed) {
    const std::vector<std::uint8_t> expected = image_with(0, 0, {100, 100, 100, 255});
    const ImageComparison result =
        compare_images(image_with(1, 0, {100, 100, 100, 0}), expected, 3, 2, 2);
    // Fatal on failure, because the lookups below index straight into the picture.
    ASSERT_EQ(result.picture.size(), 3u * 2u * 4u);
    const auto at = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* p = &result.picture[(y * 3 + x) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    // Only alpha differs here, by the full 255, and the picture is still opaque so that the red
    // can be seen.
    EXPECT_EQ(at(1, 0), (Rgba{255, 0, 0, 255}));
    // Within the tolerance: the rendered pixel, dimmed and opaque.
    EXPECT_EQ(at(0, 0), (Rgba{25, 25, 25, 255}));
    EXPECT_EQ(at(2, 1), (Rgba{25, 25, 25, 255}));
    // A small difference is a darker red, but still plainly red.
    const ImageComparison small =
        compare_images(image_with(1, 0, {103, 100, 100, 255}), expected, 3, 2, 2);
    // Byte 4 is where pixel (1, 0) starts. It is off by 3, just past the tolerance of 2, and its
    // red is held to the range 128 to 254 rather than to one exact shade.
    const std::uint8_t* red = &small.picture[4];
    EXPECT_GE(red[0], 128);
    EXPECT_LT(red[0], 255);
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(red[2], 0);
}

// A closing ".png" in either case gives way to ".diff.png", and a name without an extension has it
// appended. Dots in a folder or earlier in the file name stay, as in "out.d/fire.v2.png".
TEST(ImageComparison, TheDifferenceImageLiesBesideTheOutput) {
    struct Case {
        std::string output;
        std::string picture;
    };
    const std::vector<Case> cases = {
        {"fire.png", "fire.diff.png"},
        {"out/fire.png", "out/fire.diff.png"},
        {"out/fire", "out/fire.diff.png"},
        {"out.d/fire.v2.png", "out.d/fire.v2.diff.png"},
        {"/tmp/frame0.PNG", "/tmp/frame0.diff.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(difference_image_path(c.output), c.picture) << c.output;
    }
}

}  // namespace
}  // namespace mote_tool
