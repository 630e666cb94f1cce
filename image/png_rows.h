#pragma once
// A PNG's inflated image data turned into 8-bit RGBA a row at a time: each row is unfiltered
// against the one before it and written straight to its place in the image, so nothing but two
// rows is held besides the image itself.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/rgba_image.h"

namespace image_files {

// What a PNG's header and colour chunks say about its samples.
struct PngLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t depth = 8;
    std::uint8_t colour_type = 6;
    bool interlaced = false;
    // The transparent colour of grey or RGB samples (the tRNS chunk): the raw 16-bit samples of
    // a 16-bit image, else each value's low byte scaled as grey of the image's depth would be.
    bool keyed = false;
    std::array<std::uint16_t, 3> key{};
};

// Takes the inflated bytes in any pieces and writes the rows they complete into `image`, which
// has the layout's size. Palette indices are written to each pixel's first byte, for
// `expand_palette` once the palette is final.
class PngRowWriter {
  public:
    PngRowWriter(const PngLayout& layout, RgbaImage& image);

    void take(std::span<const std::uint8_t> data);

    // How many bytes the rows of every pass take, filter bytes included.
    std::uint64_t expected() const { return expected_; }

    // None when every byte taken fitted the rows; else why the data cannot be used, checked as
    // a decoder that first inflates everything would: data too short for the pass where a row
    // went wrong (or for the image) counts before the row.
    std::optional<std::string> refusal() const;

  private:
    void start_pass();
    void finish_row();

    PngLayout layout_;
    RgbaImage& image_;
    std::size_t channels_ = 4;
    std::size_t filter_distance_ = 4;
    std::uint64_t expected_ = 0;
    std::uint64_t taken_ = 0;
    // The pass being written, its size in pixels, and where its data ends in the whole stream.
    std::size_t pass_ = 0;
    std::uint32_t pass_width_ = 0;
    std::uint32_t pass_height_ = 0;
    std::uint64_t pass_end_ = 0;
    std::uint32_t row_ = 0;
    bool done_ = false;
    // The row being filled (its filter byte first) and the one before it, unfiltered.
    std::vector<std::uint8_t> current_;
    std::vector<std::uint8_t> previous_;
    std::size_t filled_ = 0;
    std::optional<std::string> row_problem_;
    std::uint64_t problem_needs_ = 0;
};

// Each pixel's first byte, a palette index, replaced by its RGBA entry of `palette` (256 RGBA
// entries).
void expand_palette(RgbaImage& image, const std::array<std::uint8_t, 1024>& palette);

}  // namespace image_files
