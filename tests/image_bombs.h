#pragma once
// Hostile images made in memory, small to write and costly to decode: a PNG whose data inflates
// far past the pixels its header declares, and a progressive JPEG with one refinement scan
// repeated. Shared by the decoder's tests and the fuzz run's generator of bomb files.

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace image_bombs {

using Bytes = std::vector<std::uint8_t>;

// `value` as four big-endian bytes at the end of `out`, as PNG writes its numbers.
inline void put32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A PNG chunk of `type` holding `data`, with its length and checksum, at the end of `out`.
inline void put_chunk(Bytes& out, const char* type, const Bytes& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, static_cast<std::uint32_t>(
                   crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// A zlib stream of `size` zero bytes, deflated at the highest ratio (about 1,000 to 1), fed
// in pieces so that the zeros never need to be in memory at once.
inline Bytes deflated_zeros(std::uint64_t size) {
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    const std::vector<Bytef> zeros(1 << 20, 0);
    Bytes out;
    std::vector<Bytef> window(1 << 16);
    std::uint64_t left = size;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        const std::uint64_t piece = std::min<std::uint64_t>(left, zeros.size());
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = static_cast<uInt>(piece);
        left -= piece;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = window.data();
            stream.avail_out = static_cast<uInt>(window.size());
            status = deflate(&stream, flush);
            out.insert(out.end(), window.data(), window.data() + window.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// The JPEG `progressive` with its last scan (a refinement scan, as every progressive encoder
// ends) repeated until it occurs `scans` times; none when the file has no scan.
inline std::optional<Bytes> repeated_last_scan(const Bytes& progressive, std::size_t scans) {
    std::optional<std::size_t> last_scan;
    std::size_t end = progressive.size();
    for (std::size_t at = 2; at + 1 < progressive.size();) {
        if (progressive[at] != 0xff || progressive[at + 1] == 0x00 ||
            (progressive[at + 1] >= 0xd0 && progressive[at + 1] <= 0xd7)) {
            ++at;
            continue;
        }
        if (progressive[at + 1] == 0xd9) {
            end = at;
            break;
        }
        if (progressive[at + 1] == 0xda) {
            last_scan = at;
        }
        if (at + 3 >= progressive.size()) {
            break;
        }
        const std::size_t length = std::size_t{progressive[at + 2]} << 8 | progressive[at + 3];
        at += progressive[at + 1] == 0xda ? 4 : 2 + length;
    }
    if (!last_scan) {
        return std::nullopt;
    }
    Bytes out(progressive.begin(), progressive.begin() + static_cast<std::ptrdiff_t>(end));
    for (std::size_t i = 1; i < scans; ++i) {
        out.insert(out.end(), progressive.begin() + static_cast<std::ptrdiff_t>(*last_scan),
                   progressive.begin() + static_cast<std::ptrdiff_t>(end));
    }
    out.insert(out.end(), {0xff, 0xd9});
    return out;
}

}  // namespace image_bombs
