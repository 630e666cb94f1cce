// Writes the image bombs the fuzz run replays into a folder: files too large to keep in the
// repository, made in a moment from a few lines. Each must be refused fast and within the
// replay's memory limits.
//   write_image_bombs OUTPUT_FOLDER SMALL_PROGRESSIVE_JPEG LARGE_PROGRESSIVE_JPEG

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/image_bombs.h"

namespace {

using image_bombs::Bytes;
using image_bombs::put32;
using image_bombs::put_chunk;

// An 8-bit RGBA PNG of `width` × `height` whose data inflates to `inflated` zero bytes, in data
// chunks of at most `chunk` bytes.
Bytes png_bomb(std::uint32_t width, std::uint32_t height, std::uint64_t inflated,
               std::size_t chunk) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    put_chunk(out, "IHDR", header);
    const Bytes data = image_bombs::deflated_zeros(inflated);
    for (std::size_t at = 0; at < data.size(); at += chunk) {
        const std::size_t end = std::min(data.size(), at + chunk);
        put_chunk(out, "IDAT",
                  Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                        data.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    put_chunk(out, "IEND", {});
    return out;
}

bool write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "write_image_bombs: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The JPEG at `path` with its last scan repeated until there are 5,000 scans.
std::optional<Bytes> scan_bomb(const char* path) {
    std::ifstream file(path, std::ios::binary);
    const Bytes seed((std::istreambuf_iterator<char>(file)), {});
    auto bomb = image_bombs::repeated_last_scan(seed, 5000);
    if (!bomb) {
        std::fprintf(stderr, "write_image_bombs: %s has no scan\n", path);
    }
    return bomb;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: write_image_bombs OUTPUT_FOLDER SMALL_PROGRESSIVE_JPEG "
                     "LARGE_PROGRESSIVE_JPEG\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const auto small_scans = scan_bomb(argv[2]);
    const auto large_scans = scan_bomb(argv[3]);
    if (!small_scans || !large_scans) {
        return 2;
    }
    constexpr std::uint64_t k_gib = std::uint64_t{1} << 30;
    const bool written =
        // One pixel declared, 1 GiB inflated from about 1 MB, in one chunk and in many.
        write(folder / "png_1x1_inflates_1gib.png", png_bomb(1, 1, k_gib, 1 << 20)) &&
        write(folder / "png_1x1_inflates_1gib_chunks.png", png_bomb(1, 1, k_gib, 4096)) &&
        // The largest allowed image, with data for twice its size.
        write(folder / "png_8192x2048_inflates_twice.png",
              png_bomb(8192, 2048, std::uint64_t{2} * 2048 * (1 + 8192 * 4), 1 << 20)) &&
        // A refinement scan repeated 5,000 times, over 16 × 8 pixels and over 8192 × 2048 (a
        // flat grey, whose scans take a few bytes each and a pass over every block to decode).
        write(folder / "jpeg_5000_scans.jpg", *small_scans) &&
        write(folder / "jpeg_5000_scans_8192x2048.jpg", *large_scans);
    return written ? 0 : 1;
}
