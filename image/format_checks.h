#pragma once
// Checks of the file structure that the stb_image we build with (Debian's, 2.27) leaves out and
// then trips over: run on the raw bytes before it decodes them.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/image_error.h"

namespace image_files {

// A JPEG's tables: a Huffman table that lists more than 256 codes would overrun the decoder's
// tables, and a scan that uses a Huffman or quantisation table no segment before it defined
// would have the decoder take one from whatever memory held. None for bytes that are no JPEG.
std::optional<ImageError> check_jpeg_tables(std::span<const std::uint8_t> bytes);

// The scans of a JPEG may together pass over its blocks at most this many times. A progressive
// file of any common encoder makes about ten passes; the decoder works through every block of a
// scan's components however few bytes the scan has, so a refinement scan repeated thousands of
// times in a few hundred kilobytes keeps it busy for minutes.
inline constexpr std::uint64_t max_jpeg_passes = 64;

// A JPEG whose scans do more work than `max_jpeg_passes` passes over all of its blocks, each
// scan counted by the share of the blocks its components hold (their sampling factors): too
// large, before a scan is decoded. None for other JPEGs and for bytes that are no JPEG.
std::optional<ImageError> check_jpeg_work(std::span<const std::uint8_t> bytes);

// A TGA must be long enough for its pixels: every pixel when uncompressed, a packet per 128
// pixels when run-length coded. The decoder leaves missing uncompressed rows unset, and decodes
// a coded image of any size from a few bytes before it finds the end. None for types the
// decoder does not read and for bytes too short for a TGA header.
std::optional<ImageError> check_tga_length(std::span<const std::uint8_t> bytes);

// A PNG chunk before the end chunk that runs past the end of the file: the file is cut off,
// refused before a chunk is read. None for other PNGs and for bytes that are no PNG.
std::optional<ImageError> check_png_length(std::span<const std::uint8_t> bytes);

// A PNG's bytes without its empty data chunks, or none when it has none (or is no PNG). The
// decoder copies each data chunk to the end of a buffer it makes at the first non-empty one; an
// empty chunk before that has it copy nothing to a null pointer, which is undefined. Empty chunks
// hold nothing, so leaving them out changes no pixel.
std::optional<std::vector<std::uint8_t>> png_without_empty_data(
    std::span<const std::uint8_t> bytes);

}  // namespace image_files
