/*
 * Turns inflated PNG data, arriving in pieces of any size, into RGBA pixels a row at a time. take
 * gathers bytes until a row is whole; finish_row undoes its filter against the row before and has
 * write_row place the pixels; start_pass moves on to the next pass that has any. A bad row stops
 * the writing but not the counting of bytes, and refusal judges from both once all data is in.
 * Palette images hold only indices until expand_palette has run.
 */
#include "image/png_rows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace image_files {
namespace {

// Adam7: each pass takes every n-th pixel from an offset, across and down. Without interlacing
// the one pass is the first row of this table with steps of one.
constexpr std::uint32_t k_x_from[] = {0, 4, 0, 2, 0, 1, 0};
constexpr std::uint32_t k_y_from[] = {0, 0, 4, 0, 2, 0, 1};
constexpr std::uint32_t k_x_step[] = {8, 8, 4, 4, 2, 2, 1};
constexpr std::uint32_t k_y_step[] = {8, 8, 8, 4, 4, 2, 2};

// Grey samples of fewer than 8 bits are stretched over 0 to 255; other samples are not.
constexpr std::uint8_t k_depth_scale[9] = {0, 0xff, 0x55, 0, 0x11, 0, 0, 0, 0x01};

std::size_t channels_of(std::uint8_t colour_type) {
    switch (colour_type) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;  // grey or palette index
    }
}

struct PassSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// An interlaced image 3 pixels wide has no column in the second pass, which starts at column 4;
// the count is then 0 and callers skip the pass.
PassSize pass_size(const PngLayout& layout, std::size_t pass) {
    if (!layout.interlaced) {
        return {layout.width, layout.height};
    }
    const auto count = [](std::uint32_t side, std::uint32_t from, std::uint32_t step) {
        return side > from ? (side - from + step - 1) / step : 0;
    };
    return {count(layout.width, k_x_from[pass], k_x_step[pass]),
            count(layout.height, k_y_from[pass], k_y_step[pass])};
}

// Leaves out the filter byte, which callers add themselves. Rounds up to whole bytes: 3 grey
// pixels of 4 bits are 12 bits and take 2 bytes.
std::size_t row_bytes(const PngLayout& layout, std::size_t channels, std::uint32_t width) {
    return (std::size_t{width} * channels * layout.depth + 7) / 8;
}

// Picks the neighbour nearest to a + b - c: for 10, 20 and 15 the estimate is 15, so c wins. Ties
// go to a, then b; the order is part of the PNG format, and another one would decode different
// bytes.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) {
        return a;
    }
    return pb <= pc ? b : c;
}

// Undoes `filter` on `row` in place; `above` is the row before, unfiltered (zeros for a pass's
// first row); `distance` the bytes from a sample to the same sample of the pixel to its left.
void unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* above, std::size_t size,
              std::size_t distance) {
    // The first pixel's bytes have nothing to their left. Filters 3 and 4 take that neighbour as 0
    // in a loop of their own, and filter 1 leaves these bytes as they are.
    const std::size_t first = std::min(distance, size);
    switch (filter) {
        case 1:
            // Runs front to back because the byte added from the left must already be unfiltered.
            // The cast wraps the sum modulo 256: 200 + 100 gives 44.
            for (std::size_t i = distance; i < size; ++i) {
                row[i] = static_cast<std::uint8_t>(row[i] + row[i - distance]);
            }
            break;
        case 2:
            for (std::size_t i = 0; i < size; ++i) {
                row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
            }
            break;
        case 3:
            for (std::size_t i = 0; i < first; ++i) {
                row[i] = static_cast<std::uint8_t>(row[i] + (above[i] >> 1));
            }
            for (std::size_t i = distance; i < size; ++i) {
                // The two neighbours are added as ints, so the carry survives until the halving:
                // 200 and 100 average to 150.
                row[i] = static_cast<std::uint8_t>(row[i] + ((above[i] + row[i - distance]) >> 1));
            }
            break;
        case 4:
            for (std::size_t i = 0; i < first; ++i) {
                // With the left and upper left bytes both 0, the predictor comes out as the byte
                // above.
                row[i] = static_cast<std::uint8_t>(row[i] + paeth(0, above[i], 0));
            }
            for (std::size_t i = distance; i < size; ++i) {
                row[i] = static_cast<std::uint8_t>(
                    row[i] + paeth(row[i - distance], above[i], above[i - distance]));
            }
            break;
        default:
            break;  // none
    }
}

// Sample `index` of a row of samples of fewer than 8 bits, packed from the high bits down.
std::uint8_t packed_sample(const std::uint8_t* row, std::size_t index, std::uint8_t depth) {
    const std::size_t bit = index * depth;
    // For depth 2, sample 1 starts at bit 2, so the shift is 8 - 2 - 2 = 4 and the mask keeps the
    // two bits above that.
    const unsigned shift = 8u - depth - static_cast<unsigned>(bit % 8);
    return static_cast<std::uint8_t>((row[bit / 8] >> shift) & ((1u << depth) - 1u));
}

// One row's samples as RGBA at every `step`-th pixel from `out`.
void write_row(const PngLayout& layout, std::size_t channels, const std::uint8_t* row,
               std::uint32_t width, std::uint8_t* out, std::size_t step) {
    const std::uint8_t depth = layout.depth;
    // Plain 8-bit samples need no scaling, palette or colour comparison. What neither this branch
    // nor the 16-bit one takes goes through the slower general loop at the end.
    if (depth == 8 && !layout.keyed && layout.colour_type != 3) {
        // `step` counts bytes, so 4 means the pixels are adjacent and the row can be copied in one
        // piece.
        if (channels == 4 && step == 4) {
            std::memcpy(out, row, std::size_t{width} * 4);
            return;
        }
        switch (channels) {
            case 1:
                for (std::uint32_t x = 0; x < width; ++x, out += step) {
                    out[0] = out[1] = out[2] = row[x];
                    out[3] = 255;
                }
                break;
            case 2:
                for (std::uint32_t x = 0; x < width; ++x, out += step, row += 2) {
                    out[0] = out[1] = out[2] = row[0];
                    out[3] = row[1];
                }
                break;
            case 3:
                for (std::uint32_t x = 0; x < width; ++x, out += step, row += 3) {
                    out[0] = row[0];
                    out[1] = row[1];
                    out[2] = row[2];
                    out[3] = 255;
                }
                break;
            default:
                for (std::uint32_t x = 0; x < width; ++x, out += step, row += 4) {
                    std::memcpy(out, row, 4);
                }
                break;
        }
        return;
    }
    if (depth == 16 && !layout.keyed) {
        // The high byte of each sample.
        for (std::uint32_t x = 0; x < width; ++x, out += step, row += 2 * channels) {
            // Samples are two bytes, high byte first, so colours sit at offsets 0, 2 and 4, and
            // alpha at 2 after grey or 6 after RGB.
            const bool grey = channels < 3;
            out[0] = row[0];
            out[1] = grey ? row[0] : row[2];
            out[2] = grey ? row[0] : row[4];
            out[3] = channels == 2 ? row[2] : channels == 4 ? row[6] : 255;
        }
        return;
    }
    // Any depth: each sample as 8 bits (the high byte of 16) and, for the transparent colour,
    // as the decoder compares it (all 16 bits of 16).
    const std::uint8_t scale = layout.colour_type == 0 && depth < 8 ? k_depth_scale[depth] : 1;
    std::uint8_t value[4] = {};
    std::uint16_t compared[4] = {};
    for (std::uint32_t x = 0; x < width; ++x, out += step) {
        for (std::size_t c = 0; c < channels; ++c) {
            const std::size_t index = std::size_t{x} * channels + c;
            if (depth == 16) {
                value[c] = row[2 * index];
                compared[c] = static_cast<std::uint16_t>(row[2 * index] << 8 | row[2 * index + 1]);
            } else if (depth == 8) {
                value[c] = row[index];
                compared[c] = value[c];
            } else {
                const std::uint8_t sample = packed_sample(row, index, depth);
                value[c] =
                    layout.colour_type == 3 ? sample : static_cast<std::uint8_t>(sample * scale);
                // Compared after scaling, because decode_png scales the key for these depths in
                // the same way.
                compared[c] = value[c];
            }
        }
        // Only the index is stored, in the pixel's first byte; expand_palette later replaces all
        // four bytes.
        if (layout.colour_type == 3) {
            out[0] = value[0];
            continue;
        }
        const bool grey = channels < 3;
        out[0] = value[0];
        out[1] = grey ? value[0] : value[1];
        out[2] = grey ? value[0] : value[2];
        if (channels == 2 || channels == 4) {
            out[3] = value[channels - 1];
        } else {
            const bool transparent =
                layout.keyed && compared[0] == layout.key[0] &&
                (grey || (compared[1] == layout.key[1] && compared[2] == layout.key[2]));
            out[3] = transparent ? 0 : 255;
        }
    }
}

}  // namespace

// Adds up the bytes of all passes for refusal, then sets up the first pass. The image must already
// have its pixels allocated at the layout's size, because finish_row writes into them without
// resizing.
PngRowWriter::PngRowWriter(const PngLayout& layout, RgbaImage& image)
    : layout_(layout), image_(image), channels_(channels_of(layout.colour_type)) {
    const std::size_t bits = channels_ * layout.depth;
    // Filters work on bytes: the distance is 3 for 8-bit RGB and 8 for 16-bit RGBA, and 1 for
    // pixels smaller than a byte.
    filter_distance_ = std::max<std::size_t>(1, bits / 8);
    for (std::size_t pass = 0; pass < (layout.interlaced ? 7u : 1u); ++pass) {
        const PassSize size = pass_size(layout, pass);
        if (size.width != 0 && size.height != 0) {
            expected_ +=
                std::uint64_t{size.height} * (1 + row_bytes(layout, channels_, size.width));
        }
    }
    const std::size_t widest = row_bytes(layout, channels_, layout.width);
    // Sized for the full width, which no pass exceeds, so the buffers serve all passes. The extra
    // byte holds the filter type, which previous_ does not keep.
    current_.resize(widest + 1);
    previous_.resize(widest);
    pass_ = 0;
    start_pass();
}

// Starts at pass_ itself, so the caller must have advanced it past a finished pass. Sets done_
// when no pass with pixels is left.
void PngRowWriter::start_pass() {
    const std::size_t passes = layout_.interlaced ? 7 : 1;
    for (; pass_ < passes; ++pass_) {
        const PassSize size = pass_size(layout_, pass_);
        if (size.width == 0 || size.height == 0) {
            continue;  // a pass without pixels has no rows in the data
        }
        pass_width_ = size.width;
        pass_height_ = size.height;
        row_ = 0;
        const std::size_t bytes = row_bytes(layout_, channels_, pass_width_);
        // Counted from the start of all the data, not of this pass, so that it can be compared
        // with taken_.
        pass_end_ += std::uint64_t{pass_height_} * (1 + bytes);
        // Each pass is filtered as an image of its own; without the zeros its first row would
        // build on the last row of the pass before.
        std::fill(previous_.begin(), previous_.end(), 0);
        // Samples of fewer than 8 bits that take more bytes than pixels (more than 8 bits a
        // pixel) are refused by the decoder whose results these match.
        if (layout_.depth < 8 && bytes > pass_width_) {
            row_problem_ = "invalid width";
            problem_needs_ = pass_end_;
            done_ = true;
        }
        return;
    }
    done_ = true;
}

void PngRowWriter::take(std::span<const std::uint8_t> data) {
    // Counted before the loop, so that bytes arriving after done_ is set still count towards the
    // total refusal checks.
    taken_ += data.size();
    while (!data.empty() && !done_) {
        // Worked out anew for each piece, since finish_row may have begun a pass of another width.
        // A row split between calls continues at filled_.
        const std::size_t size = 1 + row_bytes(layout_, channels_, pass_width_);
        const std::size_t count = std::min(size - filled_, data.size());
        std::memcpy(current_.data() + filled_, data.data(), count);
        filled_ += count;
        data = data.subspan(count);
        if (filled_ == size) {
            filled_ = 0;
            finish_row();
        }
    }
}

void PngRowWriter::finish_row() {
    const std::size_t bytes = row_bytes(layout_, channels_, pass_width_);
    const std::uint8_t filter = current_[0];
    if (filter > 4) {
        row_problem_ = "invalid filter";
        // The whole pass has to arrive before this reason counts; until then refusal reports
        // missing data instead.
        problem_needs_ = pass_end_;
        done_ = true;
        return;
    }
    std::uint8_t* row = current_.data() + 1;
    unfilter(filter, row, previous_.data(), bytes, filter_distance_);
    const std::uint32_t x_from = layout_.interlaced ? k_x_from[pass_] : 0;
    const std::uint32_t x_step = layout_.interlaced ? k_x_step[pass_] : 1;
    // In the third pass, which starts at row 4 with steps of 8, row 1 lands on image row 12.
    const std::uint32_t y = layout_.interlaced ? k_y_from[pass_] + row_ * k_y_step[pass_] : row_;
    std::uint8_t* out = image_.pixels.data() + (std::size_t{y} * layout_.width + x_from) * 4;
    write_row(layout_, channels_, row, pass_width_, out, std::size_t{x_step} * 4);
    // The next row's filter needs this row unfiltered. The copy comes before start_pass, which
    // clears previous_ for a new pass.
    std::memcpy(previous_.data(), row, bytes);
    if (++row_ == pass_height_) {
        ++pass_;
        start_pass();
    }
}

// Meant for when all data has been taken. If a bad filter turns up in a pass that ends at byte 40
// of 100, then 30 bytes give "not enough pixels" but 60 give "invalid filter", although the data
// is short there too. Bytes beyond the expected size are not refused here.
std::optional<std::string> PngRowWriter::refusal() const {
    if (row_problem_) {
        return taken_ < problem_needs_ ? std::string("not enough pixels") : *row_problem_;
    }
    if (taken_ < expected_) {
        return "not enough pixels";
    }
    return std::nullopt;
}

// The 1024 bytes are 256 entries of four, so any index byte stays inside the palette. Must run
// once only: a second run would take the red values for indices.
void expand_palette(RgbaImage& image, const std::array<std::uint8_t, 1024>& palette) {
    for (std::size_t at = 0; at < image.pixels.size(); at += 4) {
        std::memcpy(image.pixels.data() + at, palette.data() + 4 * image.pixels[at], 4);
    }
}

}  // namespace image_files
