#include "editor/src/textures/grid_sheet.h"

#include <array>

#include <gtest/gtest.h>

namespace brinmote_editor {
namespace {

std::array<std::uint8_t, 4> pixel_at(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &image.pixels[(std::size_t{y} * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Pixel (px, py) of cell n, counted from the cell's top-left corner.
std::array<std::uint8_t, 4> cell_pixel(const RgbaImage& image, int n, std::uint32_t px,
                                       std::uint32_t py) {
    return pixel_at(image, (n % 4) * 64 + px, (n / 4) * 64 + py);
}

TEST(GridSheet, Is256By256Rgba) {
    RgbaImage image = grid_sheet();
    EXPECT_EQ(image.width, 256u);
    EXPECT_EQ(image.height, 256u);
    EXPECT_EQ(image.pixels.size(), 262144u);
}

TEST(GridSheet, CellColours) {
    RgbaImage image = grid_sheet();
    struct Case {
        int cell;
        std::uint8_t r, g, b;
    };
    // Hue h = 6 n / 15; x = 1 - |h mod 2 - 1| fills the rising or falling channel.
    for (const Case& c : {Case{0, 255, 0, 0}, Case{1, 255, 102, 0}, Case{3, 203, 255, 0},
                          Case{5, 0, 255, 0}, Case{7, 0, 255, 203}, Case{10, 0, 0, 255},
                          Case{12, 204, 0, 255}, Case{14, 255, 0, 102}, Case{15, 255, 0, 0}}) {
        // Every pixel of the cell carries the cell's colour, inside the disc and outside it.
        for (auto [px, py] : {std::pair{32u, 32u}, std::pair{0u, 0u}, std::pair{63u, 40u}}) {
            std::array<std::uint8_t, 4> p = cell_pixel(image, c.cell, px, py);
            EXPECT_EQ(p[0], c.r) << "cell " << c.cell;
            EXPECT_EQ(p[1], c.g) << "cell " << c.cell;
            EXPECT_EQ(p[2], c.b) << "cell " << c.cell;
        }
    }
}

TEST(GridSheet, OpaqueCentresClearCornersAndBorders) {
    RgbaImage image = grid_sheet();
    for (int n = 0; n < 16; ++n) {
        for (auto [px, py] :
             {std::pair{31u, 31u}, std::pair{32u, 31u}, std::pair{31u, 32u}, std::pair{32u, 32u}}) {
            EXPECT_EQ(cell_pixel(image, n, px, py)[3], 255) << "cell " << n;
        }
        // Corners and the middle of every border: neighbouring frames never bleed together.
        for (auto [px, py] :
             {std::pair{0u, 0u}, std::pair{63u, 0u}, std::pair{0u, 63u}, std::pair{63u, 63u},
              std::pair{32u, 0u}, std::pair{32u, 63u}, std::pair{0u, 32u}, std::pair{63u, 32u}}) {
            EXPECT_EQ(cell_pixel(image, n, px, py)[3], 0) << "cell " << n;
        }
    }
}

TEST(GridSheet, DiscsGrowFromCellToCell) {
    RgbaImage image = grid_sheet();
    // Cell 0 has radius 6.4: pixel (37, 32) lies 5.52 from the centre (inside), (38, 32) lies
    // 6.52 away (a = 0.881, on the one-pixel edge), (39, 32) lies 7.52 away (outside).
    EXPECT_EQ(cell_pixel(image, 0, 37, 32)[3], 255);
    EXPECT_EQ(cell_pixel(image, 0, 38, 32)[3], 224);
    EXPECT_EQ(cell_pixel(image, 0, 39, 32)[3], 0);
    // Cell 15 has radius 30.4: (62, 32) lies 30.50 away (a = 0.896); (63, 32) is clear.
    EXPECT_EQ(cell_pixel(image, 15, 62, 32)[3], 228);
    EXPECT_EQ(cell_pixel(image, 15, 63, 32)[3], 0);
    // Radii grow monotonically, so the count of opaque pixels does too.
    int previous = 0;
    for (int n = 0; n < 16; ++n) {
        int opaque = 0;
        for (std::uint32_t py = 0; py < 64; ++py) {
            for (std::uint32_t px = 0; px < 64; ++px) {
                opaque += cell_pixel(image, n, px, py)[3] == 255;
            }
        }
        EXPECT_GT(opaque, previous) << "cell " << n;
        previous = opaque;
    }
}

}  // namespace
}  // namespace brinmote_editor
