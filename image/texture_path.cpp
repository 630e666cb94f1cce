/*
 * Tells generated textures from image files, turns a texture name into a path and lists the images
 * in a folder. The public functions share no state and do not call each other, and
 * texture_file_path does not look for built-in names. A caller therefore asks is_builtin_texture
 * first, or "circle" becomes a path like any other name.
 */
#include "image/texture_path.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

namespace image_files {
namespace {

bool has_image_extension(const std::filesystem::path& file) {
    // Just the last extension counts: "a.png.bak" gives ".bak" and is refused, and a file named
    // ".png" has no extension at all.
    std::string extension = file.extension().string();
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 4> k_extensions = {".png", ".jpg", ".jpeg", ".tga"};
    return std::ranges::find(k_extensions, extension) != k_extensions.end();
}

}  // namespace

bool is_builtin_texture(std::string_view name) {
    return name.empty() || name == "circle" || name == "grid";
}

std::filesystem::path texture_file_path(std::string_view name,
                                        const std::optional<std::filesystem::path>& effect_file) {
    const std::filesystem::path file{std::string(name)};
    if (file.is_absolute() || !effect_file) {
        return file;
    }
    // With the effect at "fx/rain.txt", "drop.png" becomes "fx/drop.png".
    return effect_file->parent_path() / file;
}

std::vector<std::string> image_files_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    // Passing `error` to the increment keeps a failure from throwing; the walk ends and the names
    // found so far are still returned.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::directory_entry& entry = *entries;
        // Kept apart from `error`, so an entry whose type cannot be read is skipped without ending
        // the walk.
        std::error_code type_error;
        // Follows links: a link to an image file is offered like the file.
        if (!has_image_extension(entry.path()) || !entry.is_regular_file(type_error)) {
            continue;
        }
        names.push_back(entry.path().filename().string());
    }
    // Sorting the whole folder keeps the first 200 the same whatever order the folder lists in.
    std::ranges::sort(names);
    // Without this test, resize would pad a shorter list with empty names.
    if (names.size() > max_listed_images) {
        names.resize(max_listed_images);
    }
    return names;
}

}  // namespace image_files
