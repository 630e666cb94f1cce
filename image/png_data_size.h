#pragma once
// How much a PNG's image data may inflate to: the decoder refuses data that inflates a byte
// further (a 1 MB file that declares one pixel could inflate to a gigabyte).

#include <cstdint>
#include <optional>

namespace image_files {

// The bytes a PNG's image data inflates to: the filter byte and the packed samples of every row
// of every pass (seven passes when interlaced). `colour_type` and `depth` as in the header; none
// for a colour type the format does not have.
std::optional<std::uint64_t> png_data_size(std::uint64_t width, std::uint64_t height,
                                           std::uint8_t depth, std::uint8_t colour_type,
                                           bool interlaced);

}  // namespace image_files
