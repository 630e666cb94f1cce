#include "image/png_data_size.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>

namespace image_files {
namespace {

constexpr std::uint8_t k_png_signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint64_t big_endian_32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint64_t{bytes[at]} << 24 | std::uint64_t{bytes[at + 1]} << 16 |
           std::uint64_t{bytes[at + 2]} << 8 | std::uint64_t{bytes[at + 3]};
}

bool chunk_is(std::span<const std::uint8_t> bytes, std::size_t at, const char* type) {
    return std::memcmp(bytes.data() + at + 4, type, 4) == 0;
}

// A raw deflate stream inflated into a scratch window that is overwritten each time: only the
// count of bytes is kept.
class CountingInflater {
  public:
    CountingInflater() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
    ~CountingInflater() {
        if (ready_) {
            inflateEnd(&stream_);
        }
    }
    CountingInflater(const CountingInflater&) = delete;
    CountingInflater& operator=(const CountingInflater&) = delete;

    enum class Result { more, end, broken, over };

    // Feeds `data`; `over` as soon as more than `limit` bytes came out in all.
    Result feed(std::span<const std::uint8_t> data, std::uint64_t limit) {
        if (!ready_) {
            return Result::broken;
        }
        stream_.next_in = const_cast<Bytef*>(data.data());
        stream_.avail_in = static_cast<uInt>(data.size());
        // Until the input is used up and the window no longer fills: a full window may leave
        // output inside the inflater.
        do {
            stream_.next_out = window_.data();
            stream_.avail_out = static_cast<uInt>(window_.size());
            const int status = inflate(&stream_, Z_NO_FLUSH);
            inflated_ += window_.size() - stream_.avail_out;
            if (inflated_ > limit) {
                return Result::over;
            }
            if (status == Z_STREAM_END) {
                return Result::end;
            }
            if (status == Z_BUF_ERROR) {
                return Result::more;  // nothing to do without more input
            }
            if (status != Z_OK) {
                return Result::broken;
            }
        } while (stream_.avail_in > 0 || stream_.avail_out == 0);
        return Result::more;
    }

  private:
    z_stream stream_{};
    bool ready_ = false;
    std::uint64_t inflated_ = 0;
    std::array<Bytef, 32 * 1024> window_{};
};

}  // namespace

std::optional<std::uint64_t> png_data_size(std::uint64_t width, std::uint64_t height,
                                           std::uint8_t depth, std::uint8_t colour_type,
                                           bool interlaced) {
    std::uint64_t channels = 0;
    switch (colour_type) {
        case 0:
        case 3:
            channels = 1;
            break;
        case 2:
            channels = 3;
            break;
        case 4:
            channels = 2;
            break;
        case 6:
            channels = 4;
            break;
        default:
            return std::nullopt;
    }
    const auto rows = [&](std::uint64_t w, std::uint64_t h) {
        return w == 0 || h == 0 ? 0 : h * (1 + (w * channels * depth + 7) / 8);
    };
    if (!interlaced) {
        return rows(width, height);
    }
    // Adam7: each pass takes every n-th pixel from an offset, across and down.
    constexpr std::uint64_t x_from[] = {0, 4, 0, 2, 0, 1, 0};
    constexpr std::uint64_t y_from[] = {0, 0, 4, 0, 2, 0, 1};
    constexpr std::uint64_t x_step[] = {8, 8, 4, 4, 2, 2, 1};
    constexpr std::uint64_t y_step[] = {8, 8, 8, 4, 4, 2, 2};
    std::uint64_t size = 0;
    for (std::size_t pass = 0; pass < 7; ++pass) {
        const auto count = [](std::uint64_t side, std::uint64_t from, std::uint64_t step) {
            return side > from ? (side - from + step - 1) / step : 0;
        };
        size += rows(count(width, x_from[pass], x_step[pass]),
                     count(height, y_from[pass], y_step[pass]));
    }
    return size;
}

std::optional<ImageError> check_png_data_size(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t k_header_end = sizeof k_png_signature + 8 + 13;
    if (bytes.size() < k_header_end ||
        std::memcmp(bytes.data(), k_png_signature, sizeof k_png_signature) != 0 ||
        !chunk_is(bytes, sizeof k_png_signature, "IHDR")) {
        return std::nullopt;
    }
    const std::size_t header = sizeof k_png_signature + 8;
    const std::uint64_t width = big_endian_32(bytes, header);
    const std::uint64_t height = big_endian_32(bytes, header + 4);
    const auto limit =
        png_data_size(width, height, bytes[header + 8], bytes[header + 9], bytes[header + 12] != 0);
    if (!limit) {
        return std::nullopt;
    }
    // The data chunks in file order make one zlib stream; a CgBI chunk (Apple's variant) before
    // them means raw deflate without the two-byte zlib header.
    CountingInflater inflater;
    bool apple = false;
    std::size_t header_left = 2;
    for (std::size_t at = sizeof k_png_signature; at + 8 <= bytes.size();) {
        const std::uint64_t length = big_endian_32(bytes, at);
        if (chunk_is(bytes, at, "IEND") || length > bytes.size() - at - 8) {
            break;
        }
        apple |= chunk_is(bytes, at, "CgBI");
        if (chunk_is(bytes, at, "IDAT")) {
            std::span<const std::uint8_t> data = bytes.subspan(at + 8, length);
            const std::size_t skipped = apple ? 0 : std::min(header_left, data.size());
            header_left -= skipped;
            data = data.subspan(skipped);
            switch (inflater.feed(data, *limit)) {
                case CountingInflater::Result::over:
                    return ImageError{ImageProblem::damaged,
                                      "image data larger than its " + std::to_string(width) +
                                          " × " + std::to_string(height) + " pixels"};
                case CountingInflater::Result::broken:
                    return ImageError{ImageProblem::damaged, "broken image data"};
                case CountingInflater::Result::end:
                    return std::nullopt;
                case CountingInflater::Result::more:
                    break;
            }
        }
        at += 12 + length;
    }
    return std::nullopt;
}

}  // namespace image_files
