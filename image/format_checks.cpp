#include "image/format_checks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace image_files {
namespace {

constexpr std::uint8_t k_png_signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::size_t big_endian_16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::size_t{bytes[at]} << 8 | bytes[at + 1];
}

std::size_t big_endian_32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return big_endian_16(bytes, at) << 16 | big_endian_16(bytes, at + 2);
}

std::size_t little_endian_16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::size_t{bytes[at]} | std::size_t{bytes[at + 1]} << 8;
}

// A byte as the decoder reads it: zero past the end of the data.
std::uint8_t byte_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return at < bytes.size() ? bytes[at] : 0;
}

// The Huffman tables a JPEG has defined so far, by class (DC, AC) and slot, and its
// quantisation tables by slot.
struct DefinedTables {
    bool dc[4] = {};
    bool ac[4] = {};
    bool quant[4] = {};
};

// The components of a JPEG's frame header: their ids and the quantisation table each uses.
struct FrameComponents {
    std::uint8_t ids[4] = {};
    std::uint8_t quant_tables[4] = {};
    std::size_t count = 0;
};

// The quantisation tables of the DQT segment whose tables run from `start` to `end`, read as the
// decoder reads them: a precision and slot byte, then 64 values of one or two bytes.
void note_quant_tables(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t end,
                       DefinedTables& defined) {
    for (std::size_t at = start; at < end;) {
        const std::size_t precision = byte_at(bytes, at) >> 4;
        const std::size_t slot = byte_at(bytes, at) & 15;
        if (precision > 1 || slot > 3) {
            return;  // the decoder refuses the segment
        }
        defined.quant[slot] = true;
        at += 1 + 64 * (precision + 1);
    }
}

// The frame header starting at `start` (after its length): precision, height, width, then the
// components.
FrameComponents frame_components(std::span<const std::uint8_t> bytes, std::size_t start) {
    FrameComponents frame;
    frame.count = std::min<std::size_t>(byte_at(bytes, start + 5), 4);
    for (std::size_t i = 0; i < frame.count; ++i) {
        frame.ids[i] = byte_at(bytes, start + 6 + 3 * i);
        frame.quant_tables[i] = byte_at(bytes, start + 8 + 3 * i);
    }
    return frame;
}

// The tables of the DHT segment whose tables run from `start` to `end`: each a class and slot
// byte, 16 code counts, then the symbols. Read as the decoder reads them: table after table while
// the segment's length lasts, each table whole even where it runs past the segment, and zeros
// past the end of the data. Notes each table in `defined`.
bool tables_valid(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t end,
                  DefinedTables& defined) {
    for (std::size_t at = start; at < end;) {
        std::size_t codes = 0;
        for (std::size_t i = at + 1; i <= at + 16 && i < bytes.size(); ++i) {
            codes += bytes[i];
        }
        if (codes > 256) {
            return false;
        }
        const std::size_t table_class = byte_at(bytes, at) >> 4;
        const std::size_t slot = byte_at(bytes, at) & 15;
        if (table_class == 0 && slot < 4) {
            defined.dc[slot] = true;
        } else if (table_class == 1 && slot < 4) {
            defined.ac[slot] = true;
        }
        at += 17 + codes;
    }
    return true;
}

// Whether the scan whose header starts at `start` (after its length) uses only defined tables:
// the decoder would read a table never defined from whatever memory held, past its ends. A
// progressive scan uses DC tables in its first DC pass only and AC tables in its AC passes;
// headers the decoder refuses by themselves pass.
bool scan_tables_defined(std::span<const std::uint8_t> bytes, std::size_t start, bool progressive,
                         const DefinedTables& defined) {
    const std::size_t components = byte_at(bytes, start);
    if (components < 1 || components > 4) {
        return true;
    }
    const std::size_t after = start + 1 + 2 * components;
    const bool first_dc_pass = byte_at(bytes, after) == 0 && byte_at(bytes, after + 2) >> 4 == 0;
    const bool uses_dc = !progressive || first_dc_pass;
    const bool uses_ac = !progressive || byte_at(bytes, after) != 0;
    for (std::size_t i = 0; i < components; ++i) {
        const std::uint8_t tables = byte_at(bytes, start + 2 + 2 * i);
        const std::size_t dc = tables >> 4;
        const std::size_t ac = tables & 15;
        if (dc > 3 || ac > 3) {
            return true;
        }
        if ((uses_dc && !defined.dc[dc]) || (uses_ac && !defined.ac[ac])) {
            return false;
        }
    }
    return true;
}

// Whether the components of the scan whose header starts at `start` use only defined
// quantisation tables: the decoder would scale by whatever memory held otherwise.
bool scan_quant_tables_defined(std::span<const std::uint8_t> bytes, std::size_t start,
                               const FrameComponents& frame, const DefinedTables& defined) {
    const std::size_t components = byte_at(bytes, start);
    for (std::size_t i = 0; i < components && i < 4; ++i) {
        const std::uint8_t id = byte_at(bytes, start + 1 + 2 * i);
        for (std::size_t c = 0; c < frame.count; ++c) {
            const std::size_t slot = frame.quant_tables[c];
            if (frame.ids[c] == id && slot < 4 && !defined.quant[slot]) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

namespace {

// Walks a JPEG's segments as the decoder reads them, handing each to `visit(marker, at, end)`
// (`at` at the marker, `end` after the segment) until one returns an error. Entropy-coded data
// is stepped over byte by byte: tables may also come between the scans of a progressive JPEG.
// None for bytes that are no JPEG.
template <typename Visit>
std::optional<ImageError> walk_jpeg(std::span<const std::uint8_t> bytes, Visit visit) {
    // The decoder takes any number of 0xff bytes before a marker, the first one included.
    std::size_t at = 0;
    while (at < bytes.size() && bytes[at] == 0xff) {
        ++at;
    }
    if (at == 0 || at == bytes.size() || bytes[at] != 0xd8) {
        return std::nullopt;
    }
    ++at;
    while (at + 1 < bytes.size()) {
        if (bytes[at] != 0xff) {
            ++at;  // entropy-coded data
            continue;
        }
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xff) {
            ++at;  // fill byte
            continue;
        }
        // A stuffed zero, a restart marker or TEM stands alone; EOI ends the image.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += 2;
            continue;
        }
        if (marker == 0xd9 || at + 4 > bytes.size()) {
            return std::nullopt;
        }
        // The length counts its own two bytes.
        const std::size_t end = at + 2 + std::max<std::size_t>(big_endian_16(bytes, at + 2), 2);
        if (auto refused = visit(marker, at, end)) {
            return refused;
        }
        at = end;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ImageError> check_jpeg_tables(std::span<const std::uint8_t> bytes) {
    DefinedTables defined;
    FrameComponents frame;
    bool progressive = false;
    return walk_jpeg(
        bytes,
        [&](std::uint8_t marker, std::size_t at, std::size_t end) -> std::optional<ImageError> {
            if (marker == 0xc4 && !tables_valid(bytes, at + 4, end, defined)) {
                return ImageError{ImageProblem::damaged, "bad Huffman table"};
            }
            if (marker == 0xdb) {
                note_quant_tables(bytes, at + 4, end, defined);
            }
            if (marker >= 0xc0 && marker <= 0xc2) {
                progressive = marker == 0xc2;
                frame = frame_components(bytes, at + 4);
            }
            if (marker == 0xda && !scan_tables_defined(bytes, at + 4, progressive, defined)) {
                return ImageError{ImageProblem::damaged, "Huffman table used but not defined"};
            }
            if (marker == 0xda && !scan_quant_tables_defined(bytes, at + 4, frame, defined)) {
                return ImageError{ImageProblem::damaged, "quantisation table used but not defined"};
            }
            return std::nullopt;
        });
}

std::optional<ImageError> check_jpeg_work(std::span<const std::uint8_t> bytes) {
    // Each component's share of the blocks: its sampling factors across and down.
    std::uint8_t ids[4] = {};
    std::uint64_t shares[4] = {};
    std::size_t components = 0;
    std::uint64_t frame_share = 0;
    std::uint64_t work = 0;
    std::size_t scans = 0;
    return walk_jpeg(
        bytes, [&](std::uint8_t marker, std::size_t at, std::size_t) -> std::optional<ImageError> {
            if (marker >= 0xc0 && marker <= 0xc2) {
                components = std::min<std::size_t>(byte_at(bytes, at + 9), 4);
                frame_share = 0;
                for (std::size_t i = 0; i < components; ++i) {
                    const std::uint8_t sampling = byte_at(bytes, at + 11 + 3 * i);
                    ids[i] = byte_at(bytes, at + 10 + 3 * i);
                    shares[i] = static_cast<std::uint64_t>(sampling >> 4) * (sampling & 15u);
                    frame_share += shares[i];
                }
            }
            if (marker != 0xda || frame_share == 0) {
                return std::nullopt;  // a scan before its frame the decoder refuses by itself
            }
            ++scans;
            const std::size_t in_scan = byte_at(bytes, at + 4);
            for (std::size_t s = 0; s < in_scan && s < 4; ++s) {
                const std::uint8_t id = byte_at(bytes, at + 5 + 2 * s);
                for (std::size_t c = 0; c < components; ++c) {
                    work += ids[c] == id ? shares[c] : 0;
                }
            }
            if (work > max_jpeg_passes * frame_share) {
                return ImageError{ImageProblem::too_large,
                                  std::to_string(scans) + " scans, more than " +
                                      std::to_string(max_jpeg_passes) + " passes over the image"};
            }
            return std::nullopt;
        });
}

std::optional<ImageError> check_tga_length(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t k_header = 18;
    if (bytes.size() < k_header) {
        return std::nullopt;
    }
    const std::uint8_t image_type = bytes[2];
    const bool run_length = image_type == 9 || image_type == 10 || image_type == 11;
    if (!run_length && image_type != 1 && image_type != 2 && image_type != 3) {
        return std::nullopt;  // not a type the decoder reads
    }
    // What every such file holds at the least: the header, the image ID, then the pixels (the
    // palette is left out, which only lowers the bound). Uncompressed, each pixel whole; coded,
    // a packet of one header byte and one pixel per 128 pixels, the most a packet covers.
    const std::size_t id_length = bytes[0];
    const std::size_t width = little_endian_16(bytes, 12);
    const std::size_t height = little_endian_16(bytes, 14);
    const std::size_t pixel_bytes = (std::size_t{bytes[16]} + 7) / 8;
    const std::size_t pixels = width * height;
    const std::size_t pixel_data =
        run_length ? (pixels + 127) / 128 * (1 + pixel_bytes) : pixels * pixel_bytes;
    // Without this the decoder reads past the end as zeros: it leaves uncompressed rows unset,
    // and spends seconds on a coded image of millions of pixels before the end shows.
    if (bytes.size() < k_header + id_length + pixel_data) {
        return ImageError{ImageProblem::truncated, ""};
    }
    return std::nullopt;
}

std::optional<ImageError> check_png_length(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < sizeof k_png_signature ||
        std::memcmp(bytes.data(), k_png_signature, sizeof k_png_signature) != 0) {
        return std::nullopt;
    }
    for (std::size_t at = sizeof k_png_signature; at + 8 <= bytes.size();) {
        const std::size_t length = big_endian_32(bytes, at);
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) {
            return std::nullopt;
        }
        if (length > bytes.size() - at - 8) {
            return ImageError{ImageProblem::truncated, ""};
        }
        at += 12 + length;
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> png_without_empty_data(
    std::span<const std::uint8_t> bytes) {
    if (bytes.size() < sizeof k_png_signature ||
        std::memcmp(bytes.data(), k_png_signature, sizeof k_png_signature) != 0) {
        return std::nullopt;
    }
    // Each chunk: length, type, data, checksum. An empty data chunk counts as soon as its length
    // and type are there: the decoder copies before it reads the checksum. Another chunk cut off
    // by the end ends the walk; what follows is kept as it is, for the decoder to refuse.
    std::vector<std::size_t> empty_data;
    for (std::size_t at = sizeof k_png_signature; at + 8 <= bytes.size();) {
        const std::size_t length = big_endian_32(bytes, at);
        if (length == 0 && std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0) {
            empty_data.push_back(at);
        }
        if (length > bytes.size() - at - 8 || bytes.size() - at - 8 - length < 4) {
            break;
        }
        at += 12 + length;
    }
    if (empty_data.empty()) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> kept;
    kept.reserve(bytes.size());
    std::size_t from = 0;
    for (const std::size_t chunk : empty_data) {
        kept.insert(kept.end(), bytes.begin() + from, bytes.begin() + chunk);
        from = std::min(chunk + 12, bytes.size());
    }
    kept.insert(kept.end(), bytes.begin() + from, bytes.end());
    return kept;
}

}  // namespace image_files
