#include "editor/src/textures/image_texture.h"

#include <utility>

#include "image/texture_path.h"

namespace brinmote_editor {
namespace {

// Forgets the file followed so far, keeping the decoder and the wake. A decode still running is
// left to end on its own.
void drop_file(ImageTexture& state, brinmote::ParticleRenderer& renderer) {
    if (state.registered) {
        renderer.forget_texture(state.name);
    }
    TextureDecoder decode = std::move(state.decode);
    document_state::Wake wake = std::move(state.wake);
    state = ImageTexture{};
    state.decode = std::move(decode);
    state.wake = std::move(wake);
}

void start_load(ImageTexture& state) {
    state.loading = TextureLoad::start(state.decode, state.path, state.wake);
    state.load_again = false;
}

TextureUpdate take_result(ImageTexture& state, brinmote::ParticleRenderer& renderer,
                          WGPUDevice device, WGPUQueue queue, DecodeResult result,
                          std::chrono::steady_clock::time_point now) {
    if (result) {
        register_decoded(renderer, device, queue, state.name, *result);
        state.registered = true;
        state.error.reset();
        state.broken.reset();
        return TextureUpdate::ready;
    }
    if (!state.registered) {
        state.error = std::move(result.error());
        return TextureUpdate::failed;
    }
    // Most likely a rewrite under way: the last good image stays for now.
    if (state.broken) {
        state.broken->error = std::move(result.error());
    } else {
        state.broken = BrokenFile{now, std::move(result.error())};
    }
    return TextureUpdate::unchanged;
}

}  // namespace

std::optional<image_files::ImageError> load_image_texture(brinmote::ParticleRenderer& renderer,
                                                          WGPUDevice device, WGPUQueue queue,
                                                          std::string_view name,
                                                          const std::filesystem::path& path) {
    auto texture = decode_texture_file(path);
    if (!texture) {
        return std::move(texture.error());
    }
    register_decoded(renderer, device, queue, name, *texture);
    return std::nullopt;
}

TextureUpdate follow_texture(ImageTexture& state, brinmote::ParticleRenderer& renderer,
                             WGPUDevice device, WGPUQueue queue, std::string_view texture,
                             const std::optional<std::filesystem::path>& effect_file,
                             std::chrono::steady_clock::time_point now) {
    if (image_files::is_builtin_texture(texture)) {
        const bool had_file = !state.name.empty();
        drop_file(state, renderer);
        return had_file ? TextureUpdate::ready : TextureUpdate::unchanged;
    }
    std::filesystem::path path = image_files::texture_file_path(texture, effect_file);
    if (texture != state.name || path != state.path) {
        drop_file(state, renderer);
        state.name = std::string(texture);
        state.path = std::move(path);
        // Started before the read, so that a write that lands during it is seen.
        state.watcher = document_state::Watcher::create(
            state.path, document_state::Removal::noticed, state.wake);
        start_load(state);
        return TextureUpdate::unchanged;
    }
    if (state.watcher && state.watcher->take_change()) {
        if (state.loading) {
            state.load_again = true;  // what is being decoded may be out of date already
        } else {
            start_load(state);
        }
    }
    TextureUpdate update = TextureUpdate::unchanged;
    if (state.loading && state.loading->done()) {
        DecodeResult result = *state.loading->take();
        state.loading.reset();
        update = take_result(state, renderer, device, queue, std::move(result), now);
        if (state.load_again) {
            start_load(state);
        }
    }
    // Broken for longer than a rewrite takes: the file is not coming back soon. While a load
    // runs, its result decides.
    if (state.broken && !state.loading && now - state.broken->since >= k_broken_file_grace) {
        renderer.forget_texture(state.name);
        state.registered = false;
        state.error = std::move(state.broken->error);
        state.broken.reset();
        update = TextureUpdate::failed;
    }
    return update;
}

void wait_for_load(const ImageTexture& state) {
    if (state.loading) {
        state.loading->wait();
    }
}

}  // namespace brinmote_editor
