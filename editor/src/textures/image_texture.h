#pragma once
// Textures from image files: an effect's `texture` that names no built-in texture is an image
// file, relative to the folder of the effect's file. The renderer knows it under that name once
// it is loaded; until then, and when it cannot be loaded, the name draws as "circle".

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "document_state/wake.h"
#include "document_state/watch.h"
#include "editor/src/textures/texture_load.h"
#include "image/image_error.h"
#include "src/render/particle_renderer.h"

namespace brinmote_editor {

// Reads the image file at `path` and registers it with its mip chain under `name`, on the
// calling thread. On failure nothing is registered or changed.
std::optional<image_files::ImageError> load_image_texture(brinmote::ParticleRenderer& renderer,
                                                          WGPUDevice device, WGPUQueue queue,
                                                          std::string_view name,
                                                          const std::filesystem::path& path);

// How long a file whose image is drawn may stay unusable (broken or gone) before the image goes:
// long enough for another program to rewrite or replace it, short enough that a file that stays
// broken is not drawn as if it were fine.
inline constexpr std::chrono::milliseconds k_broken_file_grace{1000};

// A file that stopped being usable while its last good image is drawn.
struct BrokenFile {
    std::chrono::steady_clock::time_point since;
    image_files::ImageError error;  // as of the last try
};

// The image file the previewed effect draws with, followed on disk.
struct ImageTexture {
    std::string name;            // the texture text it was loaded for; empty: none
    std::filesystem::path path;  // where that name led
    std::optional<document_state::Watcher> watcher;
    bool registered = false;  // an image of the file is in the renderer under `name`
    // Why the name draws as "circle": the file could not be used at its first load, or stayed
    // unusable for `k_broken_file_grace` after an image of it was drawn.
    std::optional<image_files::ImageError> error;
    std::optional<BrokenFile> broken;
    std::optional<TextureLoad> loading;  // the decode under way, if any
    bool load_again = false;             // the file changed while it was being decoded
    TextureDecoder decode = decode_texture_file;
    // Called from the watcher's and the decoder's threads when a change of the file or a
    // decoded image waits for the next `follow_texture` (see `document_state::Wake`).
    document_state::Wake wake;
};

enum class TextureUpdate {
    unchanged,
    ready,   // the name now draws as it says: its file was loaded, or it needs none
    failed,  // the file cannot be used and the name draws as "circle"; `error` says why
};

// Brings `state` and the renderer up to date with the effect's texture text at time `now`: a
// new name or a new folder of the effect loads the file (dropping the image of the name before),
// a change of the file on disk, its removal included, loads it again. Loads decode on a thread
// of their own and are taken up by a later call once done. A file that fails while its image is
// drawn keeps that image for `k_broken_file_grace`, then the image goes. Built-in names need no
// file.
TextureUpdate follow_texture(ImageTexture& state, brinmote::ParticleRenderer& renderer,
                             WGPUDevice device, WGPUQueue queue, std::string_view texture,
                             const std::optional<std::filesystem::path>& effect_file,
                             std::chrono::steady_clock::time_point now);

// Blocks until the load under way, if any, has finished, so that the next `follow_texture`
// takes it up. For tests.
void wait_for_load(const ImageTexture& state);

}  // namespace brinmote_editor
