// Our PNG decoder against stb_image's, which textures went through before: the same pixels for
// every colour type, depth and interlacing, the same reasons for damaged files, and a peak of
// memory while decoding of the image and little more.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/decode_image.h"
#include "image/load_image.h"
#include "tests/image_bombs.h"
#include "tests/image_fixtures.h"
#include "tests/png_oracle.h"
#include "tests/test_files.h"

#if defined(__SANITIZE_ADDRESS__)
#define MOTE_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MOTE_HEAP_HOOKS 1
#endif
#endif
#ifdef MOTE_HEAP_HOOKS
// The sanitizer's allocator calls these on every allocation and release (its header is not
// installed with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* block);
#endif

namespace image_files {
namespace {

using image_fixtures::Bytes;

std::size_t channels_of(std::uint8_t colour_type) {
    switch (colour_type) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
    }
}

// The rows of an image's passes (one pass unless interlaced), each `row(width)` bytes.
template <typename Row>
void for_each_row(std::uint32_t width, std::uint32_t height, bool interlaced, Row row) {
    constexpr std::uint32_t x_from[] = {0, 4, 0, 2, 0, 1, 0};
    constexpr std::uint32_t y_from[] = {0, 0, 4, 0, 2, 0, 1};
    constexpr std::uint32_t x_step[] = {8, 8, 4, 4, 2, 2, 1};
    constexpr std::uint32_t y_step[] = {8, 8, 8, 4, 4, 2, 2};
    const auto count = [](std::uint32_t side, std::uint32_t from, std::uint32_t step) {
        return side > from ? (side - from + step - 1) / step : 0;
    };
    for (std::size_t pass = 0; pass < (interlaced ? 7u : 1u); ++pass) {
        const std::uint32_t w = interlaced ? count(width, x_from[pass], x_step[pass]) : width;
        const std::uint32_t h = interlaced ? count(height, y_from[pass], y_step[pass]) : height;
        for (std::uint32_t y = 0; w != 0 && y < h; ++y) {
            row(w);
        }
    }
}

Bytes deflated(const Bytes& raw, int level) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level);
    out.resize(size);
    return out;
}

struct Format {
    const char* name;
    std::uint8_t colour_type;
    std::uint8_t depth;
    bool keyed = false;          // a transparent colour (tRNS) for grey or RGB
    bool palette_alpha = false;  // alphas (tRNS) for the first half of the palette
};

// A PNG of `format` whose rows hold random bytes under random filters (every byte string is
// valid filtered data), or for a transparent colour unfiltered bytes of 0 and 1 so that the
// colour 1 occurs. The data is split into chunks of up to `piece` bytes.
Bytes random_png(const Format& format, std::uint32_t width, std::uint32_t height, bool interlaced,
                 std::mt19937& random, std::size_t piece) {
    Bytes out = image_fixtures::png_header_only(width, height);
    out[24] = format.depth;
    out[25] = format.colour_type;
    out[28] = interlaced ? 1 : 0;
    out.resize(29);
    image_fixtures::put32(out, image_fixtures::crc32(out, 12));
    const std::size_t channels = channels_of(format.colour_type);
    if (format.colour_type == 3) {
        const std::size_t entries = std::size_t{1} << std::min<int>(format.depth, 8);
        Bytes palette(entries * 3);
        for (auto& byte : palette) {
            byte = static_cast<std::uint8_t>(random());
        }
        image_fixtures::put_chunk(out, "PLTE", palette);
        if (format.palette_alpha) {
            Bytes alphas(std::max<std::size_t>(1, entries / 2));
            for (auto& byte : alphas) {
                byte = static_cast<std::uint8_t>(random());
            }
            image_fixtures::put_chunk(out, "tRNS", alphas);
        }
    }
    if (format.keyed) {
        image_fixtures::put_chunk(out, "tRNS", Bytes(2 * channels, 1));
    }
    Bytes raw;
    for_each_row(width, height, interlaced, [&](std::uint32_t w) {
        const std::size_t bytes = (std::size_t{w} * channels * format.depth + 7) / 8;
        raw.push_back(format.keyed ? 0 : static_cast<std::uint8_t>(random() % 5));
        for (std::size_t i = 0; i < bytes; ++i) {
            raw.push_back(static_cast<std::uint8_t>(format.keyed ? random() % 2 : random()));
        }
    });
    const Bytes data = deflated(raw, 6);
    for (std::size_t at = 0; at < data.size(); at += piece) {
        const std::size_t end = std::min(data.size(), at + piece);
        image_fixtures::put_chunk(out, "IDAT", Bytes(data.begin() + at, data.begin() + end));
    }
    image_fixtures::put_chunk(out, "IEND", {});
    return out;
}

TEST(PngDecoder, EveryFormatGivesStbImagesPixels) {
    const Format formats[] = {
        {"grey 1", 0, 1},
        {"grey 2", 0, 2},
        {"grey 4", 0, 4},
        {"grey 8", 0, 8},
        {"grey 16", 0, 16},
        {"grey 1 keyed", 0, 1, true},
        {"grey 2 keyed", 0, 2, true},
        {"grey 4 keyed", 0, 4, true},
        {"grey 8 keyed", 0, 8, true},
        {"grey 16 keyed", 0, 16, true},
        {"rgb 8", 2, 8},
        {"rgb 16", 2, 16},
        {"rgb 8 keyed", 2, 8, true},
        {"rgb 16 keyed", 2, 16, true},
        {"grey and alpha 8", 4, 8},
        {"grey and alpha 16", 4, 16},
        {"rgba 8", 6, 8},
        {"rgba 16", 6, 16},
        {"palette 1", 3, 1},
        {"palette 2", 3, 2},
        {"palette 4", 3, 4},
        {"palette 8", 3, 8},
        {"palette 2 with alpha", 3, 2, false, true},
        {"palette 8 with alpha", 3, 8, false, true},
        // Depths the format has only for grey and palettes, which stb_image reads all the same.
        {"rgb 1", 2, 1},
        {"rgb 2", 2, 2},
        {"rgb 2 keyed", 2, 2, true},
        {"grey and alpha 2", 4, 2},
        {"grey and alpha 4", 4, 4},
        {"rgba 1", 6, 1},
        {"rgba 2", 6, 2},
    };
    struct Size {
        std::uint32_t width;
        std::uint32_t height;
        std::size_t piece;
    };
    // One pixel (six empty passes), odd sizes that leave bits over in a row and passes without
    // rows, data in one-byte chunks.
    const Size sizes[] = {{1, 1, 1}, {13, 7, 1}, {33, 17, 100}, {70, 41, 4096}};
    std::mt19937 random(25);
    for (const Format& format : formats) {
        for (const bool interlaced : {false, true}) {
            for (const Size& size : sizes) {
                const Bytes file =
                    random_png(format, size.width, size.height, interlaced, random, size.piece);
                const std::string name =
                    std::string(format.name) + (interlaced ? ", interlaced, " : ", ") +
                    std::to_string(size.width) + " × " + std::to_string(size.height);
                const png_oracle::Outcome expected = png_oracle::stb_decode(file);
                ASSERT_FALSE(expected.refusal) << name << ": " << *expected.refusal;
                auto image = decode_image(file);
                ASSERT_TRUE(image.has_value())
                    << name << ": " << error_message(image.error(), "fixture");
                EXPECT_EQ(image->width, size.width) << name;
                EXPECT_EQ(image->height, size.height) << name;
                ASSERT_TRUE(image->pixels == expected.pixels) << name;
            }
        }
    }
}

// A PNG of `chunks` (type and data) between its header and end chunks.
struct Chunk {
    const char* type;
    Bytes data;
};

Bytes png_of(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
             std::uint8_t colour_type, bool interlaced, const std::vector<Chunk>& chunks) {
    Bytes out = image_fixtures::png_header_only(width, height);
    out[24] = depth;
    out[25] = colour_type;
    out[28] = interlaced ? 1 : 0;
    out.resize(29);
    image_fixtures::put32(out, image_fixtures::crc32(out, 12));
    for (const Chunk& chunk : chunks) {
        image_fixtures::put_chunk(out, chunk.type, chunk.data);
    }
    image_fixtures::put_chunk(out, "IEND", {});
    return out;
}

// Rows of `bytes` each, every one with filter `filter` and the bytes 1, 2, 3 ...
Bytes rows_of(std::size_t rows, std::size_t bytes, std::uint8_t filter = 0) {
    Bytes raw;
    for (std::size_t row = 0; row < rows; ++row) {
        raw.push_back(filter);
        for (std::size_t i = 0; i < bytes; ++i) {
            raw.push_back(static_cast<std::uint8_t>(1 + i + row));
        }
    }
    return raw;
}

Bytes with(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
}

Bytes without_last(Bytes bytes, std::size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

// A zlib stream with its two header bytes replaced.
Bytes with_zlib_header(Bytes stream, std::uint8_t cmf, std::uint8_t flg) {
    stream[0] = cmf;
    stream[1] = flg;
    return stream;
}

TEST(PngDecoder, DamagedFilesAreRefusedForStbImagesReason) {
    const Bytes rgba = rows_of(4, 16);  // 4 × 4 RGBA
    const Bytes rgba_data = deflated(rgba, 6);
    const Bytes grey = rows_of(4, 4);  // 4 × 4 grey
    const Bytes grey_data = deflated(grey, 6);
    const Bytes palette = {10, 20, 30, 40, 50, 60};
    const Bytes indices = deflated(rows_of(2, 2, 0), 6);  // indices 1, 2 and 2, 3 of 2
    // Interlaced 8 × 8 grey: the passes' rows in order, and where the second row of the sixth
    // pass (four pixels a row) starts.
    Bytes passes;
    for_each_row(8, 8, true, [&](std::uint32_t w) {
        passes.push_back(0);
        passes.insert(passes.end(), w, 9);
    });
    const std::size_t sixth_pass = 2 + 2 + 3 + 2 * 3 + 2 * 5 + 5;  // rows of the first five
    const Bytes bad_sixth = with(passes, sixth_pass, 7);
    struct Case {
        const char* name;
        Bytes file;
        bool decoded = false;  // the same pixels as stb_image's, else the same reason
    };
    const Case cases[] = {
        {"a filter past paeth",
         png_of(4, 4, 8, 6, false, {{"IDAT", deflated(with(rgba, 2 * 17, 5), 6)}})},
        {"a filter past paeth in data too short",
         png_of(4, 4, 8, 6, false, {{"IDAT", deflated(without_last(with(rgba, 17, 5), 1), 6)}})},
        {"one byte short",
         png_of(4, 4, 8, 6, false, {{"IDAT", deflated(without_last(rgba, 1), 6)}})},
        {"a filter past paeth in the sixth pass, the seventh short",
         png_of(8, 8, 8, 0, true, {{"IDAT", deflated(without_last(bad_sixth, 3), 6)}})},
        {"a filter past paeth in the sixth pass, which is short",
         png_of(8, 8, 8, 0, true,
                {{"IDAT", deflated(Bytes(bad_sixth.begin(), bad_sixth.begin() + 40), 6)}})},
        {"interlaced, one byte short",
         png_of(8, 8, 8, 0, true, {{"IDAT", deflated(without_last(passes, 1), 6)}})},
        {"interlaced", png_of(8, 8, 8, 0, true, {{"IDAT", deflated(passes, 6)}}), true},
        {"transparency after the data",
         png_of(4, 4, 8, 0, false, {{"IDAT", grey_data}, {"tRNS", {0, 1}}})},
        {"transparency between data chunks",
         png_of(4, 4, 8, 0, false,
                {{"IDAT", Bytes(grey_data.begin(), grey_data.begin() + 5)},
                 {"tRNS", {0, 1}},
                 {"IDAT", Bytes(grey_data.begin() + 5, grey_data.end())}})},
        {"transparency before the palette",
         png_of(2, 2, 8, 3, false, {{"tRNS", {1}}, {"PLTE", palette}, {"IDAT", indices}})},
        {"more alphas than palette entries",
         png_of(2, 2, 8, 3, false, {{"PLTE", palette}, {"tRNS", {1, 2, 3}}, {"IDAT", indices}})},
        {"grey transparency of 4 bytes",
         png_of(4, 4, 8, 0, false, {{"tRNS", {0, 1, 0, 1}}, {"IDAT", grey_data}})},
        {"transparency with alpha",
         png_of(4, 4, 8, 6, false, {{"tRNS", {0, 1, 0, 1, 0, 1}}, {"IDAT", rgba_data}})},
        {"an unknown critical chunk before the data",
         png_of(4, 4, 8, 6, false, {{"ABCD", {1}}, {"IDAT", rgba_data}})},
        {"an unknown critical chunk after the data",
         png_of(4, 4, 8, 6, false, {{"IDAT", rgba_data}, {"ABCD", {1}}})},
        {"an unknown ancillary chunk",
         png_of(4, 4, 8, 6, false, {{"abCD", {1}}, {"IDAT", rgba_data}}), true},
        {"a second header",
         png_of(4, 4, 8, 6, false, {{"IHDR", Bytes(13, 1)}, {"IDAT", rgba_data}})},
        {"a palette of 4 bytes in an RGBA image",
         png_of(4, 4, 8, 6, false, {{"PLTE", {1, 2, 3, 4}}, {"IDAT", rgba_data}})},
        {"a palette in an RGBA image",
         png_of(4, 4, 8, 6, false, {{"PLTE", {1, 2, 3}}, {"IDAT", rgba_data}}), true},
        {"a palette after the data, which colours the image",
         png_of(2, 2, 8, 3, false,
                {{"PLTE", palette},
                 {"IDAT", indices},
                 {"PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}}),
         true},
        {"no data", png_of(4, 4, 8, 6, false, {})},
        {"empty data chunks only", png_of(4, 4, 8, 6, false, {{"IDAT", {}}, {"IDAT", {}}})},
        {"empty data chunks among the data",
         png_of(4, 4, 8, 6, false,
                {{"IDAT", {}},
                 {"IDAT", Bytes(rgba_data.begin(), rgba_data.begin() + 1)},
                 {"IDAT", {}},
                 {"IDAT", Bytes(rgba_data.begin() + 1, rgba_data.end())}}),
         true},
        {"an end chunk whose length runs past the file",
         [&] {
             Bytes file = png_of(4, 4, 8, 6, false, {{"IDAT", rgba_data}});
             file[file.size() - 12] = 0x7f;
             return file;
         }(),
         true},
        {"more data after the stream's end",
         png_of(4, 4, 8, 6, false, {{"IDAT", rgba_data}, {"IDAT", {1, 2, 3}}}), true},
        {"a zlib header whose check fails",
         png_of(4, 4, 8, 6, false, {{"IDAT", with_zlib_header(rgba_data, 0x78, 0x02)}})},
        {"a zlib header asking for a dictionary",
         png_of(4, 4, 8, 6, false,
                {{"IDAT", with_zlib_header(rgba_data, 0x78, 0x20 + 31 - (0x7820 % 31))}})},
        {"a zlib header of another method",
         png_of(4, 4, 8, 6, false,
                {{"IDAT", with_zlib_header(rgba_data, 0x77, 31 - (0x7700 % 31))}})},
        {"data of the zlib header alone", png_of(4, 4, 8, 6, false, {{"IDAT", {0x78, 0x01}}})},
        {"RGB of 4 bits", png_of(4, 4, 4, 2, false, {{"IDAT", deflated(rows_of(4, 6), 6)}})},
        {"RGB of 4 bits, data short",
         png_of(4, 4, 4, 2, false, {{"IDAT", deflated(rows_of(3, 6), 6)}})},
        {"data cut inside the stream",
         png_of(4, 4, 8, 6, false, {{"IDAT", without_last(rgba_data, 8)}})},
    };
    for (const Case& c : cases) {
        const png_oracle::Outcome expected = png_oracle::stb_decode(c.file);
        auto image = decode_image(c.file);
        if (c.decoded) {
            ASSERT_FALSE(expected.refusal) << c.name << ": " << *expected.refusal;
            ASSERT_TRUE(image.has_value())
                << c.name << ": " << error_message(image.error(), "fixture");
            EXPECT_EQ(image->pixels, expected.pixels) << c.name;
            continue;
        }
        ASSERT_TRUE(expected.refusal) << c.name;
        ASSERT_FALSE(image.has_value()) << c.name;
        EXPECT_EQ(image.error().problem, ImageProblem::damaged) << c.name;
        EXPECT_EQ(image.error().detail, *expected.refusal) << c.name;
    }
}

// PNGs written by another program (ImageMagick): 1-bit palette, 16-bit, grey, RGBA, and
// ancillary chunks, the same pixels as stb_image's.
TEST(PngDecoder, TheFuzzSeedsGiveStbImagesPixels) {
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(MOTE_IMAGE_CORPUS)) {
        if (entry.path().extension() != ".png") {
            continue;
        }
        const std::string text = test_files::read_text(entry.path());
        const Bytes file(text.begin(), text.end());
        const png_oracle::Outcome expected = png_oracle::stb_decode(file);
        ASSERT_FALSE(expected.refusal) << entry.path() << ": " << *expected.refusal;
        auto image = decode_image(file);
        ASSERT_TRUE(image.has_value()) << entry.path();
        EXPECT_TRUE(image->pixels == expected.pixels) << entry.path();
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

// Where the file ends decides as it did: a file that ends before stb_image has read what it
// needs is truncated, even in the checksum of the end chunk, which it reads last; a chunk it
// refuses before the end is damaged.
TEST(PngDecoder, AFileThatEndsEarlyIsTruncatedUnlessRefusedBefore) {
    const Bytes rgba_data = deflated(rows_of(4, 16), 6);
    const Bytes whole = png_of(4, 4, 8, 6, false, {{"IDAT", rgba_data}});
    ASSERT_TRUE(decode_image(whole).has_value());
    const Bytes damaged_first = png_of(4, 4, 8, 6, false, {{"ABCD", {}}, {"IDAT", rgba_data}});
    struct Case {
        const char* name;
        Bytes file;
        ImageProblem problem;
    };
    const Case cases[] = {
        {"end chunk without its checksum", without_last(whole, 4), ImageProblem::truncated},
        {"end chunk cut in its type", without_last(whole, 6), ImageProblem::truncated},
        {"data chunk cut in its checksum", without_last(whole, 14), ImageProblem::truncated},
        {"a refused chunk, then cut", without_last(damaged_first, 14), ImageProblem::damaged},
    };
    for (const Case& c : cases) {
        auto image = decode_image(c.file);
        ASSERT_FALSE(image.has_value()) << c.name;
        EXPECT_EQ(image.error().problem, c.problem)
            << c.name << ": " << error_message(image.error(), "fixture");
    }
}

// Decoding past its deadline is refused as too large, as for every format.
TEST(PngDecoder, DecodingPastItsDeadlineIsRefused) {
    const Bytes file = png_of(4, 4, 8, 6, false, {{"IDAT", deflated(rows_of(4, 16), 6)}});
    const auto late = decode_rgba(file, std::chrono::steady_clock::now() - std::chrono::seconds(1));
    const auto* error = std::get_if<ImageError>(&late);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error_message(*error, "slow.png"),
              "too large: slow.png (decoding took longer than 20 s)");
}

#ifdef MOTE_HEAP_HOOKS
// The bytes held on the heap by everyone, and their peak since `restart`: the sanitizer's
// allocator reports every block, whoever asks for it (operator new, malloc, zlib).
struct HeapCount {
    static inline std::int64_t live = 0;
    static inline std::int64_t peak = 0;

    static void allocated(const volatile void*, std::size_t size) {
        live += static_cast<std::int64_t>(size);
        peak = std::max(peak, live);
    }
    static void released(const volatile void* block) {
        if (block != nullptr) {
            live -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(block));
        }
    }
    // The peak from now on, above what is held now.
    static std::int64_t restart() {
        static const bool installed =
            __sanitizer_install_malloc_and_free_hooks(&allocated, &released) != 0;
        EXPECT_TRUE(installed);
        peak = live;
        return live;
    }
};
#endif

// Rows of random bytes under random filters in runs, so that the data deflates to a fraction of
// its size and still exercises every filter, for an image of `width` × `height`.
Bytes large_png(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                std::uint8_t colour_type, bool interlaced) {
    const std::size_t channels = channels_of(colour_type);
    std::mt19937 random(7);
    Bytes raw;
    for_each_row(width, height, interlaced, [&](std::uint32_t w) {
        const std::size_t bytes = (std::size_t{w} * channels * depth + 7) / 8;
        raw.push_back(static_cast<std::uint8_t>(random() % 5));
        const std::uint8_t value = static_cast<std::uint8_t>(random());
        for (std::size_t i = 0; i < bytes; ++i) {
            raw.push_back(i % 64 == 0 ? static_cast<std::uint8_t>(random()) : value);
        }
    });
    return png_of(width, height, depth, colour_type, interlaced, {{"IDAT", deflated(raw, 1)}});
}

// Decoding holds the image and little more: at most twice the decoded size and 16 MiB, for
// large PNGs of every kind, JPEG and TGA, and for data that inflates far past its pixels.
// stb_image held a PNG's data, all of it inflated, the image unfiltered and a converted copy.
TEST(PngDecoder, PeakMemoryIsTwiceTheImageAndSixteenMiBAtMost) {
#ifndef MOTE_HEAP_HOOKS
    GTEST_SKIP() << "counting the heap needs the sanitizer's allocator";
#else
    struct Case {
        const char* name;
        Bytes file;
        std::size_t decoded;  // bytes of RGBA
    };
    const Case cases[] = {
        {"4096 × 4096 RGBA", large_png(4096, 4096, 8, 6, false), std::size_t{4096} * 4096 * 4},
        {"2048 × 2048 RGBA of 16 bits", large_png(2048, 2048, 16, 6, false),
         std::size_t{2048} * 2048 * 4},
        {"4096 × 4096 RGB, interlaced", large_png(4096, 4096, 8, 2, true),
         std::size_t{4096} * 4096 * 4},
        {"8192 × 2048 grey of 1 bit", large_png(8192, 2048, 1, 0, false),
         std::size_t{8192} * 2048 * 4},
        // The other formats stb_image still decodes, into its buffer and then a copy.
        {"1024 × 1024 JPEG",
         image_fixtures::stb_jpeg(1024, 1024, 3, Bytes(std::size_t{1024} * 1024 * 3, 90)),
         std::size_t{1024} * 1024 * 4},
        {"2048 × 2048 TGA, run-length",
         image_fixtures::stb_tga(2048, 2048, 4, Bytes(std::size_t{2048} * 2048 * 4, 90), true),
         std::size_t{2048} * 2048 * 4},
        {"1 × 1 inflating to 1 GiB",
         image_fixtures::png_with_data(1, 1, image_bombs::deflated_zeros(std::uint64_t{1} << 30)),
         4},
    };
    for (const Case& c : cases) {
        const std::int64_t before = HeapCount::restart();
        const auto decoded = decode_rgba(c.file);
        const std::int64_t peak = HeapCount::peak - before;
        const auto* image = std::get_if<RgbaImage>(&decoded);
        if (c.decoded > 4) {
            ASSERT_NE(image, nullptr)
                << c.name << ": " << error_message(std::get<ImageError>(decoded), "fixture");
            EXPECT_EQ(image->pixels.size(), c.decoded) << c.name;
        }
        EXPECT_LE(peak, static_cast<std::int64_t>(2 * c.decoded + (16u << 20)))
            << c.name << ": " << peak / 1024 << " KiB at the peak";
    }
#endif
}

}  // namespace
}  // namespace image_files
