#pragma once
// Checks of the file structure that the stb_image we build with (Debian's, 2.27) leaves out and
// then trips over: run on the raw bytes before it decodes them.

#include <cstdint>
#include <optional>
#include <span>

#include "image/image_error.h"

namespace image_files {

// A JPEG's Huffman tables: one that lists more than 256 codes would overrun the decoder's
// tables. None for bytes that are no JPEG.
std::optional<ImageError> check_jpeg_tables(std::span<const std::uint8_t> bytes);

// A TGA must be long enough for its pixels: every pixel when uncompressed, a packet per 128
// pixels when run-length coded. The decoder leaves missing uncompressed rows unset, and decodes
// a coded image of any size from a few bytes before it finds the end. None for types the
// decoder does not read and for bytes too short for a TGA header.
std::optional<ImageError> check_tga_length(std::span<const std::uint8_t> bytes);

}  // namespace image_files
