#pragma once
// How much a PNG's image data may inflate to, checked before the decoder inflates it: the
// decoder grows its buffer for whatever the data gives, so a 1 MB file that declares one pixel
// could fill a gigabyte before any size is looked at.

#include <cstdint>
#include <optional>
#include <span>

#include "image/image_error.h"

namespace image_files {

// The bytes a PNG's image data inflates to: the filter byte and the packed samples of every row
// of every pass (seven passes when interlaced). `colour_type` and `depth` as in the header; none
// for a colour type the format does not have.
std::optional<std::uint64_t> png_data_size(std::uint64_t width, std::uint64_t height,
                                           std::uint8_t depth, std::uint8_t colour_type,
                                           bool interlaced);

// Inflates a PNG's data chunks through a small window, counting, and refuses the file as soon as
// the data gives one byte more than its header declares (or when the data is no deflate stream).
// Memory stays a few dozen kilobytes whatever the file holds. None for a PNG within its size, and
// for bytes that are no PNG or whose header the decoder refuses by itself.
std::optional<ImageError> check_png_data_size(std::span<const std::uint8_t> bytes);

}  // namespace image_files
