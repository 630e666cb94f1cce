#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mote_tool {

// Where in an image, and by how much a pixel differs: the largest of its four channels'
// differences, 0 to 255.
struct PixelDifference {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    int amount = 0;

    friend bool operator==(const PixelDifference&, const PixelDifference&) = default;
};

// How a rendered image differs from the expected one, channel by channel.
struct ImageComparison {
    std::uint64_t differing = 0;           // pixels with a channel off by more than the tolerance
    std::optional<PixelDifference> first;  // the first of them, rows top to bottom
    PixelDifference largest;               // the largest difference of any pixel (the first such)
    // Opaque RGBA of the same size: the rendered image dimmed to a quarter where it is within the
    // tolerance, red where it is not (brighter the larger the difference).
    std::vector<std::uint8_t> picture;
};

// Compares two RGBA images of `width` x `height` pixels, rows top to bottom. A pixel differs
// when any channel, alpha included, is more than `tolerance` (0 to 255) away from the other's.
ImageComparison compare_images(std::span<const std::uint8_t> rendered,
                               std::span<const std::uint8_t> expected, std::uint32_t width,
                               std::uint32_t height, int tolerance);

// Where `mote render --compare` writes the picture of the differences for the image at `output`:
// beside it, its extension replaced by ".diff.png" ("out/fire.png" gives "out/fire.diff.png").
std::string difference_image_path(const std::string& output);

}  // namespace mote_tool
