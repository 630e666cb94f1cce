#pragma once
// Textures from image files: an effect's `texture` that names no built-in texture is an image
// file, relative to the folder of the effect's file. The renderer knows it under that name once
// it is loaded; until then, and when it cannot be loaded, the name draws as "circle".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "document_state/watch.h"
#include "image/image_error.h"
#include "src/render/particle_renderer.h"

namespace brinmote_editor {

// Reads the image file at `path` and registers it with its mip chain under `name`. On failure
// nothing is registered or changed.
std::optional<image_files::ImageError> load_image_texture(brinmote::ParticleRenderer& renderer,
                                                          WGPUDevice device, WGPUQueue queue,
                                                          std::string_view name,
                                                          const std::filesystem::path& path);

// The image file the previewed effect draws with, followed on disk.
struct ImageTexture {
    std::string name;            // the texture text it was loaded for; empty: none
    std::filesystem::path path;  // where that name led
    std::optional<document_state::Watcher> watcher;
    bool registered = false;  // an image of the file is in the renderer under `name`
    // Why the file cannot be used, as of the last load. With an image registered, that image
    // stays: a file in the middle of being written keeps the last good one.
    std::optional<image_files::ImageError> error;
};

enum class TextureUpdate {
    unchanged,
    ready,   // the name now draws as it says: its file was loaded, or it needs none
    failed,  // the file could not be used; `error` says why
};

// Brings `state` and the renderer up to date with the effect's texture text: a new name or a
// new folder of the effect loads the file (dropping the image of the name before), a change of
// the file on disk reloads it. Built-in names need no file.
TextureUpdate follow_texture(ImageTexture& state, brinmote::ParticleRenderer& renderer,
                             WGPUDevice device, WGPUQueue queue, std::string_view texture,
                             const std::optional<std::filesystem::path>& effect_file);

}  // namespace brinmote_editor
