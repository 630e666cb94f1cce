/*
 * Turns the shape names of the editor's combo box into a label and into a starting shape. Both
 * functions fall back to the point for a name they do not know, so stray text still gives a label
 * and a shape that match.
 */
#include "editor/src/ui/shapes.h"

#include <algorithm>
#include <string>

#include "editor/src/locale/locale.h"

namespace brinmote_editor {

using brinmote::EmitterShape;

std::string_view shape_label(std::string_view name) {
    const bool known = std::ranges::find(k_shape_names, name) != k_shape_names.end();
    // The key is built from a checked name: "box" looks up "shape_box", while "blob" looks up
    // "shape_point".
    std::string key = "shape_";
    key += known ? name : std::string_view("point");
    return t(key);
}

EmitterShape default_shape(std::string_view name) {
    if (name == "sphere") {
        return {EmitterShape::Sphere{.radius = 0.5f}};
    }
    if (name == "hemisphere") {
        return {EmitterShape::Hemisphere{.radius = 0.5f}};
    }
    if (name == "cone") {
        return {EmitterShape::Cone{.radius = 0.2f, .angle = 25.0f}};
    }
    if (name == "box") {
        return {EmitterShape::Box{.size = {1.0f, 1.0f, 1.0f}}};
    }
    if (name == "disc") {
        return {EmitterShape::Disc{.radius = 1.0f}};
    }
    if (name == "ring") {
        return {EmitterShape::Ring{.radius = 1.0f}};
    }
    if (name == "line") {
        return {EmitterShape::Line{.length = 2.0f}};
    }
    if (name == "rect") {
        return {EmitterShape::Rect{.size = {.x = 2.0f, .z = 2.0f}}};
    }
    return {EmitterShape::Point{}};
}

}  // namespace brinmote_editor
