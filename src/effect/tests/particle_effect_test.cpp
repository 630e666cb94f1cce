/*
 * Checks how shape names turn into emitter shapes and what a default effect holds. The name tests
 * go through parse_shape, comparing whole shapes and then tags and names in both directions. The
 * last test ties the defaults to the parser, so a changed default must be changed on both sides.
 */
#include "src/effect/particle_effect.h"

#include <gtest/gtest.h>

namespace brinmote_test {
namespace {

using brinmote::EmitterShape;
using brinmote::parse_shape;

TEST(ParticleEffect, ParseShapeGivesZeroedParameters) {
    struct Case {
        const char* name;
        EmitterShape expected;
    };
    // Names must match exactly: a capital, a leading space, an empty or an unknown name all give a
    // point. The cone is the exception to the zeros, as its second parameter starts at 25.
    const Case cases[] = {
        {"point", {EmitterShape::Point{}}},
        {"sphere", {EmitterShape::Sphere{0}}},
        {"hemisphere", {EmitterShape::Hemisphere{0}}},
        {"cone", {EmitterShape::Cone{0, 25}}},
        {"box", {EmitterShape::Box{}}},
        {"disc", {EmitterShape::Disc{0}}},
        {"ring", {EmitterShape::Ring{0}}},
        {"line", {EmitterShape::Line{0}}},
        {"rect", {EmitterShape::Rect{}}},
        {"Cone", {EmitterShape::Point{}}},
        {" cone", {EmitterShape::Point{}}},
        {"", {EmitterShape::Point{}}},
        {"cylinder", {EmitterShape::Point{}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_shape(c.name), c.expected) << c.name;
    }
}

TEST(ParticleEffect, TagsKeepTheirFixedOrder) {
    const char* names[] = {"point", "sphere", "hemisphere", "cone", "box",
                           "disc",  "ring",   "line",       "rect"};
    // The index in the list is the expected tag, so a new shape belongs at the end; inserting one
    // would shift the tags after it.
    for (std::size_t tag = 0; tag < std::size(names); ++tag) {
        const EmitterShape shape = parse_shape(names[tag]);
        EXPECT_EQ(shape.tag(), tag) << names[tag];
        EXPECT_EQ(brinmote::shape_name(shape), names[tag]);
    }
}

TEST(ParticleEffect, DefaultsAreTheEffectOfEmptyText) {
    const brinmote::ParticleEffect effect;
    EXPECT_EQ(effect.texture, "");
    EXPECT_EQ(effect.sheet_columns, 1u);
    EXPECT_EQ(effect.sheet_rows, 1u);
    EXPECT_EQ(effect.blend, brinmote::BlendMode::Alpha);
    EXPECT_EQ(effect.max_particles, 256u);
    EXPECT_TRUE(effect.looping);
    EXPECT_EQ(effect.duration, 1.0f);
    EXPECT_EQ(effect.lifetime_min, 1.0f);
    EXPECT_EQ(effect.lifetime_max, 1.0f);
    EXPECT_EQ(effect.shape, EmitterShape{});
    EXPECT_EQ(effect.size.keys, (std::vector<brinmote::CurveKey>{{0.0f, 0.2f}}));
    EXPECT_EQ(effect.color.stops,
              (std::vector<brinmote::GradientStop>{{0.0f, brinmote::opaque_white}}));
    EXPECT_EQ(brinmote::ParticleEffect::parse(""), effect);
    // Blank lines, a carriage return and stray whitespace must count as no text.
    EXPECT_EQ(brinmote::ParticleEffect::parse("\n\r\n  \t\n"), effect);
}

}  // namespace
}  // namespace brinmote_test
