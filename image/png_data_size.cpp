/*
 * Works out the inflated size from header values alone. The colour type gives the samples per
 * pixel, rows sizes one pass, and an interlaced image adds up seven of them.
 */
#include "image/png_data_size.h"

#include <cstddef>

namespace image_files {

std::optional<std::uint64_t> png_data_size(std::uint64_t width, std::uint64_t height,
                                           std::uint8_t depth, std::uint8_t colour_type,
                                           bool interlaced) {
    std::uint64_t channels = 0;
    switch (colour_type) {
        case 0:
        case 3:
            channels = 1;
            break;
        case 2:
            channels = 3;
            break;
        case 4:
            channels = 2;
            break;
        case 6:
            channels = 4;
            break;
        default:
            return std::nullopt;
    }
    // Samples are rounded up to whole bytes per row: 10 pixels of 1 bit take 1 + 2 = 3 bytes. A
    // pass without pixels has no filter bytes either.
    const auto rows = [&](std::uint64_t w, std::uint64_t h) {
        return w == 0 || h == 0 ? 0 : h * (1 + (w * channels * depth + 7) / 8);
    };
    if (!interlaced) {
        return rows(width, height);
    }
    // Adam7: each pass takes every n-th pixel from an offset, across and down.
    constexpr std::uint64_t x_from[] = {0, 4, 0, 2, 0, 1, 0};
    constexpr std::uint64_t y_from[] = {0, 0, 4, 0, 2, 0, 1};
    constexpr std::uint64_t x_step[] = {8, 8, 4, 4, 2, 2, 1};
    constexpr std::uint64_t y_step[] = {8, 8, 8, 4, 4, 2, 2};
    std::uint64_t size = 0;
    for (std::size_t pass = 0; pass < 7; ++pass) {
        // Rounds up, so a side of 5 has one pixel from offset 4. A side of 4 has none, and the
        // test keeps the unsigned subtraction from wrapping.
        const auto count = [](std::uint64_t side, std::uint64_t from, std::uint64_t step) {
            return side > from ? (side - from + step - 1) / step : 0;
        };
        size += rows(count(width, x_from[pass], x_step[pass]),
                     count(height, y_from[pass], y_step[pass]));
    }
    return size;
}

}  // namespace image_files
