#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/staging_signals.h"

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

// Writes a set of PNG files all or nothing. The images are staged in one temporary folder,
// ".<name>.render-XXXXXX" beside the output (<name> the output's file name, "%d" and all), and
// moved into place by `commit`: where a symbolic link at a target leads, and only over regular
// files. The folder and whatever is still in it go when the writer does, or when the process
// is interrupted or asked to end (SIGINT, SIGTERM, SIGHUP); a process killed outright leaves it
// behind, and the next writer for the same output removes it at once: a running writer holds a
// lock on its folder, and a folder nobody holds belongs to no running render.
class PngWriter {
  public:
    // Removes stale folders of `output`, then makes this writer's. The error names `output`:
    // a missing or read-only folder is reported before any rendering.
    static std::expected<PngWriter, PngWriteError> create(const std::string& output);

    PngWriter(PngWriter&& other) noexcept;
    PngWriter& operator=(PngWriter&&) = delete;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    ~PngWriter();

    // `rgba`: width * height pixels, rows top to bottom.
    std::expected<void, PngWriteError> stage(const std::string& path,
                                             std::span<const std::uint8_t> rgba,
                                             std::uint32_t width, std::uint32_t height);
    // Moves every staged image over its path (see `check_output`). A target that cannot be
    // written is found before the first one moves.
    std::expected<void, PngWriteError> commit();

  private:
    PngWriter(std::string folder, int folder_fd);

    std::string folder_;  // empty once moved from
    int folder_fd_ = -1;  // open, and locked, while the folder is ours
    std::unique_ptr<StagingSignalGuard> signals_;
    std::vector<std::string> targets_;
    std::vector<std::string> staged_;  // files in the folder not yet moved
};

// Why `target` cannot take a rendered image, if it cannot: what stands there (or where a
// symbolic link there leads, which is where the image goes) is a folder, a device, a FIFO or a
// socket, or the link cannot be followed. Checked before rendering and again by `commit`.
std::optional<PngWriteError> check_output(const std::string& target);

// Whether `name` is a staging folder's name for an output whose file name is `output_name`.
bool is_staging_name(std::string_view name, std::string_view output_name);

}  // namespace mote_tool
