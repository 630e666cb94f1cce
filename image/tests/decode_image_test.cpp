#include "image/load_image.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "image/decode_image.h"
#include "image/format_checks.h"
#include "image/png_data_size.h"
#include "tests/image_bombs.h"
#include "tests/image_fixtures.h"
#include "tests/test_files.h"

namespace image_files {
namespace {

using image_fixtures::Bytes;

// Two rows of three pixels, every one different, so that a flipped, mirrored or transposed
// decode shows.
const Bytes k_rgba_3x2 = {
    255, 0,  0,  255, 0,   255, 0,   128, 0, 0, 255, 0,  // top row
    10,  20, 30, 40,  200, 150, 100, 255, 1, 2, 3,   4,  // bottom row
};

Bytes drop_channel(const Bytes& rgba, std::size_t keep) {
    Bytes out;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        out.insert(out.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i),
                   rgba.begin() + static_cast<std::ptrdiff_t>(i + keep));
    }
    return out;
}

Bytes opaque(const Bytes& rgba) {
    Bytes out = rgba;
    for (std::size_t i = 3; i < out.size(); i += 4) {
        out[i] = 255;
    }
    return out;
}

struct Decodes {
    const char* name;
    Bytes file;
    std::uint32_t width;
    std::uint32_t height;
    Bytes rgba;
};

TEST(DecodeImage, EachFormatAndLayoutGivesStraightRgba) {
    const std::vector<Decodes> cases = {
        {"png rgba, non-square", image_fixtures::stb_png(3, 2, 4, k_rgba_3x2), 3, 2, k_rgba_3x2},
        {"png rgb", image_fixtures::stb_png(3, 2, 3, drop_channel(k_rgba_3x2, 3)), 3, 2,
         opaque(k_rgba_3x2)},
        {"png grey",
         image_fixtures::stb_png(2, 1, 1, {7, 250}),
         2,
         1,
         {7, 7, 7, 255, 250, 250, 250, 255}},
        {"png grey and alpha",
         image_fixtures::stb_png(2, 1, 2, {7, 0, 250, 99}),
         2,
         1,
         {7, 7, 7, 0, 250, 250, 250, 99}},
        {"png 1x1", image_fixtures::stb_png(1, 1, 4, {1, 2, 3, 4}), 1, 1, {1, 2, 3, 4}},
        {"png palette with transparency",
         image_fixtures::hand_png({.width = 2,
                                   .height = 2,
                                   .depth = 8,
                                   .colour_type = 3,
                                   .rows = {{0, 1}, {2, 0}},
                                   .palette = {255, 0, 0, 0, 255, 0, 0, 0, 255},
                                   .transparency = {255, 128}}),
         2,
         2,
         {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 0, 0, 255}},
        {"png 4-bit palette",
         image_fixtures::hand_png({.width = 3,
                                   .height = 1,
                                   .depth = 4,
                                   .colour_type = 3,
                                   .rows = {{0x01, 0x20}},
                                   .palette = {9, 9, 9, 60, 70, 80, 200, 210, 220}}),
         3,
         1,
         {9, 9, 9, 255, 60, 70, 80, 255, 200, 210, 220, 255}},
        {"png 16-bit grey",
         image_fixtures::hand_png(
             {.width = 1, .height = 1, .depth = 16, .colour_type = 0, .rows = {{0xab, 0xcd}}}),
         1,
         1,
         {0xab, 0xab, 0xab, 255}},
        {"tga rgba", image_fixtures::stb_tga(3, 2, 4, k_rgba_3x2, false), 3, 2, k_rgba_3x2},
        {"tga rgba, run-length", image_fixtures::stb_tga(3, 2, 4, k_rgba_3x2, true), 3, 2,
         k_rgba_3x2},
        {"tga rgb", image_fixtures::stb_tga(3, 2, 3, drop_channel(k_rgba_3x2, 3), false), 3, 2,
         opaque(k_rgba_3x2)},
    };
    for (const Decodes& c : cases) {
        auto image = decode_image(c.file);
        ASSERT_TRUE(image.has_value()) << c.name << ": " << error_message(image.error(), "fixture");
        EXPECT_EQ(image->width, c.width) << c.name;
        EXPECT_EQ(image->height, c.height) << c.name;
        EXPECT_EQ(image->pixels, c.rgba) << c.name;
    }
}

TEST(DecodeImage, JpegIsOpaqueAndCloseToItsColour) {
    Bytes pixels;
    for (int i = 0; i < 16 * 8; ++i) {
        pixels.insert(pixels.end(), {200, 100, 50});
    }
    auto image = decode_image(image_fixtures::stb_jpeg(16, 8, 3, pixels));
    ASSERT_TRUE(image.has_value()) << error_message(image.error(), "fixture");
    ASSERT_EQ(image->width, 16u);
    ASSERT_EQ(image->height, 8u);
    for (std::size_t i = 0; i < image->pixels.size(); i += 4) {
        EXPECT_NEAR(image->pixels[i], 200, 3);
        EXPECT_NEAR(image->pixels[i + 1], 100, 3);
        EXPECT_NEAR(image->pixels[i + 2], 50, 3);
        EXPECT_EQ(image->pixels[i + 3], 255);
    }
}

Bytes cut(Bytes bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

struct Refused {
    const char* name;
    Bytes file;
    ImageProblem problem;
};

TEST(DecodeImage, RefusesWithTheReason) {
    const Bytes png = image_fixtures::stb_png(3, 2, 4, k_rgba_3x2);
    const Bytes tga = image_fixtures::stb_tga(3, 2, 4, k_rgba_3x2, false);
    Bytes gradient;
    for (int i = 0; i < 32 * 32; ++i) {
        gradient.insert(gradient.end(), {static_cast<std::uint8_t>(i), 7, 99});
    }
    const Bytes jpeg = image_fixtures::stb_jpeg(32, 32, 3, gradient);
    // A stored deflate block whose header claims another length than its complement says.
    Bytes bad_deflate = image_fixtures::hand_png(
        {.width = 1, .height = 1, .depth = 8, .colour_type = 6, .rows = {{1, 2, 3, 4}}});
    bad_deflate[33 + 8 + 2 + 3] ^= 0xff;  // IHDR chunk, IDAT length and type, zlib header
    // Huffman tables listing 17 × 16 codes, more than a table holds: before the frame header,
    // and after it.
    Bytes many_codes = {0xff, 0xc4, 0x00, 19, 0x00};
    many_codes.insert(many_codes.end(), 16, 17);
    Bytes codes_first = {0xff, 0xd8};
    codes_first.insert(codes_first.end(), many_codes.begin(), many_codes.end());
    codes_first.insert(codes_first.end(), jpeg.begin() + 2, jpeg.end());
    Bytes codes_after_fill = {0xff};
    codes_after_fill.insert(codes_after_fill.end(), codes_first.begin(), codes_first.end());
    Bytes codes_later = jpeg;
    codes_later.insert(codes_later.end() - 2, many_codes.begin(), many_codes.end());
    // A table cut off by the end of the file, whose counts already list too many codes.
    const Bytes codes_cut = {0xff, 0xd8, 0xff, 0xc4, 0x00, 23, 0x00, 0x00, 0x03, 0x01, 0xff, 0xc0};
    // A data chunk whose length claims 2 GiB less one byte, in a file of a few dozen bytes.
    Bytes huge_chunk = cut(png, 33);
    huge_chunk.insert(huge_chunk.end(), {0x7f, 0xff, 0xff, 0xff, 'I', 'D', 'A', 'T', 0x78, 0x01});
    // An uncompressed TGA whose header promises more rows than follow.
    Bytes short_tga = tga;
    short_tga[14] = 3;  // height 3 in place of 2
    const std::vector<Refused> cases = {
        {"empty", {}, ImageProblem::not_an_image},
        {"text", text("texture smoke.png\nsheet 4 4\n"), ImageProblem::not_an_image},
        {"png signature alone", cut(png, 8), ImageProblem::truncated},
        {"png cut in its header", cut(png, 20), ImageProblem::truncated},
        {"png cut in its data", cut(png, png.size() - 20), ImageProblem::truncated},
        {"png without its end chunk", cut(png, png.size() - 12), ImageProblem::truncated},
        {"tga cut in its pixels", cut(tga, tga.size() - 5), ImageProblem::truncated},
        {"jpeg cut in its data", cut(jpeg, jpeg.size() / 2), ImageProblem::truncated},
        {"png with broken deflate data", bad_deflate, ImageProblem::damaged},
        {"jpeg with too many codes before its frame", codes_first, ImageProblem::damaged},
        {"jpeg with too many codes after its scan", codes_later, ImageProblem::damaged},
        {"jpeg with a fill byte and too many codes", codes_after_fill, ImageProblem::damaged},
        {"jpeg with too many codes cut off by the end", codes_cut, ImageProblem::damaged},
        {"tga with fewer rows than its header says", short_tga, ImageProblem::truncated},
        {"png with a data chunk longer than the file", huge_chunk, ImageProblem::truncated},
        {"wider than 8192", image_fixtures::png_header_only(8193, 1), ImageProblem::too_large},
        {"taller than 8192", image_fixtures::png_header_only(1, 8193), ImageProblem::too_large},
        {"over 64 MiB decoded", image_fixtures::png_header_only(8192, 2049),
         ImageProblem::too_large},
        {"largest side with room to spare", image_fixtures::png_header_only(8192, 8192),
         ImageProblem::too_large},
        {"a side past what 32 bits hold in bytes",
         image_fixtures::png_header_only(0x7fffffff, 0x7fffffff), ImageProblem::too_large},
    };
    for (const Refused& c : cases) {
        auto image = decode_image(c.file);
        ASSERT_FALSE(image.has_value()) << c.name;
        EXPECT_EQ(image.error().problem, c.problem)
            << c.name << ": " << error_message(image.error(), "fixture");
    }  // Refused before the decoder reserves the chunk's length.
    EXPECT_TRUE(check_png_length(huge_chunk).has_value());
    EXPECT_FALSE(check_png_length(png).has_value());
}

// A scan that uses a Huffman or quantisation table no segment defined is refused before
// decoding: the decoder would take the table from whatever its memory held, and read past a
// Huffman table's ends.
TEST(DecodeImage, AScanWithAnUndefinedTableIsRefusedBeforeDecoding) {
    Bytes gradient;
    for (int i = 0; i < 16 * 16; ++i) {
        gradient.insert(gradient.end(), {static_cast<std::uint8_t>(i), 7, 99});
    }
    const Bytes jpeg = image_fixtures::stb_jpeg(16, 16, 3, gradient);
    ASSERT_TRUE(decode_image(jpeg).has_value());
    EXPECT_FALSE(check_jpeg_tables(jpeg).has_value());
    // Every segment kept but those with `marker`, up to the scan and what follows it.
    const auto without = [&](std::uint8_t marker) {
        Bytes kept = {0xff, 0xd8};
        for (std::size_t at = 2; at + 3 < jpeg.size();) {
            const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
            if (jpeg[at + 1] == 0xda) {
                kept.insert(kept.end(), jpeg.begin() + at, jpeg.end());
                break;
            }
            if (jpeg[at + 1] != marker) {
                kept.insert(kept.end(), jpeg.begin() + at, jpeg.begin() + at + 2 + length);
            }
            at += 2 + length;
        }
        return kept;
    };
    for (const std::uint8_t marker : {std::uint8_t{0xc4}, std::uint8_t{0xdb}}) {
        const auto refused = check_jpeg_tables(without(marker));
        ASSERT_TRUE(refused.has_value()) << "without the segments " << int{marker};
        EXPECT_EQ(refused->problem, ImageProblem::damaged);
    }
}

// Empty data chunks are allowed anywhere among the data; one before any data leaves the decoder
// nothing to copy into yet.
TEST(DecodeImage, AnEmptyDataChunkBeforeTheDataChangesNothing) {
    const Bytes plain = image_fixtures::hand_png(
        {.width = 1, .height = 1, .depth = 8, .colour_type = 6, .rows = {{1, 2, 3, 4}}});
    Bytes empty_chunk;
    image_fixtures::put_chunk(empty_chunk, "IDAT", {});
    Bytes with_empty = plain;
    constexpr std::size_t k_after_header = 8 + 25;  // signature, header chunk
    with_empty.insert(with_empty.begin() + k_after_header, empty_chunk.begin(), empty_chunk.end());
    auto image = decode_image(with_empty);
    ASSERT_TRUE(image.has_value()) << error_message(image.error(), "fixture");
    EXPECT_EQ(image->pixels, (Bytes{1, 2, 3, 4}));

    // The file ends inside that chunk, before its checksum.
    const Bytes cut(with_empty.begin(), with_empty.begin() + k_after_header + 9);
    auto refused = decode_image(cut);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().problem, ImageProblem::truncated);
}

// A TGA header that promises more pixels than the bytes after it could carry is refused before
// decoding: the decoder would make up the rest, and take seconds over a coded image of millions
// of pixels from a file of a few bytes.
TEST(DecodeImage, TgaLengthsAreCheckedForEveryTypeBeforeDecoding) {
    const auto with_size = [](Bytes tga, std::uint16_t width, std::uint16_t height) {
        tga[12] = static_cast<std::uint8_t>(width);
        tga[13] = static_cast<std::uint8_t>(width >> 8);
        tga[14] = static_cast<std::uint8_t>(height);
        tga[15] = static_cast<std::uint8_t>(height >> 8);
        return tga;
    };
    const Bytes rle = image_fixtures::stb_tga(3, 2, 4, k_rgba_3x2, true);
    const Bytes plain = image_fixtures::stb_tga(3, 2, 4, k_rgba_3x2, false);
    // The same bytes read as 8-bit palette indices, one per byte after the header.
    Bytes palette = plain;
    palette[2] = 1;
    palette[16] = 8;
    const auto indices = static_cast<std::uint16_t>(palette.size() - 18);
    Bytes palette_rle = rle;
    palette_rle[2] = 9;
    palette_rle[16] = 8;
    // One packet of 128 pixels: the shortest run-length data for 128 pixels.
    Bytes one_packet = with_size(rle, 128, 1);
    one_packet.resize(18 + 1 + 4);
    struct Case {
        const char* name;
        Bytes file;
        bool refused;
    };
    const Case cases[] = {
        {"run-length, as written", rle, false},
        {"run-length, 4096 × 4096 pixels promised", with_size(rle, 4096, 4096), true},
        {"run-length, one packet of 128 pixels", one_packet, false},
        {"run-length, 129 pixels in one packet's bytes", with_size(one_packet, 129, 1), true},
        {"uncompressed, one row more", with_size(plain, 3, 3), true},
        {"palette, as many indices as pixels", with_size(palette, indices, 1), false},
        {"palette, one index short", with_size(palette, indices + 1, 1), true},
        {"palette, run-length, 4096 × 4096 pixels promised", with_size(palette_rle, 4096, 4096),
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check_tga_length(c.file).has_value(), c.refused) << c.name;
    }
}

// Every format's size is checked from its header before decoding. A JPEG or TGA side has 16
// bits, so past 8192, past 64 MiB decoded, at 2^31 bytes and where the bytes pass 32 bits.
TEST(DecodeImage, TooLargeJpegAndTgaAreRefusedFromTheirHeaders) {
    struct Size {
        const char* name;
        std::uint16_t width;
        std::uint16_t height;
    };
    const Size sizes[] = {
        {"wider than 8192", 8193, 1},         {"taller than 8192", 1, 8193},
        {"over 64 MiB decoded", 8192, 2049},  {"2^31 bytes decoded", 32768, 16384},
        {"bytes past 32 bits", 65535, 65535},
    };
    for (const Size& size : sizes) {
        for (const auto& [format, file] :
             {std::pair{"jpeg", image_fixtures::jpeg_header_only(size.width, size.height)},
              std::pair{"tga", image_fixtures::tga_header_only(size.width, size.height)}}) {
            auto image = decode_image(file);
            ASSERT_FALSE(image.has_value()) << format << ", " << size.name;
            EXPECT_EQ(error_message(image.error(), "big"),
                      "too large: big (" + std::to_string(size.width) + " × " +
                          std::to_string(size.height) + " pixels)")
                << format << ", " << size.name;
        }
    }
}

// A PNG's data may inflate to what its header declares and not a byte more: the decoder would
// grow its buffer for all of it first (a 1 MB file declaring one pixel inflated to 1 GiB).
TEST(DecodeImage, PngDataPastItsDeclaredSizeIsRefused) {
    // One RGBA pixel: a filter byte and four samples.
    const auto one_pixel = [](std::uint64_t inflated) {
        return image_fixtures::png_with_data(1, 1, image_bombs::deflated_zeros(inflated));
    };
    // The same stream split into data chunks of 7 bytes, the zlib header across two of them.
    const auto in_pieces = [](std::uint64_t inflated) {
        const Bytes data = image_bombs::deflated_zeros(inflated);
        Bytes out = image_fixtures::png_header_only(1, 1);
        for (std::size_t at = 1; at < data.size() + 7; at += 7) {
            const std::size_t from = at == 1 ? 0 : at - 7;
            const std::size_t to = std::min(at, data.size());
            image_fixtures::put_chunk(out, "IDAT", Bytes(data.begin() + from, data.begin() + to));
        }
        image_fixtures::put_chunk(out, "IEND", {});
        return out;
    };
    struct Case {
        const char* name;
        Bytes file;
        bool refused;
    };
    const Case cases[] = {
        {"exactly its size", one_pixel(5), false},
        {"one byte more", one_pixel(6), true},
        {"64 MiB from 64 KB", one_pixel(64 << 20), true},
        {"in pieces, exactly its size", in_pieces(5), false},
        {"in pieces, 16 MiB", in_pieces(16 << 20), true},
    };
    for (const Case& c : cases) {
        auto image = decode_image(c.file);
        ASSERT_EQ(!image.has_value(), c.refused)
            << c.name << ": " << (image ? "decoded" : error_message(image.error(), "bomb"));
        if (c.refused) {
            EXPECT_EQ(error_message(image.error(), "bomb.png"),
                      "damaged image: bomb.png (image data larger than its 1 × 1 pixels)")
                << c.name;
        }
    }
}

// What a header declares: a filter byte per row of every pass and the packed samples.
TEST(DecodeImage, PngDataSizeCountsRowsOfEveryPass) {
    struct Case {
        std::uint64_t width;
        std::uint64_t height;
        std::uint8_t depth;
        std::uint8_t colour_type;
        bool interlaced;
        std::uint64_t size;
    };
    const Case cases[] = {
        {1, 1, 8, 6, false, 5},
        {3, 2, 8, 2, false, 2 * (1 + 9)},
        {3, 1, 4, 3, false, 1 + 2},   // three 4-bit indices in two bytes
        {9, 1, 1, 0, false, 1 + 2},   // nine 1-bit samples in two bytes
        {1, 1, 16, 4, false, 1 + 4},  // grey and alpha, two bytes each
        {1, 1, 8, 6, true, 5},        // only the first pass has a pixel
        {8, 8, 8, 0, true, 2 + 2 + 3 + 2 * 3 + 2 * 5 + 4 * 5 + 4 * 9},
        {5, 3, 8, 0, true, 2 + 2 + 0 + 1 * 2 + 1 * 4 + 2 * 3 + 1 * 6},  // no row in pass 3
    };
    for (const Case& c : cases) {
        EXPECT_EQ(png_data_size(c.width, c.height, c.depth, c.colour_type, c.interlaced), c.size)
            << c.width << " × " << c.height << ", depth " << int{c.depth} << ", type "
            << int{c.colour_type} << (c.interlaced ? ", interlaced" : "");
    }
    EXPECT_FALSE(png_data_size(1, 1, 8, 5, false).has_value());
}

// A progressive JPEG's refinement scan repeated thousands of times in a few hundred kilobytes
// kept the decoder busy for minutes (22 ms a scan on a large image): the scans' work is counted
// from the file and refused before decoding.
TEST(DecodeImage, AJpegWhoseScansDoTooMuchWorkIsRefused) {
    const std::string seed =
        test_files::read_text(std::filesystem::path(MOTE_IMAGE_CORPUS) / "progressive.jpg");
    const Bytes progressive(seed.begin(), seed.end());
    struct Case {
        std::size_t scans;
        bool refused;
    };
    // The seed makes about five passes over its blocks in ten scans; each repeat of its last
    // scan (the luma's) adds a third of a pass. Repeated refinements may decode to garbage the
    // decoder refuses; only the work is checked for them.
    for (const Case c : {Case{1, false}, Case{100, false}, Case{200, true}, Case{5000, true}}) {
        const auto file = image_bombs::repeated_last_scan(progressive, c.scans);
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(check_jpeg_work(*file).has_value(), c.refused) << c.scans << " scans";
    }
    auto image = decode_image(*image_bombs::repeated_last_scan(progressive, 5000));
    ASSERT_FALSE(image.has_value());
    EXPECT_EQ(error_message(image.error(), "bomb.jpg"),
              "too large: bomb.jpg (189 scans, more than 64 passes over the image)");
    EXPECT_TRUE(decode_image(progressive).has_value());

    // Over 8192 × 2048 pixels of flat grey each repeat is a few bytes and a pass over every
    // block: 230 KB that kept the decoder busy for minutes.
    const std::string flat = test_files::read_text(std::filesystem::path(MOTE_IMAGE_BOMB_SEEDS) /
                                                   "flat_8192x2048_progressive.jpg");
    const auto large = image_bombs::repeated_last_scan(Bytes(flat.begin(), flat.end()), 5000);
    ASSERT_TRUE(large.has_value());
    auto refused = decode_image(*large);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().problem, ImageProblem::too_large)
        << error_message(refused.error(), "bomb.jpg");
}

// Decoding that runs past its deadline gets no more data and is refused, for work no check
// before decoding foresees; a deadline already past shows it without waiting.
TEST(DecodeImage, DecodingPastItsDeadlineIsRefused) {
    const std::string seed =
        test_files::read_text(std::filesystem::path(MOTE_IMAGE_CORPUS) / "progressive.jpg");
    const Bytes jpeg(seed.begin(), seed.end());
    ASSERT_TRUE(std::holds_alternative<RgbaImage>(decode_rgba(jpeg)));
    const auto late = decode_rgba(jpeg, std::chrono::steady_clock::now() - std::chrono::seconds(1));
    const auto* error = std::get_if<ImageError>(&late);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error_message(*error, "slow.jpg"),
              "too large: slow.jpg (decoding took longer than 20 s)");

    // Passing while the decoder is inside a scan of a large image: the data ends there, and
    // the decoder, which waits for the end of the data in places, stops.
    const std::string flat = test_files::read_text(std::filesystem::path(MOTE_IMAGE_BOMB_SEEDS) /
                                                   "flat_8192x2048_progressive.jpg");
    const Bytes large(flat.begin(), flat.end());
    const auto cut =
        decode_rgba(large, std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
    const auto* cut_error = std::get_if<ImageError>(&cut);
    ASSERT_NE(cut_error, nullptr);
    EXPECT_EQ(cut_error->problem, ImageProblem::too_large) << error_message(*cut_error, "flat.jpg");
}

TEST(DecodeImage, LargestAllowedSizeIsDecoded) {
    // 8192 × 2048 × 4 bytes is exactly 64 MiB.
    image_fixtures::HandPng png{.width = 8192, .height = 2048, .depth = 1, .colour_type = 0};
    png.rows.assign(2048, Bytes(8192 / 8, 0xff));
    auto image = decode_image(image_fixtures::hand_png(png));
    ASSERT_TRUE(image.has_value()) << error_message(image.error(), "fixture");
    EXPECT_EQ(image->pixels.size(), max_decoded_bytes);
    EXPECT_EQ(image->pixels[0], 255);
}

TEST(DecodeImage, TooLargeSaysTheSize) {
    auto image = decode_image(image_fixtures::png_header_only(9000, 12));
    ASSERT_FALSE(image.has_value());
    EXPECT_EQ(error_message(image.error(), "big.png"), "too large: big.png (9000 × 12 pixels)");
}

TEST(ImageError, MessagesNameTheFile) {
    EXPECT_EQ(error_message({ImageProblem::not_found, ""}, "smoke.png"),
              "texture not found: smoke.png");
    EXPECT_EQ(error_message({ImageProblem::not_an_image, ""}, "notes.png"),
              "not an image: notes.png");
    EXPECT_EQ(error_message({ImageProblem::truncated, ""}, "half.png"),
              "truncated image: half.png");
}

// Files written by another program (ImageMagick), the fuzz run's seeds: progressive JPEG, 1-bit
// palette and 16-bit PNGs with ancillary chunks, TGA with and without run-length coding.
TEST(DecodeImage, EveryFuzzSeedDecodes) {
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(MOTE_IMAGE_CORPUS)) {
        const std::string text = test_files::read_text(entry.path());
        const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
        auto image = decode_image({data, text.size()});
        EXPECT_TRUE(image.has_value())
            << entry.path() << ": " << error_message(image.error(), "seed");
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

// Inputs the fuzzer once found faults in the decoder with: each is decoded to its size or
// refused with the reason it was refused for when it was added, without a sanitizer report.
TEST(DecodeImage, FuzzFindingsAreDecodedOrRefusedCleanly) {
    struct Outcome {
        std::optional<ImageProblem> problem;  // none: decoded
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };
    const std::map<std::string, Outcome> expected = {
        {"dc_overflow.jpg", {.problem = ImageProblem::damaged}},
        {"empty_data_chunk_first.png", {.problem = ImageProblem::truncated}},
        {"end_chunk_past_the_file.png", {.problem = std::nullopt, .width = 4, .height = 3}},
        {"short_run_length.tga", {.problem = ImageProblem::truncated}},
    };
    std::set<std::string> seen;
    for (const auto& entry : std::filesystem::directory_iterator(MOTE_IMAGE_REGRESSIONS)) {
        const std::string name = entry.path().filename().string();
        const auto outcome = expected.find(name);
        ASSERT_NE(outcome, expected.end()) << name << " is new: add what it gives to the table";
        const std::string text = test_files::read_text(entry.path());
        const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
        auto image = decode_image({data, text.size()});
        if (outcome->second.problem) {
            ASSERT_FALSE(image.has_value()) << name;
            EXPECT_EQ(image.error().problem, *outcome->second.problem)
                << name << ": " << error_message(image.error(), name);
        } else {
            ASSERT_TRUE(image.has_value()) << name << ": " << error_message(image.error(), name);
            EXPECT_EQ(image->width, outcome->second.width) << name;
            EXPECT_EQ(image->height, outcome->second.height) << name;
            EXPECT_EQ(image->pixels.size(), std::size_t{image->width} * image->height * 4) << name;
        }
        seen.insert(name);
    }
    EXPECT_EQ(seen.size(), expected.size()) << "a finding in the table is missing";
}

class LoadImageFile : public ::testing::Test {
  protected:
    void SetUp() override { folder = test_files::make_temp_folder("load-image"); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(LoadImageFile, ReadsAFileAndFollowsLinks) {
    image_fixtures::write_bytes(folder / "a.png", image_fixtures::stb_png(3, 2, 4, k_rgba_3x2));
    std::filesystem::create_symlink("a.png", folder / "link.png");
    for (const char* name : {"a.png", "link.png"}) {
        auto image = load_image_file(folder / name);
        ASSERT_TRUE(image.has_value()) << name << ": " << error_message(image.error(), name);
        EXPECT_EQ(image->pixels, k_rgba_3x2) << name;
    }
}

TEST_F(LoadImageFile, FilesThatCannotBeReadAreRefused) {
    std::filesystem::create_directory(folder / "folder.png");
    ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0600), 0);
    std::filesystem::create_symlink("gone.png", folder / "dangling.png");
    struct Case {
        const char* name;
        ImageProblem problem;
    };
    for (const Case& c : {Case{"missing.png", ImageProblem::not_found},
                          Case{"dangling.png", ImageProblem::not_found},
                          Case{"folder.png", ImageProblem::unreadable},
                          Case{"fifo.png", ImageProblem::unreadable}}) {
        auto image = load_image_file(folder / c.name);
        ASSERT_FALSE(image.has_value()) << c.name;
        EXPECT_EQ(image.error().problem, c.problem)
            << c.name << ": " << error_message(image.error(), c.name);
    }
}

}  // namespace
}  // namespace image_files
