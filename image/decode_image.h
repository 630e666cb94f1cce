#pragma once
// Decoding of untrusted image bytes. This header stays free of std::expected so that the fuzz
// build, whose compiler lacks it, can link the decoder alone; everyone else calls `decode_image`
// of image/load_image.h.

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

// PNG (any colour type and depth, palette and grey included), JPEG or TGA bytes as 8-bit RGBA.
// The size is checked from the header before decoding; data that ends early is `truncated`,
// however forgiving the format's decoder would be about it.
std::variant<RgbaImage, ImageError> decode_rgba(std::span<const std::uint8_t> bytes);

}  // namespace image_files
