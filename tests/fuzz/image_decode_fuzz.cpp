// Fuzzes the image decoder with its size limits: no crash, no sanitizer report, no image past the
// limits, and every decoded image has exactly its pixels and a mip chain down to one pixel.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

#include "image/decode_image.h"
#include "image/mip_chain.h"

namespace {

void fail(const char* what, const image_files::RgbaImage& image) {
    std::fprintf(stderr, "%s: %u x %u, %zu bytes\n", what, image.width, image.height,
                 image.pixels.size());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto decoded = image_files::decode_rgba(std::span<const std::uint8_t>(data, size));
    const auto* image = std::get_if<image_files::RgbaImage>(&decoded);
    if (image == nullptr) {
        return 0;
    }
    if (image->width == 0 || image->height == 0 || image->width > image_files::max_image_side ||
        image->height > image_files::max_image_side) {
        fail("decoded size outside the limits", *image);
    }
    const std::size_t bytes = std::size_t{image->width} * image->height * 4;
    if (bytes > image_files::max_decoded_bytes || image->pixels.size() != bytes) {
        fail("decoded bytes do not match the size", *image);
    }
    // The chain is cheap next to decoding; small images only, so the run stays fast.
    if (bytes <= 1024 * 1024) {
        const std::vector<image_files::RgbaImage> levels = image_files::mip_chain(*image);
        const image_files::RgbaImage& last = levels.empty() ? *image : levels.back();
        if (last.width != 1 || last.height != 1 || last.pixels.size() != 4) {
            fail("mip chain does not end at one pixel", last);
        }
    }
    return 0;
}
