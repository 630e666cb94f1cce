#pragma once

#include <cstdint>
#include <vector>

namespace brinmote_editor {

// An 8-bit RGBA image, rows top to bottom, packed back to back.
struct RgbaImage {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The editor's "grid" texture: 4 x 4 cells of 64 x 64 pixels, each an antialiased disc that grows
// and turns through the hues from cell 0 (top-left) to cell 15 (bottom-right). Played as a 4 x 4
// sheet it makes sheet animation easy to see.
RgbaImage grid_sheet();

}  // namespace brinmote_editor
