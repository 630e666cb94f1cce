/*
 * Turns a text name into an emitter shape by comparing literals, and a shape back into its name by
 * a table lookup, so a new alternative needs both a branch and a table entry.
 */
#include "src/effect/particle_effect.h"

#include <array>

namespace brinmote {
namespace {

// Indexed by the shape's tag.
constexpr std::array<std::string_view, std::variant_size_v<EmitterShape::Value>> shape_names = {
    "point", "sphere", "hemisphere", "cone", "box", "disc", "ring", "line", "rect"};

}  // namespace

EmitterShape parse_shape(std::string_view name) {
    if (name == "sphere") {
        return {EmitterShape::Sphere{}};
    }
    if (name == "hemisphere") {
        return {EmitterShape::Hemisphere{}};
    }
    if (name == "cone") {
        return {EmitterShape::Cone{}};
    }
    if (name == "box") {
        return {EmitterShape::Box{}};
    }
    if (name == "disc") {
        return {EmitterShape::Disc{}};
    }
    if (name == "ring") {
        return {EmitterShape::Ring{}};
    }
    if (name == "line") {
        return {EmitterShape::Line{}};
    }
    if (name == "rect") {
        return {EmitterShape::Rect{}};
    }
    // "point" itself also lands here, so a caller cannot tell it from a misspelt name.
    return {EmitterShape::Point{}};
}

std::string_view shape_name(const EmitterShape& shape) {
    // The table must follow the order of the variant's alternatives: a Cone has tag 3 and picks
    // "cone". The view refers to a string literal, so it outlives `shape`.
    return shape_names[shape.tag()];
}

}  // namespace brinmote
