#include "editor/src/textures/image_texture.h"

#include <utility>
#include <vector>

#include "image/load_image.h"
#include "image/mip_chain.h"
#include "image/texture_path.h"

namespace brinmote_editor {
namespace {

TextureUpdate load(ImageTexture& state, brinmote::ParticleRenderer& renderer, WGPUDevice device,
                   WGPUQueue queue) {
    state.error = load_image_texture(renderer, device, queue, state.name, state.path);
    if (state.error) {
        return TextureUpdate::failed;
    }
    state.registered = true;
    return TextureUpdate::ready;
}

}  // namespace

std::optional<image_files::ImageError> load_image_texture(brinmote::ParticleRenderer& renderer,
                                                          WGPUDevice device, WGPUQueue queue,
                                                          std::string_view name,
                                                          const std::filesystem::path& path) {
    auto image = image_files::load_image_file(path);
    if (!image) {
        return std::move(image.error());
    }
    const std::vector<image_files::RgbaImage> smaller = image_files::mip_chain(*image);
    std::vector<brinmote::TextureLevel> levels;
    levels.reserve(smaller.size() + 1);
    levels.push_back({image->pixels, image->width, image->height});
    for (const image_files::RgbaImage& level : smaller) {
        levels.push_back({level.pixels, level.width, level.height});
    }
    renderer.register_texture(device, queue, name, levels);
    return std::nullopt;
}

TextureUpdate follow_texture(ImageTexture& state, brinmote::ParticleRenderer& renderer,
                             WGPUDevice device, WGPUQueue queue, std::string_view texture,
                             const std::optional<std::filesystem::path>& effect_file) {
    if (image_files::is_builtin_texture(texture)) {
        if (state.registered) {
            renderer.forget_texture(state.name);
        }
        const bool had_file = !state.name.empty();
        state = ImageTexture{};
        return had_file ? TextureUpdate::ready : TextureUpdate::unchanged;
    }
    std::filesystem::path path = image_files::texture_file_path(texture, effect_file);
    if (texture != state.name || path != state.path) {
        if (state.registered) {
            renderer.forget_texture(state.name);
        }
        state = ImageTexture{};
        state.name = std::string(texture);
        state.path = std::move(path);
        // Started before the read, so that a write that lands during it is seen.
        state.watcher = document_state::Watcher::create(state.path);
        return load(state, renderer, device, queue);
    }
    if (state.watcher && state.watcher->take_change()) {
        return load(state, renderer, device, queue);
    }
    return TextureUpdate::unchanged;
}

}  // namespace brinmote_editor
