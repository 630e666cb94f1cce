#pragma once
// An effect's `texture` text names a generated texture ("circle", "grid", or nothing) or an image
// file. File names are taken relative to the folder of the effect's file.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace image_files {

// The textures that exist without a file: "circle", "grid" and the empty name (which draws as
// "circle").
bool is_builtin_texture(std::string_view name);

// Where the image file `name` is: an absolute name as it is, a relative one inside the folder of
// `effect_file`, or relative to the working directory when the effect has no file yet.
std::filesystem::path texture_file_path(std::string_view name,
                                        const std::optional<std::filesystem::path>& effect_file);

// The longest list `image_files_in` gives.
inline constexpr std::size_t max_listed_images = 200;

// The names of the image files (.png, .jpg, .jpeg, .tga, in any letter case) directly in
// `folder`, sorted byte by byte, at most `max_listed_images` of them: the first ones in that
// order. Links to files count; folders do not. An unreadable folder gives none.
std::vector<std::string> image_files_in(const std::filesystem::path& folder);

}  // namespace image_files
