/*
 * Paints a 256 x 256 RGBA sheet of sixteen discs in memory, cell by cell. The cell's number sets
 * the radius and the hue, and each pixel's distance from the cell's centre sets its alpha. Colour
 * fills the whole cell, so the disc's form is in the alpha alone.
 */
#include "editor/src/textures/grid_sheet.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brinmote_editor {
namespace {

constexpr std::uint32_t k_cells_per_side = 4;
constexpr std::uint32_t k_cell_size = 64;
constexpr std::uint32_t k_sheet_size = k_cells_per_side * k_cell_size;

std::uint8_t to_byte(float value) {
    // Clamped first, because converting an out-of-range float to an integer is undefined. The cast
    // truncates: 0.5 gives 127.
    return static_cast<std::uint8_t>(std::clamp(value * 255.0f, 0.0f, 255.0f));
}

// Fully saturated hue for h in 0..6 (six sectors red, yellow, green, cyan, blue, magenta).
std::array<float, 3> hue_color(float h) {
    // Rises from 0 at even `h` to 1 at odd: 1.5 gives 0.5, hence {0.5, 1, 0}. An `h` of exactly 6
    // falls to the default case with x = 0, which is red again.
    float x = 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f);
    switch (static_cast<int>(h)) {
        case 0:
            return {1.0f, x, 0.0f};
        case 1:
            return {x, 1.0f, 0.0f};
        case 2:
            return {0.0f, 1.0f, x};
        case 3:
            return {0.0f, x, 1.0f};
        case 4:
            return {x, 0.0f, 1.0f};
        default:
            return {1.0f, 0.0f, x};
    }
}

}  // namespace

RgbaImage grid_sheet() {
    RgbaImage image;
    image.width = k_sheet_size;
    image.height = k_sheet_size;
    image.pixels.resize(std::size_t{k_sheet_size} * k_sheet_size * 4);

    for (std::uint32_t n = 0; n < k_cells_per_side * k_cells_per_side; ++n) {
        float t = static_cast<float>(n) / 15.0f;
        // Runs from 6.4 to 30.4 pixels. Alpha reaches zero one pixel further out, at 31.4, so even
        // the largest disc stays inside its 64 pixel cell.
        float radius = std::fma(0.75f, t, 0.2f) * static_cast<float>(k_cell_size) * 0.5f;
        std::array<float, 3> rgb = hue_color(t * 6.0f);
        std::uint32_t origin_x = (n % k_cells_per_side) * k_cell_size;
        std::uint32_t origin_y = (n / k_cells_per_side) * k_cell_size;
        float centre = static_cast<float>(k_cell_size) * 0.5f;

        for (std::uint32_t py = 0; py < k_cell_size; ++py) {
            for (std::uint32_t px = 0; px < k_cell_size; ++px) {
                float d = std::hypot(static_cast<float>(px) + 0.5f - centre,
                                     static_cast<float>(py) + 0.5f - centre);
                // One pixel of antialiasing at the disc's edge.
                float a = std::clamp(radius - d + 1.0f, 0.0f, 1.0f);
                // Rows span the whole sheet: cell 5 starts at (64, 64), byte (64 * 256 + 64) * 4 =
                // 65792.
                std::size_t at = (std::size_t{origin_y + py} * k_sheet_size + origin_x + px) * 4;
                image.pixels[at + 0] = to_byte(rgb[0]);
                image.pixels[at + 1] = to_byte(rgb[1]);
                image.pixels[at + 2] = to_byte(rgb[2]);
                image.pixels[at + 3] = to_byte(a);
            }
        }
    }
    return image;
}

}  // namespace brinmote_editor
