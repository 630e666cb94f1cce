#pragma once
// PNG files decoded as their data arrives: chunk by chunk, inflated a window at a time and
// written a row at a time into the image, so that decoding holds the image, the file and a few
// dozen kilobytes, whatever the image's format or the file's data.

#include <chrono>
#include <cstdint>
#include <span>
#include <variant>

#include "image/image_error.h"
#include "image/rgba_image.h"

namespace image_files {

// The pixels of the PNG `bytes` as 8-bit RGBA, the same as stb_image gives for every format
// (16-bit samples by their high byte). Its header must have been checked: signature, a header
// chunk stb_image reads, and a size within the limits. Refuses the file as it is decoded: data
// that inflates past the header's pixels or is no deflate stream, chunks out of order, rows
// that are short or wrongly filtered (damaged, with stb_image's reason), a file that ends
// before its end chunk (truncated), and decoding past `deadline` (too large).
std::variant<RgbaImage, ImageError> decode_png(std::span<const std::uint8_t> bytes,
                                               std::chrono::steady_clock::time_point deadline);

}  // namespace image_files
