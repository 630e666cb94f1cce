// Fuzzes PNG image data past the checksums that stop a byte-level fuzzer: the input chooses a
// header (size, colour type, depth, interlacing) and raw scanlines of any length around what the
// header declares, which are deflated, cut into data chunks and given valid checksums. Data
// longer than declared must be refused for its size, whatever else it holds; the run's memory
// limits catch a decoder that makes room for it first. Data within its size must give the pixels
// stb_image gives, or be refused for the reason stb_image gives.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "image/decode_image.h"
#include "image/png_data_size.h"
#include "tests/image_bombs.h"
#include "tests/png_oracle.h"

namespace {

using image_bombs::Bytes;
using image_bombs::put32;
using image_bombs::put_chunk;

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    // Colour type and depth pairs the format allows.
    constexpr std::uint8_t k_layouts[][2] = {{0, 1}, {0, 2},  {0, 4},  {0, 8}, {0, 16},
                                             {2, 8}, {2, 16}, {3, 1},  {3, 2}, {3, 4},
                                             {3, 8}, {4, 8},  {4, 16}, {6, 8}, {6, 16}};
    const std::uint32_t width = 1 + in.byte() % 64;
    const std::uint32_t height = 1 + in.byte() % 64;
    const auto& layout = k_layouts[in.byte() % std::size(k_layouts)];
    const bool interlaced = (in.byte() & 1) != 0;
    const std::uint64_t declared =
        *image_files::png_data_size(width, height, layout[1], layout[0], interlaced);
    // The raw length: short of the declared size, exact, or past it by up to 16 MiB.
    const std::uint8_t how = in.byte();
    const std::uint64_t change = std::uint64_t{in.byte()} << (in.byte() % 17);
    std::uint64_t raw_length = declared;
    if (how % 3 == 0) {
        raw_length -= std::min(raw_length, change);
    } else if (how % 3 == 2) {
        raw_length += std::max<std::uint64_t>(change, 1);
    }
    const int level = in.byte() % 10;
    const std::size_t chunk_choice = 1 + std::size_t{in.byte()} * 64;
    // The scanlines repeat the rest of the input; filter bytes come from it too.
    Bytes raw(raw_length);
    const std::size_t pattern = size - std::min(in.at, size);
    for (std::uint64_t i = 0; i < raw_length; ++i) {
        raw[i] = pattern == 0 ? 0 : data[in.at + i % pattern];
    }
    uLongf deflated_size = compressBound(static_cast<uLong>(raw.size()));
    Bytes deflated(deflated_size);
    compress2(deflated.data(), &deflated_size, raw.data(), static_cast<uLong>(raw.size()), level);
    deflated.resize(deflated_size);
    // At most 4,096 data chunks: millions of one-byte chunks take the target itself seconds to
    // write.
    const std::size_t chunk = std::max(chunk_choice, deflated.size() / 4096 + 1);

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(),
                  {layout[1], layout[0], 0, 0, static_cast<std::uint8_t>(interlaced)});
    put_chunk(png, "IHDR", header);
    if (layout[0] == 3) {
        put_chunk(png, "PLTE", Bytes(3 * 256, 0x80));
    }
    for (std::size_t at = 0; at < deflated.size(); at += chunk) {
        const std::size_t end = std::min(deflated.size(), at + chunk);
        put_chunk(png, "IDAT",
                  Bytes(deflated.begin() + static_cast<std::ptrdiff_t>(at),
                        deflated.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    put_chunk(png, "IEND", {});

    const auto decoded = image_files::decode_rgba(png);
    const auto* error = std::get_if<image_files::ImageError>(&decoded);
    if (raw_length > declared &&
        (error == nullptr || error->detail.find("image data larger") == std::string::npos)) {
        std::fprintf(stderr, "data of %llu bytes for %llu declared was not refused for its size\n",
                     static_cast<unsigned long long>(raw_length),
                     static_cast<unsigned long long>(declared));
        std::abort();
    }
    if (raw_length == declared && error != nullptr &&
        error->detail.find("image data") != std::string::npos) {
        std::fprintf(stderr, "data of exactly the declared %llu bytes was refused: %s\n",
                     static_cast<unsigned long long>(declared), error->detail.c_str());
        std::abort();
    }
    // Within its size, the data gives stb_image's pixels, or is refused for stb_image's reason.
    if (raw_length <= declared) {
        const png_oracle::Outcome expected = png_oracle::stb_decode(png);
        const auto* image = std::get_if<image_files::RgbaImage>(&decoded);
        if (expected.refusal && (error == nullptr || error->detail != *expected.refusal)) {
            std::fprintf(stderr, "stb_image refused the data (%s), we %s\n",
                         expected.refusal->c_str(),
                         error == nullptr ? "decoded it" : error->detail.c_str());
            std::abort();
        }
        if (!expected.refusal && (image == nullptr || image->pixels != expected.pixels)) {
            std::fprintf(stderr, "stb_image decoded the data, we %s\n",
                         image == nullptr ? error->detail.c_str() : "gave other pixels");
            std::abort();
        }
    }
    return 0;
}
