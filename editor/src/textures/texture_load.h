#pragma once
// Image files decoded off the GUI thread: a large or hostile image takes as long as it takes
// without holding up a frame, a save, closing or a signal.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "image/image_error.h"
#include "image/rgba_image.h"
#include "src/render/particle_renderer.h"

namespace brinmote_editor {

// An image file ready for the GPU: the full image first, then its mip chain down to 1 × 1.
struct DecodedTexture {
    std::vector<image_files::RgbaImage> levels;
};

using DecodeResult = std::expected<DecodedTexture, image_files::ImageError>;

// How a texture file is turned into levels; tests put a decoder of their own in its place.
using TextureDecoder = std::function<DecodeResult(const std::filesystem::path&)>;

// Reads and decodes the image file at `path` and builds its mip chain. No GPU work.
DecodeResult decode_texture_file(const std::filesystem::path& path);

// Registers decoded levels with the renderer under `name`, replacing any image of that name.
void register_decoded(brinmote::ParticleRenderer& renderer, WGPUDevice device, WGPUQueue queue,
                      std::string_view name, const DecodedTexture& texture);

// One decode running on a thread of its own. The thread shares only the result with its owner:
// dropping a load that still runs leaves the thread to finish alone and its result unread, so
// nothing ever waits for a decode but `wait`.
class TextureLoad {
  public:
    // Starts `decoder` on `path`; `wake` is called (from the decoding thread) once the result
    // is there, so that a frame loop resting until the next event takes it up. When no thread
    // can be started, decodes before returning.
    static TextureLoad start(TextureDecoder decoder, std::filesystem::path path,
                             std::function<void()> wake = {});

    bool done() const;

    // Blocks until the decode has finished. For tests, which need a known order of events.
    void wait() const;

    // The decode's result once done (taken: a second call gives none); none while it runs.
    std::optional<DecodeResult> take();

  private:
    struct Slot;
    explicit TextureLoad(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}

    std::shared_ptr<Slot> slot_;
};

}  // namespace brinmote_editor
