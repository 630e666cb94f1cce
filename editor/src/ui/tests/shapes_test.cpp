/*
 * Checks the table of emitter shapes: the label each name gets in English and German, and the
 * parameters a newly chosen shape starts with. Names are matched exactly, and an unknown, empty or
 * differently capitalised one falls back to the point. The last test ties the name list to the
 * tags of EmitterShape, so that both keep the same order.
 */
#include "editor/src/ui/shapes.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "editor/src/locale/locale.h"

namespace {

using brinmote::EmitterShape;
using brinmote_editor::default_shape;
using brinmote_editor::Language;
using brinmote_editor::shape_label;

TEST(ShapeLabel, LabelsEveryShapeNameInTheCurrentLanguage) {
    struct Case {
        std::string_view name, english, german;
    };
    const std::vector<Case> cases = {
        {"point", "Point", "Punkt"},
        {"sphere", "Sphere", "Kugel"},
        {"hemisphere", "Hemisphere", "Halbkugel"},
        {"cone", "Cone", "Kegel"},
        {"box", "Box", "Quader"},
        {"disc", "Disc", "Scheibe"},
        {"ring", "Ring", "Ring"},
        {"line", "Line", "Linie"},
        {"rect", "Rectangle", "Rechteck"},
        // Anything else is labelled as a point.
        {"Cone", "Point", "Punkt"},
        {"", "Point", "Punkt"},
        {"shape_cone", "Point", "Punkt"},
        {"rectangle", "Point", "Punkt"},
    };
    // The language is switched inside the loop, so a label must be looked up on each call and not
    // kept from an earlier one.
    for (const Case& c : cases) {
        brinmote_editor::set(Language::English);
        EXPECT_EQ(shape_label(c.name), c.english) << c.name;
        brinmote_editor::set(Language::German);
        EXPECT_EQ(shape_label(c.name), c.german) << c.name;
    }
    // The language is global, so it is put back for the tests that follow.
    brinmote_editor::set(Language::English);
}

TEST(DefaultShape, GivesTheEditorsStartingParameters) {
    struct Case {
        std::string_view name;
        EmitterShape want;
    };
    const std::vector<Case> cases = {
        {"point", {EmitterShape::Point{}}},
        {"sphere", {EmitterShape::Sphere{.radius = 0.5f}}},
        {"hemisphere", {EmitterShape::Hemisphere{.radius = 0.5f}}},
        {"cone", {EmitterShape::Cone{.radius = 0.2f, .angle = 25.0f}}},
        {"box", {EmitterShape::Box{.size = {1.0f, 1.0f, 1.0f}}}},
        {"disc", {EmitterShape::Disc{.radius = 1.0f}}},
        {"ring", {EmitterShape::Ring{.radius = 1.0f}}},
        {"line", {EmitterShape::Line{.length = 2.0f}}},
        {"rect", {EmitterShape::Rect{.size = {.x = 2.0f, .z = 2.0f}}}},
        {"Sphere", {EmitterShape::Point{}}},
        {"", {EmitterShape::Point{}}},
        {"triangle", {EmitterShape::Point{}}},
    };
    // Whole shapes are compared, so both the kind and its parameters have to match.
    for (const Case& c : cases) {
        EXPECT_EQ(default_shape(c.name), c.want) << c.name;
    }
}

TEST(DefaultShape, NamesRoundTripInTagOrder) {
    // An index into k_shape_names must equal the tag of the shape made from that name. Adding or
    // moving a shape in one place and not in the other fails here.
    for (std::size_t tag = 0; tag < brinmote_editor::k_shape_names.size(); ++tag) {
        const EmitterShape shape = default_shape(brinmote_editor::k_shape_names[tag]);
        EXPECT_EQ(shape.tag(), tag);
        EXPECT_EQ(brinmote::shape_name(shape), brinmote_editor::k_shape_names[tag]);
    }
}

}  // namespace
