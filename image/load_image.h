#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>

#include "image/image_error.h"
#include "image/rgba_image.h"

namespace image_files {

// PNG, JPEG or TGA bytes as 8-bit RGBA within the limits of image/decode_image.h.
std::expected<RgbaImage, ImageError> decode_image(std::span<const std::uint8_t> bytes);

// The image file at `path`, read whole through the document layer's reader: symbolic links are
// followed, and only regular files of at most 64 MiB are read, so a FIFO or a device never
// blocks or floods the caller.
std::expected<RgbaImage, ImageError> load_image_file(const std::filesystem::path& path);

}  // namespace image_files
