#pragma once

#include <array>
#include <string_view>

#include "src/effect/particle_effect.h"

namespace brinmote_editor {

// The shape names in tag order, as the shape combo box lists them.
inline constexpr std::array<std::string_view, 9> k_shape_names = {
    "point", "sphere", "hemisphere", "cone", "box", "disc", "ring", "line", "rect"};

// The localised label of a shape name ("shape_" and the name looked up with `t`); a name that is
// not one of the nine gives the label of "point".
std::string_view shape_label(std::string_view name);

// The shape the editor switches to when the user picks `name`, with the editor's starting
// parameters (not those the file reader gives). Any other text, "point" included, is a point.
brinmote::EmitterShape default_shape(std::string_view name);

}  // namespace brinmote_editor
