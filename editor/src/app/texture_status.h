#pragma once

#include <string>
#include <string_view>

#include "image/image_error.h"

namespace brinmote_editor {

// The localised message about texture `name` that cannot be used: "texture not found:
// smoke.png", with the detail in parentheses after the name when there is one.
std::string texture_problem_text(const image_files::ImageError& error, std::string_view name);

}  // namespace brinmote_editor
