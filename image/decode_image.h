#pragma once
// Decoding of untrusted image bytes. This header stays free of std::expected so that the fuzz
// build, whose compiler lacks it, can link the decoder alone; everyone else calls `decode_image`
// of image/load_image.h.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>

#include "image/image_error.h"
#include "image/rgba_image.h"

namespace image_files {

// Anything wider or taller is refused before its pixels are decoded.
inline constexpr std::uint32_t max_image_side = 8192;
// Width * height * 4 may not exceed this.
inline constexpr std::size_t max_decoded_bytes = 64 * 1024 * 1024;

// Decoding that is still reading its data after this long is stopped and the image refused: a
// backstop for work the checks before decoding do not foresee (they bound a JPEG's scans and a
// PNG's data).
inline constexpr std::chrono::seconds max_decode_time{20};

// PNG (any colour type and depth, palette and grey included), JPEG or TGA bytes as 8-bit RGBA.
// The size is checked from the header before decoding; data that ends early is `truncated`,
// however forgiving the format's decoder would be about it. Past `deadline` the decoder gets no
// more data and the image is `too_large`.
std::variant<RgbaImage, ImageError> decode_rgba(
    std::span<const std::uint8_t> bytes,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() +
                                                     max_decode_time);

}  // namespace image_files
