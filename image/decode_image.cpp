#include "image/decode_image.h"

#include "image/format_checks.h"
#include "image/png_decoder.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "image/stb_image_static.h"

namespace image_files {
namespace {

// Hands the bytes to stb_image and notes when it asks for more than there are: its decoders fill
// missing data with zeros and would otherwise show a cut-off file as an image.
struct Source {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
    bool overrun = false;
    // Past it, reads give nothing and `late` is set: the decoder runs out of data and ends.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    bool late = false;

    static int read(void* user, char* data, int size) {
        auto& self = *static_cast<Source*>(user);
        if (self.late || std::chrono::steady_clock::now() > self.deadline) {
            self.late = true;
            return 0;
        }
        const std::size_t left = self.bytes.size() - self.offset;
        const std::size_t count = std::min(left, static_cast<std::size_t>(std::max(size, 0)));
        if (count == 0 && size > 0) {
            self.overrun = true;
        }
        std::memcpy(data, self.bytes.data() + self.offset, count);
        self.offset += count;
        return static_cast<int>(count);
    }

    static void skip(void* user, int n) {
        auto& self = *static_cast<Source*>(user);
        if (n < 0) {
            // stb_image only skips back within what it read; never before the start.
            const std::size_t back = static_cast<std::size_t>(-static_cast<long long>(n));
            self.offset -= std::min(back, self.offset);
            return;
        }
        const std::size_t left = self.bytes.size() - self.offset;
        if (static_cast<std::size_t>(n) > left) {
            self.overrun = true;
        }
        self.offset += std::min(left, static_cast<std::size_t>(n));
    }

    // Past the deadline the data has ended too: the decoder waits for the end in some loops.
    static int eof(void* user) {
        const auto& self = *static_cast<const Source*>(user);
        return self.late || self.offset >= self.bytes.size() ? 1 : 0;
    }
};

constexpr stbi_io_callbacks k_callbacks{&Source::read, &Source::skip, &Source::eof};

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() &&
           std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

// PNG and JPEG announce themselves; a TGA has no signature and is known only by stb_image
// accepting its header.
bool has_signature(std::span<const std::uint8_t> bytes) {
    constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    constexpr std::uint8_t jpeg[] = {0xff, 0xd8, 0xff};
    return starts_with(bytes, png) || starts_with(bytes, jpeg);
}

std::optional<ImageError> size_refused(std::uint64_t width, std::uint64_t height) {
    if (width > max_image_side || height > max_image_side ||
        width * height * 4 > max_decoded_bytes) {
        return ImageError{ImageProblem::too_large,
                          std::to_string(width) + " × " + std::to_string(height) + " pixels"};
    }
    return std::nullopt;
}

// A PNG's size straight from its header: stb_image refuses sides past 2^24 itself but then
// reports no more than an unknown image type. JPEG and TGA sides have 16 bits.
std::optional<ImageError> png_size_refused(std::span<const std::uint8_t> bytes) {
    constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!starts_with(bytes, png) || bytes.size() < 24) {
        return std::nullopt;
    }
    const auto big_endian = [&](std::size_t at) {
        return std::uint64_t{bytes[at]} << 24 | std::uint64_t{bytes[at + 1]} << 16 |
               std::uint64_t{bytes[at + 2]} << 8 | std::uint64_t{bytes[at + 3]};
    };
    return size_refused(big_endian(16), big_endian(20));
}

ImageError refused(std::span<const std::uint8_t> bytes, bool overrun) {
    if (overrun) {
        return {ImageProblem::truncated, ""};
    }
    if (!has_signature(bytes)) {
        return {ImageProblem::not_an_image, ""};
    }
    const char* reason = stbi_failure_reason();
    return {ImageProblem::damaged, reason != nullptr ? reason : ""};
}

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// Where stb_image stops reading a PNG's header: past the first data chunk's length and type
// (for a palette image it looks for a transparency chunk up to there), or the whole file.
std::size_t png_header_end(std::span<const std::uint8_t> bytes) {
    const auto big_endian = [&](std::size_t at) {
        return std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 |
               std::size_t{bytes[at + 2]} << 8 | std::size_t{bytes[at + 3]};
    };
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        const std::size_t length = big_endian(at);
        if (length > 0 && std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0) {
            return at + 8;
        }
        if (length > bytes.size() - at - 8) {
            break;
        }
        at += 12 + length;
    }
    return bytes.size();
}

// A PNG: its header checked by stb_image as every format's is, its pixels decoded by our own
// decoder, which holds no more than the image and a few rows while it inflates.
std::variant<RgbaImage, ImageError> decode_png_file(
    std::span<const std::uint8_t> bytes, std::chrono::steady_clock::time_point deadline) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return ImageError{ImageProblem::too_large, "file over 2 GiB"};
    }
    // The header first: the size is checked before a single pixel is allocated. stb_image's own
    // limit on sides is the same, but its products of width, height and channels could overflow.
    if (auto too_large = png_size_refused(bytes)) {
        return *std::move(too_large);
    }
    // A chunk the file cannot hold.
    if (auto truncated = check_png_length(bytes)) {
        return *std::move(truncated);
    }
    // Only the part stb_image reads for the header is handed to it, without empty data chunks.
    const auto header_part = bytes.first(png_header_end(bytes));
    const std::optional<std::vector<std::uint8_t>> cleaned = png_without_empty_data(header_part);
    Source header{cleaned ? std::span<const std::uint8_t>(*cleaned) : header_part};
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_callbacks(&k_callbacks, &header, &width, &height, &channels) == 0) {
        return refused(bytes, header.overrun);
    }
    if (auto too_large =
            size_refused(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
        return *std::move(too_large);
    }
    return decode_png(bytes, deadline);
}

}  // namespace

std::variant<RgbaImage, ImageError> decode_rgba(std::span<const std::uint8_t> file,
                                                std::chrono::steady_clock::time_point deadline) {
    constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (starts_with(file, png)) {
        return decode_png_file(file, deadline);
    }
    // JPEG or TGA: stb_image decodes them.
    const std::span<const std::uint8_t> bytes = file;
    if (bytes.empty()) {
        return ImageError{ImageProblem::not_an_image, "empty file"};
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return ImageError{ImageProblem::too_large, "file over 2 GiB"};
    }

    // Tables this decoder would overrun its buffers on, even while it reads only the header.
    if (auto damaged = check_jpeg_tables(bytes)) {
        return *std::move(damaged);
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    Source header{bytes};
    if (stbi_info_from_callbacks(&k_callbacks, &header, &width, &height, &channels) == 0) {
        // The TGA probe reads a full header; a JPEG cut inside its header is truncated.
        return refused(bytes, header.overrun && has_signature(bytes));
    }
    if (width <= 0 || height <= 0) {
        return ImageError{ImageProblem::damaged, "no pixels"};
    }
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    if (auto too_large = size_refused(w, h)) {
        return *std::move(too_large);
    }
    // Scans that would keep the decoder busy for minutes.
    if (auto busy = check_jpeg_work(bytes)) {
        return *std::move(busy);
    }
    // Damage this decoder would fill in with what memory held, or spend seconds on.
    if (!has_signature(bytes)) {
        if (auto truncated = check_tga_length(bytes)) {
            return *std::move(truncated);
        }
    }

    Source source{.bytes = bytes, .deadline = deadline};
    int got_width = 0;
    int got_height = 0;
    std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_callbacks(
        &k_callbacks, &source, &got_width, &got_height, &channels, STBI_rgb_alpha));
    if (source.late) {
        return ImageError{
            ImageProblem::too_large,
            "decoding took longer than " + std::to_string(max_decode_time.count()) + " s"};
    }
    if (pixels == nullptr || source.overrun) {
        return refused(bytes, source.overrun);
    }
    if (got_width != width || got_height != height) {
        return ImageError{ImageProblem::damaged, "size differs from its header"};
    }
    RgbaImage image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    const std::size_t size = static_cast<std::size_t>(w * h * 4);
    image.pixels.assign(pixels.get(), pixels.get() + size);
    return image;
}

}  // namespace image_files
