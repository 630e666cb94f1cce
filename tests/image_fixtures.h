#pragma once
// Image files made in memory for the tests: PNG, JPEG and TGA through stb_image_write, and PNGs
// of any colour type and depth (palette, grey, 16-bit) written by hand, byte for byte.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include "test_files.h"

namespace image_fixtures {

using Bytes = std::vector<std::uint8_t>;

inline void append_bytes(void* context, void* data, int size) {
    auto& out = *static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// `pixels` has `channels` bytes per pixel: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA.
inline Bytes stb_png(int width, int height, int channels, const Bytes& pixels) {
    Bytes out;
    stbi_write_png_to_func(append_bytes, &out, width, height, channels, pixels.data(),
                           width * channels);
    return out;
}

inline Bytes stb_tga(int width, int height, int channels, const Bytes& pixels, bool rle) {
    Bytes out;
    stbi_write_tga_with_rle = rle ? 1 : 0;
    stbi_write_tga_to_func(append_bytes, &out, width, height, channels, pixels.data());
    stbi_write_tga_with_rle = 1;
    return out;
}

inline Bytes stb_jpeg(int width, int height, int channels, const Bytes& pixels) {
    Bytes out;
    stbi_write_jpg_to_func(append_bytes, &out, width, height, channels, pixels.data(), 100);
    return out;
}

// A PNG written by hand: `rows` are the filtered scanlines without their filter byte (filter 0
// is added), compressed as stored deflate blocks. `palette` (RGB triples) and `transparency`
// (the tRNS chunk) are written when not empty.
struct HandPng {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint8_t depth = 8;
    std::uint8_t colour_type = 6;
    std::vector<Bytes> rows{};
    Bytes palette{};
    Bytes transparency{};
};

inline std::uint32_t crc32(const Bytes& bytes, std::size_t from) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

inline void put32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

inline void put_chunk(Bytes& out, std::string_view type, const Bytes& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(out, start));
}

inline Bytes zlib_stored(const Bytes& raw) {
    Bytes out = {0x78, 0x01};
    std::size_t offset = 0;
    do {
        const std::size_t length = std::min<std::size_t>(raw.size() - offset, 65535);
        const bool last = offset + length == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + offset, raw.begin() + offset + length);
        offset += length;
    } while (offset < raw.size());
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(out, (b << 16) | a);
    return out;
}

inline Bytes png_header_only(std::uint32_t width, std::uint32_t height) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    put_chunk(out, "IHDR", header);
    return out;
}

inline Bytes hand_png(const HandPng& png) {
    Bytes out = png_header_only(png.width, png.height);
    out[24] = png.depth;
    out[25] = png.colour_type;
    // The header chunk's CRC covers the two bytes just changed.
    out.resize(29);
    put32(out, crc32(out, 12));
    if (!png.palette.empty()) {
        put_chunk(out, "PLTE", png.palette);
    }
    if (!png.transparency.empty()) {
        put_chunk(out, "tRNS", png.transparency);
    }
    Bytes raw;
    for (const Bytes& row : png.rows) {
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    put_chunk(out, "IDAT", zlib_stored(raw));
    put_chunk(out, "IEND", {});
    return out;
}

// A PNG header with `colour_type` 6 (RGBA, 8 bits) and one data chunk of `data`.
inline Bytes png_with_data(std::uint32_t width, std::uint32_t height, const Bytes& data) {
    Bytes out = png_header_only(width, height);
    put_chunk(out, "IDAT", data);
    put_chunk(out, "IEND", {});
    return out;
}

// A JPEG of a frame header alone (baseline, one component), as a decoder reads its size.
inline Bytes jpeg_header_only(std::uint16_t width, std::uint16_t height) {
    return {0xff,
            0xd8,
            0xff,
            0xc0,
            0x00,
            11,
            8,
            static_cast<std::uint8_t>(height >> 8),
            static_cast<std::uint8_t>(height),
            static_cast<std::uint8_t>(width >> 8),
            static_cast<std::uint8_t>(width),
            1,
            1,
            0x11,
            0};
}

// A TGA of an uncompressed 32-bit header alone.
inline Bytes tga_header_only(std::uint16_t width, std::uint16_t height) {
    Bytes out(18, 0);
    out[2] = 2;
    out[12] = static_cast<std::uint8_t>(width);
    out[13] = static_cast<std::uint8_t>(width >> 8);
    out[14] = static_cast<std::uint8_t>(height);
    out[15] = static_cast<std::uint8_t>(height >> 8);
    out[16] = 32;
    out[17] = 8;
    return out;
}

inline void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
    test_files::write_text(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A width × height RGBA PNG filled with one colour.
inline Bytes solid_png(int width, int height, std::initializer_list<std::uint8_t> rgba) {
    Bytes pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), rgba);
    }
    return stb_png(width, height, 4, pixels);
}

}  // namespace image_fixtures
