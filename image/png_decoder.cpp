#include "image/png_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/decode_image.h"
#include "image/png_data_size.h"
#include "image/png_rows.h"

namespace image_files {
namespace {

constexpr std::size_t k_signature_size = 8;

std::uint32_t big_endian_32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}

std::uint16_t big_endian_16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// zlib's memory comes from operator new like the rest of the decoder's, so that one counter
// sees all of it.
void* zlib_alloc(void*, uInt items, uInt size) {
    return ::operator new (std::size_t{items} * size, std::nothrow);
}
void zlib_free(void*, void* block) {
    ::operator delete(block);
}

// A raw deflate stream inflated a window at a time, each window handed on as it fills.
class Inflater {
  public:
    Inflater() : window_(64 * 1024) {
        stream_.zalloc = zlib_alloc;
        stream_.zfree = zlib_free;
        ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
    }
    ~Inflater() {
        if (ready_) {
            inflateEnd(&stream_);
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    enum class Result { more, end, broken, over, late };

    // Feeds `data`, handing what comes out to `take`; `over` as soon as more than `limit` bytes
    // came out in all.
    template <typename Take>
    Result feed(std::span<const std::uint8_t> data, std::uint64_t limit,
                std::chrono::steady_clock::time_point deadline, Take&& take) {
        if (!ready_) {
            return Result::broken;
        }
        stream_.next_in = const_cast<Bytef*>(data.data());
        stream_.avail_in = static_cast<uInt>(data.size());
        // Until the input is used up and the window no longer fills: a full window may leave
        // output inside the inflater.
        do {
            if (std::chrono::steady_clock::now() > deadline) {
                return Result::late;
            }
            stream_.next_out = window_.data();
            stream_.avail_out = static_cast<uInt>(window_.size());
            const int status = inflate(&stream_, Z_NO_FLUSH);
            const std::size_t count = window_.size() - stream_.avail_out;
            inflated_ += count;
            if (inflated_ > limit) {
                return Result::over;
            }
            take(std::span<const std::uint8_t>(window_.data(), count));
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
    std::vector<Bytef> window_;
};

ImageError damaged(std::string reason) {
    return {ImageProblem::damaged, std::move(reason)};
}

// What the chunks before the end chunk say, read in file order as stb_image reads them, and
// the first reason it would refuse them for.
struct Chunks {
    bool header_seen = false;
    PngLayout layout;
    bool palette_image = false;
    std::size_t palette_size = 0;
    std::array<std::uint8_t, 1024> palette{};
    bool data_seen = false;
    bool apple = false;
    std::optional<std::string> refusal;
};

void read_header(Chunks& chunks, std::span<const std::uint8_t> data) {
    if (chunks.header_seen) {
        chunks.refusal = "multiple IHDR";
        return;
    }
    // The header's values were checked before decoding began.
    chunks.header_seen = true;
    chunks.layout.width = big_endian_32(data, 0);
    chunks.layout.height = big_endian_32(data, 4);
    chunks.layout.depth = data[8];
    chunks.layout.colour_type = data[9];
    chunks.layout.interlaced = data[12] != 0;
    chunks.palette_image = data[9] == 3;
}

void read_palette(Chunks& chunks, std::span<const std::uint8_t> data) {
    if (data.size() > 256 * 3 || data.size() % 3 != 0) {
        chunks.refusal = "invalid PLTE";
        return;
    }
    chunks.palette_size = data.size() / 3;
    for (std::size_t i = 0; i < chunks.palette_size; ++i) {
        std::memcpy(chunks.palette.data() + 4 * i, data.data() + 3 * i, 3);
        chunks.palette[4 * i + 3] = 255;
    }
}

void read_transparency(Chunks& chunks, std::span<const std::uint8_t> data) {
    if (chunks.data_seen) {
        chunks.refusal = "tRNS after IDAT";
        return;
    }
    if (chunks.palette_image) {
        if (chunks.palette_size == 0) {
            chunks.refusal = "tRNS before PLTE";
        } else if (data.size() > chunks.palette_size) {
            chunks.refusal = "bad tRNS len";
        } else {
            for (std::size_t i = 0; i < data.size(); ++i) {
                chunks.palette[4 * i + 3] = data[i];
            }
        }
        return;
    }
    const std::size_t channels = chunks.layout.colour_type == 2 ? 3 : 1;
    if (chunks.layout.colour_type == 4 || chunks.layout.colour_type == 6) {
        chunks.refusal = "tRNS with alpha";
        return;
    }
    if (data.size() != channels * 2) {
        chunks.refusal = "bad tRNS len";
        return;
    }
    // As stb_image keeps it: 16-bit values whole, others by their low byte scaled as grey.
    constexpr std::uint8_t scale[9] = {0, 0xff, 0x55, 0, 0x11, 0, 0, 0, 0x01};
    chunks.layout.keyed = true;
    for (std::size_t c = 0; c < channels; ++c) {
        const std::uint16_t value = big_endian_16(data, 2 * c);
        chunks.layout.key[c] =
            chunks.layout.depth == 16
                ? value
                : static_cast<std::uint8_t>((value & 255) * scale[chunks.layout.depth]);
    }
}

// stb_image's reading of the zlib header: deflate, no preset dictionary, a valid check.
std::optional<std::string> zlib_header_refusal(const std::array<std::uint8_t, 2>& header,
                                               std::uint64_t data_size) {
    if (data_size <= 2 || (header[0] * 256 + header[1]) % 31 != 0) {
        return "bad zlib header";
    }
    if ((header[1] & 32) != 0) {
        return "no preset dict";
    }
    if ((header[0] & 15) != 8) {
        return "bad compression";
    }
    return std::nullopt;
}

}  // namespace

std::variant<RgbaImage, ImageError> decode_png(std::span<const std::uint8_t> bytes,
                                               std::chrono::steady_clock::time_point deadline) {
    Chunks chunks;
    // Indices past the palette's end show opaque black.
    for (std::size_t i = 3; i < chunks.palette.size(); i += 4) {
        chunks.palette[i] = 255;
    }
    RgbaImage image;
    std::optional<PngRowWriter> rows;
    Inflater inflater;
    std::optional<std::uint64_t> limit;
    // The image data is one zlib stream over the data chunks; its two header bytes are checked
    // as stb_image checks them, the rest inflated raw (Apple's variant has no header).
    std::array<std::uint8_t, 2> zlib_header{};
    std::size_t header_left = 2;
    std::uint64_t data_size = 0;
    bool stream_ended = false;
    bool truncated = false;
    std::optional<std::size_t> end_chunk;

    // Every chunk up to the end chunk. Reasons stb_image refuses chunks for are kept while the
    // data is still inflated: data past its size or broken counts first, however late it comes,
    // and ends decoding at once.
    for (std::size_t at = k_signature_size;;) {
        if (at + 8 > bytes.size()) {
            truncated = true;
            break;
        }
        const std::uint32_t length = big_endian_32(bytes, at);
        const auto type = bytes.subspan(at + 4, 4);
        const auto is = [&](const char* name) { return std::memcmp(type.data(), name, 4) == 0; };
        if (is("IEND")) {
            if (!chunks.header_seen && !chunks.refusal) {
                chunks.refusal = "first not IHDR";
            }
            end_chunk = at;
            break;
        }
        // Chunks before the end chunk that run past the end of the file were refused before
        // decoding; the end chunk's length counts for nothing.
        const auto data = bytes.subspan(at + 8, length);
        chunks.apple |= is("CgBI");
        if (chunks.refusal) {
            // Only the data counts now.
        } else if (is("CgBI")) {
        } else if (!chunks.header_seen && !is("IHDR")) {
            chunks.refusal = "first not IHDR";
        } else if (is("IHDR")) {
            read_header(chunks, data);
            if (!chunks.refusal) {
                limit =
                    png_data_size(chunks.layout.width, chunks.layout.height, chunks.layout.depth,
                                  chunks.layout.colour_type, chunks.layout.interlaced);
            }
        } else if (is("PLTE")) {
            read_palette(chunks, data);
        } else if (is("tRNS")) {
            read_transparency(chunks, data);
        } else if (is("IDAT")) {
            if (chunks.palette_image && chunks.palette_size == 0 && length > 0) {
                chunks.refusal = "no PLTE";
            }
        } else if ((type[0] & 0x20) == 0) {
            // A critical chunk this decoder does not know.
            chunks.refusal = std::string(type.begin(), type.end()) + " PNG chunk not known";
        }
        if (is("IDAT") && limit && !stream_ended) {
            if (!chunks.refusal && !rows && length > 0) {
                image.width = chunks.layout.width;
                image.height = chunks.layout.height;
                image.pixels.assign(std::size_t{image.width} * image.height * 4, 0);
                rows.emplace(chunks.layout, image);
            }
            chunks.data_seen |= length > 0;
            data_size += length;
            std::span<const std::uint8_t> compressed = data;
            const std::size_t skipped = chunks.apple ? 0 : std::min(header_left, data.size());
            std::copy_n(compressed.begin(), skipped, zlib_header.begin() + (2 - header_left));
            header_left -= skipped;
            compressed = compressed.subspan(skipped);
            const auto result =
                inflater.feed(compressed, *limit, deadline, [&](std::span<const std::uint8_t> out) {
                    if (rows && !chunks.refusal) {
                        rows->take(out);
                    }
                });
            switch (result) {
                case Inflater::Result::late:
                    return ImageError{ImageProblem::too_large,
                                      "decoding took longer than " +
                                          std::to_string(max_decode_time.count()) + " s"};
                case Inflater::Result::over:
                    return damaged("image data larger than its " +
                                   std::to_string(chunks.layout.width) + " × " +
                                   std::to_string(chunks.layout.height) + " pixels");
                case Inflater::Result::broken:
                    return damaged("broken image data");
                case Inflater::Result::end:
                    stream_ended = true;
                    break;
                case Inflater::Result::more:
                    break;
            }
        }
        // Its checksum, which stb_image reads after the chunk.
        if (!chunks.refusal && at + 12 + std::uint64_t{length} > bytes.size()) {
            truncated = true;
            break;
        }
        at += 12 + std::size_t{length};
    }

    if (chunks.refusal) {
        return damaged(*std::move(chunks.refusal));
    }
    if (truncated) {
        return ImageError{ImageProblem::truncated, ""};
    }
    // At the end chunk, in stb_image's order: the data as a whole, then its rows.
    if (!chunks.data_seen || !rows) {
        return damaged("no IDAT");
    }
    if (!chunks.apple) {
        if (auto refusal = zlib_header_refusal(zlib_header, data_size)) {
            return damaged(*std::move(refusal));
        }
    }
    if (!stream_ended) {
        return damaged("bad huffman code");  // the data ends inside the stream
    }
    if (auto refusal = rows->refusal()) {
        return damaged(*std::move(refusal));
    }
    if (chunks.palette_image) {
        expand_palette(image, chunks.palette);
    }
    // stb_image reads the end chunk's checksum too.
    if (*end_chunk + 12 > bytes.size()) {
        return ImageError{ImageProblem::truncated, ""};
    }
    return image;
}

}  // namespace image_files
