/*
 * Decodes an image file into a list of mip levels, hands such levels to the renderer, and runs a
 * decode in the background. The decoding thread and the owning load share one mutex-guarded slot:
 * the thread fills it once, and the owner polls it, blocks on it or empties it.
 */
#include "editor/src/textures/texture_load.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "image/load_image.h"
#include "image/mip_chain.h"

namespace brinmote_editor {

DecodeResult decode_texture_file(const std::filesystem::path& path) {
    auto image = image_files::load_image_file(path);
    if (!image) {
        return std::unexpected(std::move(image.error()));
    }
    DecodedTexture texture;
    std::vector<image_files::RgbaImage> smaller = image_files::mip_chain(*image);
    texture.levels.reserve(smaller.size() + 1);
    texture.levels.push_back(std::move(*image));
    for (image_files::RgbaImage& level : smaller) {
        texture.levels.push_back(std::move(level));
    }
    return texture;
}

void register_decoded(brinmote::ParticleRenderer& renderer, WGPUDevice device, WGPUQueue queue,
                      std::string_view name, const DecodedTexture& texture) {
    std::vector<brinmote::TextureLevel> levels;
    levels.reserve(texture.levels.size());
    for (const image_files::RgbaImage& level : texture.levels) {
        levels.push_back({level.pixels, level.width, level.height});
    }
    renderer.register_texture(device, queue, name, levels);
}

// Held by shared pointer from both sides, so it outlives whichever of the thread and the load goes
// first.
struct TextureLoad::Slot {
    mutable std::mutex mutex;
    mutable std::condition_variable finished;
    std::optional<DecodeResult> result;
    bool done = false;

    void deliver(DecodeResult decoded) {
        {
            const std::lock_guard lock(mutex);
            result = std::move(decoded);
            done = true;
        }
        // Notified after the lock is released, so a woken waiter need not block on the mutex
        // again.
        finished.notify_all();
    }
};

TextureLoad TextureLoad::start(TextureDecoder decoder, std::filesystem::path path,
                               std::function<void()> wake) {
    auto slot = std::make_shared<Slot>();
    auto decode = [slot, decoder = std::move(decoder), path = std::move(path),
                   wake = std::move(wake)] {
        // Delivery comes before the wake, so whoever is woken already finds the result.
        slot->deliver(decoder(path));
        if (wake) {
            wake();
        }
    };
    try {
        // Detached: the thread holds the slot and its own copies of the decoder, the path and
        // the wake.
        std::thread(decode).detach();
    } catch (const std::system_error&) {
        // The thread was given a copy, so this closure is still whole; here the wake runs on the
        // caller's thread, before the load is returned.
        decode();
    }
    return TextureLoad(std::move(slot));
}

bool TextureLoad::done() const {
    const std::lock_guard lock(slot_->mutex);
    return slot_->done;
}

void TextureLoad::wait() const {
    std::unique_lock lock(slot_->mutex);
    slot_->finished.wait(lock, [this] { return slot_->done; });
}

std::optional<DecodeResult> TextureLoad::take() {
    const std::lock_guard lock(slot_->mutex);
    // The exchange leaves the slot empty, whereas a plain move would leave a moved-from result;
    // `done` stays true.
    return std::exchange(slot_->result, std::nullopt);
}

}  // namespace brinmote_editor
