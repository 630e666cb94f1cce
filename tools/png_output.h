#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace mote_tool {

// The render target holds sRGB-encoded colour premultiplied by alpha (blending onto a transparent
// background multiplies it in). PNG wants straight alpha: divide in linear light, encode again.
// Opaque pixels come out unchanged, fully transparent ones as (0, 0, 0, 0).
void unpremultiply_srgb(std::span<std::uint8_t> rgba);

// Tiles equally sized RGBA frames left to right, then top to bottom, into a `columns` x `rows`
// image; cells without a frame stay transparent.
std::vector<std::uint8_t> tile_frames(std::span<const std::vector<std::uint8_t>> frames,
                                      std::uint32_t width, std::uint32_t height,
                                      std::uint32_t columns, std::uint32_t rows);

struct PngWriteError {
    std::string path;
    std::string reason;
};

// Whether a PNG could be written at `path`: creates and removes its temporary file, so a
// missing folder or a read-only one is reported before any rendering.
std::expected<void, PngWriteError> check_writable(const std::string& path);

// Writes a set of PNG files all or nothing. Each image goes to "<path>.new" when it is staged;
// `commit` renames them all over their paths. Whatever is not committed (a failure, an early
// return) is removed again when the writer goes away.
class PngWriter {
  public:
    PngWriter() = default;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    ~PngWriter();

    // `rgba`: width * height pixels, rows top to bottom.
    std::expected<void, PngWriteError> stage(const std::string& path,
                                             std::span<const std::uint8_t> rgba,
                                             std::uint32_t width, std::uint32_t height);
    std::expected<void, PngWriteError> commit();

  private:
    std::vector<std::string> targets_;
    std::vector<std::string> staged_;  // temporary files not yet renamed
};

}  // namespace mote_tool
