/*
 * Checks that particle effects survive the trip between their text form and memory, for a single
 * emitter and for files made of several layers. Hand-written tables pin what the reader makes of
 * odd input and which lines the writer produces. Seeded random effects are then written, read back
 * and compared with a model of the expected losses. Comparisons of whole emitters mostly go
 * through a bitwise float check, because plain equality would reject NaN and confuse the two
 * zeros. The last tests of each group cover the file format layer, which adds the UTF-8 check and
 * the refusal of layered files where one emitter is wanted.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "document_state/errors.h"
#include "header_parsing/unicode_space.h"
#include "src/effect/layered_effect.h"
#include "src/effect/particle_effect.h"
#include "src/effect_documents/particle_file_format.h"

namespace brinmote_test {
namespace {

using brinmote::BlendMode;
using brinmote::Color;
using brinmote::Curve;
using brinmote::CurveKey;
using brinmote::EmitterShape;
using brinmote::Gradient;
using brinmote::GradientStop;
using brinmote::LayeredEffect;
using brinmote::ParticleEffect;
using brinmote::to_text;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The exact text of a default effect, byte for byte. Optional lines such as sheet, rate_distance
// and burst are absent because the writer leaves them out at their defaults. Several tests below
// compare against it, so a changed default or line order must be changed here too.
const std::string default_text =
    "texture \n"
    "blend alpha\n"
    "max_particles 256\n"
    "loop true\n"
    "duration 1\n"
    "\n"
    "# emit\n"
    "rate 0\n"
    "shape point\n"
    "\n"
    "# life\n"
    "lifetime 1 1\n"
    "speed 0 0\n"
    "gravity 0 0 0\n"
    "drag 0\n"
    "\n"
    "# size\n"
    "curve 0:0.2\n"
    "\n"
    "# color\n"
    "gradient 0:#ffffffff\n"
    "\n"
    "# spin\n"
    "rate 0 0\n";

// Calls `visit` with every float of the effect, in a fixed order.
template <typename Visit>
void visit_floats(ParticleEffect& e, Visit visit) {
    // The list holds pointers so that the visitor can overwrite the fields as well as read them. A
    // float field missing here is still compared by the plain equality in same_effect, but then a
    // NaN in it makes equal effects differ and -0 passes for +0.
    for (float* f : {&e.duration, &e.rate, &e.rate_distance, &e.lifetime_min, &e.lifetime_max,
                     &e.speed_min, &e.speed_max, &e.spin_min, &e.spin_max, &e.gravity.x,
                     &e.gravity.y, &e.gravity.z, &e.drag}) {
        visit(*f);
    }
    std::visit(
        [&](auto& shape) {
            using S = std::decay_t<decltype(shape)>;
            // One branch for each set of parameters. The final branch takes the shapes that have
            // just a radius (sphere, hemisphere, disc and ring), so a new shape without a member
            // called radius needs its own branch to compile.
            if constexpr (std::is_same_v<S, EmitterShape::Cone>) {
                visit(shape.radius);
                visit(shape.angle);
            } else if constexpr (std::is_same_v<S, EmitterShape::Box>) {
                visit(shape.size.x);
                visit(shape.size.y);
                visit(shape.size.z);
            } else if constexpr (std::is_same_v<S, EmitterShape::Rect>) {
                // A rect lies in the x and z directions, so its size has no y to visit.
                visit(shape.size.x);
                visit(shape.size.z);
            } else if constexpr (std::is_same_v<S, EmitterShape::Line>) {
                visit(shape.length);
            } else if constexpr (!std::is_same_v<S, EmitterShape::Point>) {
                visit(shape.radius);
            }
        },
        e.shape.value);
    for (CurveKey& key : e.size.keys) {
        visit(key.x);
        visit(key.y);
    }
    // Each stop contributes its position and then its four channels, five floats in all.
    for (GradientStop& stop : e.color.stops) {
        visit(stop.t);
        for (float& channel : stop.color) {
            visit(channel);
        }
    }
}

// Equality that tells -0 from +0 and counts every NaN equal to every other NaN.
::testing::AssertionResult same_effect(ParticleEffect a, ParticleEffect b) {
    // Works on copies because collecting the bits also sets each visited float to zero. With the
    // floats out of the way, the plain comparison below judges only the rest: texture, counts,
    // blend mode, kind of shape and list lengths.
    std::vector<std::uint32_t> bits_a, bits_b;
    const auto collect = [](std::vector<std::uint32_t>& out) {
        return [&out](float& f) {
            // Every NaN is mapped to one bit pattern, so sign and payload do not matter. All other
            // values keep their own bits, which is what separates -0 from +0.
            out.push_back(std::isnan(f) ? 0x7fc00000u : std::bit_cast<std::uint32_t>(f));
            f = 0.0f;
        };
    };
    visit_floats(a, collect(bits_a));
    visit_floats(b, collect(bits_b));
    // Both halves are needed. A sphere and a disc of equal radius give the same bits and differ
    // only in the plain comparison, while the values of the floats are seen only in the bits.
    if (bits_a == bits_b && a == b) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "effects differ:\n"
                                         << to_text(a) << "---\n"
                                         << to_text(b);
}

TEST(ParticleFormat, DefaultEffectWritesTheCanonicalExample) {
    EXPECT_EQ(to_text(ParticleEffect{}), default_text);
    EXPECT_TRUE(same_effect(ParticleEffect::parse(default_text), ParticleEffect{}));
}

// Builds an expected effect as the default plus the fields that the callback sets, so a table row
// names only what its text should change.
ParticleEffect with(const std::function<void(ParticleEffect&)>& change) {
    ParticleEffect effect;
    change(effect);
    return effect;
}

TEST(ParticleFormat, ReaderEdgeCases) {
    struct Case {
        const char* name;
        std::string text;
        ParticleEffect expected;
    };
    // An expected value of {} means that the text leaves a default effect, either because the line
    // is ignored or because its value falls back. An invalid value does not keep an earlier valid
    // one: "max_particles 1000" followed by "max_particles -1" ends at 256, not 1000. In "sheet x
    // +5 9" the bad first token gives 1 column, "+5" gives 5 rows and the 9 is dropped.
    const Case cases[] = {
        {"rate followed by words is invalid", "# emit\nrate 3 per second\n", {}},
        {"lifetime keeps the first two values", "# life\nlifetime 1 2 3\n",
         with([](auto& e) { e.lifetime_max = 2; })},
        {"single lifetime value is a fixed range", "# life\nlifetime 2\n",
         with([](auto& e) { e.lifetime_min = e.lifetime_max = 2; })},
        {"invalid maximum equals the minimum", "# life\nspeed 3 fast\n",
         with([](auto& e) { e.speed_min = e.speed_max = 3; })},
        {"invalid minimum is zero", "# life\nspeed fast 3\n",
         with([](auto& e) { e.speed_max = 3; })},
        {"tab alone does not separate", "# emit\nrate 3\nrate\t5\n",
         with([](auto& e) { e.rate = 3; })},
        {"space then tab separates", "# emit\nrate \t5\n", with([](auto& e) { e.rate = 5; })},
        {"no-break space does not separate", "# emit\nrate\u00a05\n", {}},
        {"value trimmed of any white space", "# emit\nrate 5\u3000\n",
         with([](auto& e) { e.rate = 5; })},
        {"loop True is false", "loop True\n", with([](auto& e) { e.looping = false; })},
        {"loop 1 is false", "loop 1\n", with([](auto& e) { e.looping = false; })},
        {"blend Additive is alpha", "blend additive\nblend Additive\n", {}},
        {"blend additive", "blend additive\n",
         with([](auto& e) { e.blend = BlendMode::Additive; })},
        {"sheet 0 4", "sheet 0 4\n", with([](auto& e) { e.sheet_rows = 4; })},
        {"sheet 3", "sheet 3\n", with([](auto& e) { e.sheet_columns = 3; })},
        {"sheet invalid tokens", "sheet x +5 9\n", with([](auto& e) { e.sheet_rows = 5; })},
        {"max_particles -1", "max_particles 1000\nmax_particles -1\n", {}},
        {"max_particles 64 bits", "max_particles 18446744073709551615\n",
         with([](auto& e) { e.max_particles = 18446744073709551615ull; })},
        {"burst beyond 32 bits", "# emit\nburst 4294967296\n", {}},
        {"burst", "# emit\nburst +12\n", with([](auto& e) { e.burst = 12; })},
        {"duration invalid", "duration 5\nduration 2s\n", {}},
        {"later line wins", "duration 5\nduration 7\n", with([](auto& e) { e.duration = 7; })},
        {"cone alone", "# emit\nshape cone\n", with([](auto& e) {
             // Choosing a cone without parameters gives radius 0 and angle 25.
             e.shape = {EmitterShape::Cone{0, 25}};
         })},
        {"cone parameters", "# emit\nshape cone\nradius 2\nangle 10\n", with([](auto& e) {
             e.shape = {EmitterShape::Cone{2, 10}};
         })},
        {"radius before shape is lost", "# emit\nradius 2\nshape sphere\n",
         with([](auto& e) { e.shape = {EmitterShape::Sphere{0}}; })},
        {"shape resets parameters", "# emit\nshape cone\nangle 5\nshape cone\n", with([](auto& e) {
             // A shape line starts afresh even when it repeats the current shape, so the angle of
             // 5 is lost and 25 returns. Parameters therefore have to follow their shape line.
             e.shape = {EmitterShape::Cone{0, 25}};
         })},
        {"radius for every round shape", "# emit\nshape ring\nradius 4\n",
         with([](auto& e) { e.shape = {EmitterShape::Ring{4}}; })},
        {"radius ignored by a point", "# emit\nradius 4\n", {}},
        {"angle ignored by a sphere", "# emit\nshape sphere\nangle 4\nradius x\n",
         with([](auto& e) { e.shape = {EmitterShape::Sphere{0}}; })},
        {"length makes a line", "# emit\nshape sphere\nradius 1\nlength 3\n",
         with([](auto& e) { e.shape = {EmitterShape::Line{3}}; })},
        {"box_size with a bad token", "# emit\nbox_size 1 x\n", with([](auto& e) {
             // box_size selects the box by itself. The bad second token and the missing third one
             // both read as 0.
             e.shape = {EmitterShape::Box{{1, 0, 0}}};
         })},
        {"rect_size ignores a third token", "# emit\nshape cone\nrect_size 1 2 3\n",
         with([](auto& e) {
             // rect_size replaces the cone that was chosen before it, and the two values land in x
             // and z.
             e.shape = {EmitterShape::Rect{{1, 2}}};
         })},
        {"unknown shape is a point", "# emit\nshape cone\nshape Cone\n", {}},
        {"sub-header keys stay in emit", "# emit\n## details\nrate 5\n",
         with([](auto& e) { e.rate = 5; })},
        {"too deep header is ignored", "# emit\n### details\nrate 5\n",
         with([](auto& e) { e.rate = 5; })},
        {"section names are case-sensitive", "# Emit\nrate 5\n", {}},
        {"empty section name", "#\nrate 5\n", {}},
        {"hashes without space", "#emit\nrate 5\n", with([](auto& e) { e.rate = 5; })},
        {"too deep at the top keeps the top level", "## emit\nrate 5\ntexture fire\n",
         with([](auto& e) { e.texture = "fire"; })},
        {"top-level key after a header", "# emit\ntexture fire\nloop false\n", {}},
        {"section reopened", "# life\n# emit\nrate 2\n# life\ndrag 3\n", with([](auto& e) {
             // Opening the life section a second time resets nothing, and the rate read in between
             // stays.
             e.rate = 2;
             e.drag = 3;
         })},
        {"spin rate", "# spin\nrate -1 2\n", with([](auto& e) {
             // The same key means different things by section: under spin, rate is a range with a
             // minimum and a maximum, while under emit it is a single number.
             e.spin_min = -1;
             e.spin_max = 2;
         })},
        {"gravity missing tokens", "# life\ngravity 0 -9.8\n", with([](auto& e) {
             e.gravity = {0, -9.8f, 0};
         })},
        {"texture keeps inner spaces", "texture \t fire ball.png \n",
         with([](auto& e) { e.texture = "fire ball.png"; })},
        {"texture alone is empty", "texture\n", {}},
        {"CRLF line breaks", "loop false\r\nduration 2\r\n\r\n# emit\r\nrate 4\r\n",
         with([](auto& e) {
             // The carriage return must not become part of a value or of a section name. If it
             // did, "false" and "emit" would not be recognised.
             e.looping = false;
             e.duration = 2;
             e.rate = 4;
         })},
        {"last line without a break", "# emit\nrate 4", with([](auto& e) { e.rate = 4; })},
        {"curve skips junk", "# size\ncurve 1:0.5 junk 0:1 2: :3\n", with([](auto& e) {
             // "junk" has no colon, and "2:" and ":3" each lack one half, so three entries are
             // skipped. The two that remain are sorted by position, which puts 0:1 before 1:0.5.
             e.size = Curve{{{0, 1}, {1, 0.5f}}};
         })},
        {"curve of junk only", "# size\ncurve junk\n", with([](auto& e) {
             // A curve line with a value but no readable key gives the constant 1, not the default
             // curve of 0.2. A bare "curve " is different: it is ignored and leaves the default in
             // place.
             e.size = Curve{{{0, 1}}};
         })},
        {"curve splits at the first colon", "# size\ncurve 0:1:2 0.5:inf\n", with([](auto& e) {
             // "0:1:2" is cut into "0" and "1:2", and the second part is no number, so the key is
             // skipped. Infinity is accepted as a value.
             e.size = Curve{{{0.5f, inf}}};
         })},
        {"gradient six digits", "# color\ngradient 0:ff0000\n", with([](auto& e) {
             // Six digits carry no alpha, which then becomes 1. The leading hash is optional.
             e.color = Gradient{{{0, {1, 0, 0, 1}}}};
         })},
        {"gradient eight digits with hash", "# color\ngradient 0.5:#00FF0080\n", with([](auto& e) {
             // The last pair is the alpha: hex 80 is 128, which gives 128 / 255. Upper-case digits
             // are accepted.
             e.color = Gradient{{{0.5f, {0, 1, 0, 128 / 255.0f}}}};
         })},
        {"gradient skips bad stops",
         "# color\ngradient 1:#fff 0:#00000g 0:#0000000 x:000000 1:##000000 0.5:000000\n",
         with([](auto& e) {
             // Only the last stop is readable. The others fail in turn on three digits, a non-hex
             // digit, seven digits, a position that is no number and a doubled hash.
             e.color = Gradient{{{0.5f, {0, 0, 0, 1}}}};
         })},
        {"gradient of junk only", "# color\ngradient 0:#red\n", {}},
        {"gradient sorts stably", "# color\ngradient 1:000000 0:ff0000 1:00ff00\n",
         with([](auto& e) {
             // Black and green share position 1 and keep the order in which they were written. An
             // unstable sort could swap them and change the gradient.
             e.color = Gradient{{{0, {1, 0, 0, 1}}, {1, {0, 0, 0, 1}}, {1, {0, 1, 0, 1}}}};
         })},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(same_effect(ParticleEffect::parse(c.text), c.expected)) << c.name;
    }
}

// Every NaN is written "NaN", so a NaN of either sign must sort where "NaN" reads back: last,
// in the order written. Otherwise formatting a file twice would move its keys.
TEST(ParticleFormat, NaNKeysOfEitherSignSortLastAndStayThere) {
    // The negative NaN is written first among the NaN entries in both lists, and in the gradient
    // it even comes before position 1. This catches a sort that puts NaN in front or orders NaN by
    // its sign.
    const ParticleEffect effect = ParticleEffect::parse(
        "# size\ncurve 0:1 -nan:2 nan:3 inf:4\n# color\n"
        "gradient -nan:#ff0000ff 1:#00ff00ff nan:#0000ffff\n");
    EXPECT_EQ(to_text(effect.size), "0:1 inf:4 NaN:2 NaN:3");
    EXPECT_EQ(to_text(effect.color), "1:#00ff00ff NaN:#ff0000ff NaN:#0000ffff");
    const std::string text = to_text(effect);
    // Reading the sorted text and writing it again must move nothing.
    EXPECT_EQ(to_text(ParticleEffect::parse(text)), text);
}

TEST(ParticleFormat, WriterLines) {
    struct Case {
        const char* name;
        ParticleEffect effect;
        const char* expected_line;  // a run of whole lines that the text must contain
    };
    // Most expected runs start with a line break and end with one, so they match whole lines and
    // also pin their neighbours. "\nrate 0\nburst 30\nshape point\n" fails if burst moves to
    // another place in the section.
    const Case cases[] = {
        {"texture as is", with([](auto& e) { e.texture = "smoke.png"; }), "texture smoke.png\n"},
        {"sheet", with([](auto& e) { e.sheet_columns = 4; }), "\nsheet 4 1\nblend"},
        {"sheet with zero columns", with([](auto& e) { e.sheet_columns = 0; }), "\nsheet 0 1\n"},
        {"additive", with([](auto& e) { e.blend = BlendMode::Additive; }), "\nblend additive\n"},
        {"loop false", with([](auto& e) { e.looping = false; }), "\nloop false\n"},
        {"max particles", with([](auto& e) { e.max_particles = 1ull << 40; }),
         "\nmax_particles 1099511627776\n"},
        {"rate distance", with([](auto& e) { e.rate_distance = 2.5f; }),
         "\nrate 0\nrate_distance 2.5\nshape point\n"},
        {"burst", with([](auto& e) { e.burst = 30; }), "\nrate 0\nburst 30\nshape point\n"},
        {"sphere", with([](auto& e) { e.shape = {EmitterShape::Sphere{1.5f}}; }),
         "\nshape sphere\nradius 1.5\n\n# life\n"},
        {"hemisphere", with([](auto& e) { e.shape = {EmitterShape::Hemisphere{2}}; }),
         "\nshape hemisphere\nradius 2\n\n"},
        {"cone", with([](auto& e) {
             e.shape = {EmitterShape::Cone{0.5f, 30}};
         }),
         "\nshape cone\nradius 0.5\nangle 30\n\n"},
        {"box", with([](auto& e) {
             // Large numbers are written in full: 3e10 becomes 30000000000, without an exponent.
             e.shape = {EmitterShape::Box{{1, 2, 3e10f}}};
         }),
         "\nshape box\nbox_size 1 2 30000000000\n\n"},
        {"disc", with([](auto& e) { e.shape = {EmitterShape::Disc{-0.0f}}; }),
         "\nshape disc\nradius -0\n\n"},
        {"ring", with([](auto& e) { e.shape = {EmitterShape::Ring{inf}}; }),
         "\nshape ring\nradius inf\n\n"},
        {"line", with([](auto& e) { e.shape = {EmitterShape::Line{1e-7f}}; }),
         "\nshape line\nlength 0.0000001\n\n"},
        {"rect", with([](auto& e) {
             e.shape = {EmitterShape::Rect{{4, -inf}}};
         }),
         "\nshape rect\nrect_size 4 -inf\n\n"},
        {"life", with([](auto& e) {
             // Only one end of each range is set, so the other shows its default: lifetime 0.5 to
             // 1 and speed 0 to NaN. NaN is written with this exact spelling, without a sign.
             e.lifetime_min = 0.5f;
             e.speed_max = nan;
             e.gravity = {0, -9.81f, 0};
             e.drag = 0.1f;
         }),
         "\nlifetime 0.5 1\nspeed 0 NaN\ngravity 0 -9.81 0\ndrag 0.1\n"},
        {"curve keys in list order", with([](auto& e) {
             // The curve is built directly from a list and so is not sorted. The writer keeps the
             // order it is given; sorting happens when the text is read.
             e.size = Curve{{{1, 2}, {0, 0.25f}}};
         }),
         "\ncurve 1:2 0:0.25\n"},
        {"empty curve", with([](auto& e) { e.size = Curve{}; }), "\ncurve \n"},
        {"empty gradient", with([](auto& e) { e.color = Gradient{}; }), "\ngradient \n"},
        {"gradient channels", with([](auto& e) {
             // Channels are clamped to 0 to 1, scaled by 255 and rounded. 0.5 gives 127.5 and so
             // 80 in hex, 1.5 gives ff, and both -1 and NaN give 00. In the second stop the first
             // two channels sit at about 2.5 and 0.5 and round up to 03 and 01, while 0.998 gives
             // 254.49 and so fe.
             e.color = Gradient{{{0, {0.5f, 1.5f, -1.0f, nan}},
                                 {0.25f, {0.00980392192f, 0.00196078443f, 0.998f, 0.9999f}}}};
         }),
         "\ngradient 0:#80ff0000 0.25:#0301feff\n"},
        {"spin ends the text", with([](auto& e) { e.spin_max = 6.25f; }), "\nrate 0 6.25\n"},
    };
    for (const Case& c : cases) {
        const std::string text = to_text(c.effect);
        EXPECT_NE(text.find(c.expected_line), std::string::npos) << c.name << "\n" << text;
    }
    // Negative or NaN rates per distance are left out and read back as 0.
    for (float rate_distance : {0.0f, -1.0f, nan, -inf}) {
        // Comparing the whole text proves that no line is written at all, which a search for a
        // substring could not show.
        ParticleEffect effect;
        effect.rate_distance = rate_distance;
        EXPECT_EQ(to_text(effect), default_text);
    }
}

// Pins by hand the losses that after_round_trip models for the random tests, plus the trimming of
// the texture, which the generator avoids by trimming its own names.
TEST(ParticleFormat, LossesOnTheWayBack) {
    ParticleEffect effect;
    effect.sheet_columns = 0;
    effect.color = Gradient{{{0, {0.5f, 2.0f, -1.0f, 1.0f}}}};
    effect.texture = " padded ";
    effect.size = Curve{};
    const ParticleEffect back = ParticleEffect::parse(to_text(effect));
    EXPECT_EQ(back.sheet_columns, 1u);
    // 0.5 comes back as 128 / 255, the nearest step above it, while 2 and -1 come back clamped to
    // 1 and 0.
    EXPECT_EQ(back.color.stops[0].color, (Color{128 / 255.0f, 1, 0, 1}));
    EXPECT_EQ(back.texture, "padded");
    // The empty curve is written as "curve " without a value, so the reader ignores the line and
    // the default curve stays.
    EXPECT_EQ(back.size, ParticleEffect{}.size);

    ParticleEffect no_gradient;
    no_gradient.color = Gradient{};
    EXPECT_EQ(ParticleEffect::parse(to_text(no_gradient)).color, ParticleEffect{}.color);
}

// Random effects, each float drawn from the awkward values as well as ordinary ones.
struct EffectGenerator {
    // The one source of randomness. Each draw advances it, so adding, removing or reordering a
    // draw changes every later effect made from the same seed.
    std::mt19937_64 random;

    float number() {
        static constexpr float specials[] = {0.0f,
                                             -0.0f,
                                             1.0f,
                                             -1.0f,
                                             0.1f,
                                             0.2f,
                                             0.5f,
                                             1e-7f,
                                             3e10f,
                                             25.0f,
                                             inf,
                                             -inf,
                                             nan,
                                             -nan,
                                             std::numeric_limits<float>::max(),
                                             std::numeric_limits<float>::denorm_min(),
                                             -std::numeric_limits<float>::min()};
        // Four equally likely sources: the awkward values above, raw 32-bit patterns that include
        // denormals and NaNs with odd payloads, hundredths from -10.00 to 10.00, and ordinary
        // values from a uniform range.
        switch (random() % 4) {
            case 0:
                return specials[random() % std::size(specials)];
            case 1:
                return std::bit_cast<float>(static_cast<std::uint32_t>(random()));
            case 2:
                // The remainder is converted to int before 1000 is subtracted. In unsigned
                // arithmetic the subtraction would wrap to a huge number instead of going
                // negative: a remainder of 0 has to give -10.00.
                return static_cast<float>(static_cast<int>(random() % 2001) - 1000) / 100.0f;
            default:
                return std::uniform_real_distribution<float>(-10.0f, 10.0f)(random);
        }
    }

    std::uint32_t count32() {
        // Zero is included because a sheet count of 0 reads back as 1, and the last value is the
        // largest that 32 bits hold.
        static constexpr std::uint32_t specials[] = {0, 1, 2, 4, 4294967295u};
        return random() % 2 ? specials[random() % std::size(specials)]
                            : static_cast<std::uint32_t>(random());
    }

    std::string texture() {
        // Blanks, a no-break space, hashes, colons and multi-byte characters probe whether the
        // reader takes anything inside a texture name for syntax. No part contains a line break,
        // which would end the line early.
        static const char* parts[] = {"fire",   ".png", " ",  "\t",  "x", "é", "#",
                                      "\u00a0", ":",    "火", "a b", "/", "\\"};
        std::string text;
        for (std::size_t n = random() % 5; n > 0; --n) {
            text += parts[random() % std::size(parts)];
        }
        // Parts such as a space or a tab may land at either end. Trimming here keeps that known
        // loss out of after_round_trip, which leaves the texture alone.
        return std::string(header_parsing::trim(text));  // the reader trims it
    }

    EmitterShape shape() {
        // One case per shape, nine in all. A new shape needs a case and a larger modulus, or the
        // random tests will not reach it.
        switch (random() % 9) {
            case 0:
                return {EmitterShape::Point{}};
            case 1:
                return {EmitterShape::Sphere{number()}};
            case 2:
                return {EmitterShape::Hemisphere{number()}};
            case 3:
                return {EmitterShape::Cone{number(), number()}};
            case 4:
                return {EmitterShape::Box{{number(), number(), number()}}};
            case 5:
                return {EmitterShape::Disc{number()}};
            case 6:
                return {EmitterShape::Ring{number()}};
            case 7:
                return {EmitterShape::Line{number()}};
            default:
                // The braces matter here and in the cases above: a braced list evaluates its calls
                // from left to right, so the draws keep one order, unlike the arguments of a
                // function call.
                return {EmitterShape::Rect{{number(), number()}}};
        }
    }

    ParticleEffect effect() {
        ParticleEffect e;
        e.texture = texture();
        e.sheet_columns = count32();
        e.sheet_rows = count32();
        e.blend = random() % 2 ? BlendMode::Additive : BlendMode::Alpha;
        // Half the effects use the full 64 bits and half a number below 1000, so both very long
        // and ordinary counts are written.
        e.max_particles = random() % 2 ? random() : random() % 1000;
        e.looping = random() % 2;
        e.duration = number();
        e.rate = number();
        e.rate_distance = number();
        e.burst = count32();
        e.shape = shape();
        e.lifetime_min = number();
        e.lifetime_max = number();
        e.speed_min = number();
        e.speed_max = number();
        e.spin_min = number();
        e.spin_max = number();
        e.gravity = {number(), number(), number()};
        e.drag = number();
        // From 0 to 4 keys, so the empty list turns up regularly.
        std::vector<CurveKey> keys(random() % 5);
        for (CurveKey& key : keys) {
            key = {number(), number()};  // any position, a NaN of either sign too
        }
        // The reader sorts keys and after_round_trip does not, so the list has to be in reading
        // order already, which is why it goes through from_keys. When there are no keys, half the
        // effects get a curve whose list is certainly empty.
        e.size = keys.empty() && random() % 2 ? Curve{} : Curve::from_keys(std::move(keys));
        std::vector<GradientStop> stops(random() % 5);
        for (GradientStop& stop : stops) {
            stop = {number(), {number(), number(), number(), number()}};
        }
        e.color =
            stops.empty() && random() % 2 ? Gradient{} : Gradient::from_stops(std::move(stops));
        return e;
    }
};

// What reading the written text gives back: the documented losses applied to `e`.
ParticleEffect after_round_trip(ParticleEffect e) {
    // A count of 0 is written as it is but reads back as 1.
    e.sheet_columns = std::max(e.sheet_columns, 1u);
    e.sheet_rows = std::max(e.sheet_rows, 1u);
    // Written as a negated comparison so that NaN is caught together with zero and negative
    // values; a test for <= 0 would let NaN through.
    if (!(e.rate_distance > 0.0f)) {
        e.rate_distance = 0.0f;
    }
    if (e.size.keys.empty()) {
        e.size = ParticleEffect{}.size;  // "curve " has no value and is ignored
    }
    if (e.color.stops.empty()) {
        e.color = ParticleEffect{}.color;
    }
    for (GradientStop& stop : e.color.stops) {
        for (float& channel : stop.color) {
            // NaN is handled first because clamp would pass it on, and converting NaN to int is
            // undefined.
            const float clamped = std::isnan(channel) ? 0.0f : std::clamp(channel, 0.0f, 1.0f);
            // Repeats the trip through two hex digits: 0.5 becomes 127.5, rounds to 128 and
            // returns as about 0.502.
            channel = static_cast<float>(static_cast<int>(std::round(clamped * 255.0f))) / 255.0f;
        }
    }
    return e;
}

TEST(ParticleFormat, RandomEffectsSurviveWritingAndReading) {
    // The fixed seed makes a failing effect number reproducible with the same standard library.
    EffectGenerator generator{std::mt19937_64(2024)};
    for (int i = 0; i < 3000; ++i) {
        const ParticleEffect effect = generator.effect();
        const std::string text = to_text(effect);
        const ParticleEffect back = ParticleEffect::parse(text);
        ASSERT_TRUE(same_effect(back, after_round_trip(effect))) << "effect " << i;
        // Zero sheet counts and empty lists come back as other values; everything else is
        // written the same way the second time.
        const bool lossless_text = effect.sheet_columns != 0 && effect.sheet_rows != 0 &&
                                   !effect.size.keys.empty() && !effect.color.stops.empty();
        // Rounded colours do not break this: 0.5 is written as 80, read as 128 / 255 and written
        // as 80 again. A negative rate per distance is left out both times.
        if (lossless_text) {
            ASSERT_EQ(to_text(back), text) << "effect " << i;
        }
        // Holds for the lossy effects too: after one reading the text has settled, and another
        // pass changes nothing.
        ASSERT_EQ(to_text(ParticleEffect::parse(to_text(back))), to_text(back)) << "effect " << i;
    }
}

TEST(ParticleFormat, FileFormatLoadsUtf8AndStoresTheWriterText) {
    using Format = document_state::FileFormat<ParticleEffect>;
    static_assert(document_state::HasFileFormat<ParticleEffect>);
    const auto loaded = Format::load("# emit\nrate 12\n", "ignored/path.particle");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->rate, 12.0f);
    // Each entry breaks UTF-8 in its own way: a byte that never occurs, an overlong form, a
    // surrogate, a code point above U+10FFFF and a sequence cut short. The first also has a
    // readable rate of 12, so getting the default effect shows that the whole input is dropped and
    // not just the bad line.
    for (std::string_view bytes :
         {std::string_view("# emit\nrate 12\n\xff"),
          std::string_view("texture \xc0\xaf\n"),      // overlong "/"
          std::string_view("texture \xed\xa0\x80\n"),  // surrogate
          std::string_view("texture \xf4\x90\x80\x80\n"), std::string_view("texture \xe2\x82\n")}) {
        const auto invalid = Format::load(bytes, {});
        ASSERT_TRUE(invalid.has_value());
        EXPECT_EQ(*invalid, ParticleEffect{});
    }
    // Counterpart to the bad inputs: well-formed sequences of four and three bytes must arrive
    // unchanged.
    const auto valid = Format::load("texture \xf0\x9f\x94\xa5 \xe2\x82\xac\n", {});
    EXPECT_EQ(valid->texture, "\xf0\x9f\x94\xa5 \xe2\x82\xac");
    EXPECT_EQ(Format::store(ParticleEffect{}), default_text);
}

// Files without layer headers are one unnamed layer that writes back as the same bytes.
TEST(LayeredFormat, FilesWithoutLayersReadAndWriteAsBefore) {
    EffectGenerator generator{std::mt19937_64(77)};
    for (int i = 0; i < 400; ++i) {
        const std::string text = to_text(generator.effect());
        const LayeredEffect layered = LayeredEffect::parse(text);
        ASSERT_EQ(layered.layers.size(), 1u);
        const brinmote::EffectLayer& layer = layered.layers[0];
        EXPECT_EQ(layer.name, "");
        EXPECT_EQ(layer.offset, (simple_vectors::Vector{}));
        EXPECT_EQ(layer.delay, 0.0f);
        EXPECT_TRUE(layer.enabled);
        EXPECT_EQ(layer.seed, 0u);
        ASSERT_TRUE(same_effect(layer.emitter, ParticleEffect::parse(text))) << "effect " << i;
        // Compared with the rewritten text and not with the original, because the generated effect
        // may hold a sheet count of 0 or an empty list, which the first reading replaces.
        ASSERT_EQ(to_text(layered), to_text(ParticleEffect::parse(text))) << "effect " << i;
    }
    EXPECT_EQ(to_text(LayeredEffect::parse("")), default_text);
    EXPECT_EQ(to_text(LayeredEffect{}), default_text);
    // Keys that only layers take are unknown keys in a file without layers.
    const LayeredEffect plain = LayeredEffect::parse("delay 2\nseed 5\noffset 1 2 3\n");
    EXPECT_TRUE(brinmote::is_lone_layer(plain));
}

// Layer lines at their defaults are left out: the second layer has no offset, delay or seed line,
// while the first spells out seed 7 because it differs from the seed of its name. The string is
// built from default_text at start-up, and globals in one source file are initialised in order, so
// it has to stay below that definition.
const std::string layered_text =
    "# layer flames\n"
    "offset 0 0.5 0\n"
    "delay 0.25\n"
    "seed 7\n"
    "texture flame.png\n"
    "sheet 4 4\n"
    "blend additive\n"
    "max_particles 100\n"
    "loop true\n"
    "duration 1\n"
    "\n"
    "# emit\n"
    "rate 30\n"
    "shape cone\n"
    "radius 0.2\n"
    "angle 10\n"
    "\n"
    "# life\n"
    "lifetime 1 1\n"
    "speed 0 0\n"
    "gravity 0 0 0\n"
    "drag 0\n"
    "\n"
    "# size\n"
    "curve 0:0.2\n"
    "\n"
    "# color\n"
    "gradient 0:#ffffffff\n"
    "\n"
    "# spin\n"
    "rate 0 0\n"
    "\n"
    "# layer smoke and ash\n"
    "enabled false\n" +
    default_text;

TEST(LayeredFormat, LayersReadAndWriteInOrder) {
    const LayeredEffect effect = LayeredEffect::parse(layered_text);
    ASSERT_EQ(effect.layers.size(), 2u);
    const brinmote::EffectLayer& flames = effect.layers[0];
    EXPECT_EQ(flames.name, "flames");
    EXPECT_EQ(flames.offset, (simple_vectors::Vector{0.0f, 0.5f, 0.0f}));
    EXPECT_EQ(flames.delay, 0.25f);
    EXPECT_TRUE(flames.enabled);
    EXPECT_EQ(flames.seed, 7u);
    EXPECT_EQ(flames.emitter.texture, "flame.png");
    EXPECT_EQ(flames.emitter.sheet_columns, 4u);
    EXPECT_EQ(flames.emitter.blend, BlendMode::Additive);
    EXPECT_EQ(flames.emitter.rate, 30.0f);
    EXPECT_EQ(flames.emitter.shape, (EmitterShape{EmitterShape::Cone{0.2f, 10.0f}}));
    const brinmote::EffectLayer& smoke = effect.layers[1];
    EXPECT_EQ(smoke.name, "smoke and ash");
    EXPECT_FALSE(smoke.enabled);
    // No seed line was given, so the seed is derived from the name.
    EXPECT_EQ(smoke.seed, brinmote::layer_name_seed("smoke and ash"));
    EXPECT_EQ(smoke.emitter, ParticleEffect{});
    EXPECT_EQ(to_text(effect), layered_text);
    // The single-layer reader takes the first layer.
    EXPECT_EQ(ParticleEffect::parse(layered_text), flames.emitter);
}

TEST(LayeredFormat, SeedsFollowTheNameUnlessGiven) {
    // An unnamed layer thus has seed 0, which agrees with what a file without layer headers reads
    // as.
    EXPECT_EQ(brinmote::layer_name_seed(""), 0u);
    EXPECT_NE(brinmote::layer_name_seed("smoke"), brinmote::layer_name_seed("sparks"));
    // A fresh layered effect already holds one layer, so index 0 can be used at once.
    LayeredEffect effect;
    effect.layers[0].name = "smoke";
    effect.layers[0].seed = brinmote::layer_name_seed("smoke");
    EXPECT_EQ(to_text(effect).find("seed"), std::string::npos);
    // A renamed layer keeps its seed, so its particles stay as they were: the seed is written.
    effect.layers[0].name = "haze";
    EXPECT_NE(to_text(effect).find("seed " + std::to_string(brinmote::layer_name_seed("smoke"))),
              std::string::npos);
    EXPECT_EQ(LayeredEffect::parse(to_text(effect)), effect);
    // A named layer on the spawn's own seed, as a file joined from a file without layers.
    effect.layers[0].seed = 0;
    // Zero is not treated as "no seed": it differs from the seed of "haze", so leaving the line
    // out would bring back the name's seed on reading.
    EXPECT_NE(to_text(effect).find("\nseed 0\n"), std::string::npos);
    EXPECT_EQ(LayeredEffect::parse(to_text(effect)), effect);
}

// Bad input: names, delays and the number of layers, each a table case with what is read.
TEST(LayeredFormat, BadLayersGetFixedValues) {
    // Empty names are numbered by position, giving "layer 1" and "layer 6". The second "a" becomes
    // "a 2", so the written "a 2" is now taken and becomes "a 2 2". The last "a" finds "a 2" in
    // use and moves on to "a 3". The space after the hash is optional and blanks around a name are
    // dropped.
    const LayeredEffect names =
        LayeredEffect::parse("# layer\n# layer a\n# layer a\n#layer   a 2  \n# layer a\n#layer\n");
    std::vector<std::string> got;
    for (const auto& layer : names.layers) {
        got.push_back(layer.name);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"layer 1", "a", "a 2", "a 2 2", "a 3", "layer 6"}));
    for (const auto& layer : names.layers) {
        // The seed follows the corrected name, not the written one. Otherwise the three layers
        // written as "a" would all share one seed.
        EXPECT_EQ(layer.seed, brinmote::layer_name_seed(layer.name)) << layer.name;
    }

    for (const auto& [value, read] : std::vector<std::pair<std::string, float>>{{"-1", 0.0f},
                                                                                {"-0", 0.0f},
                                                                                {"nan", 0.0f},
                                                                                {"inf", 0.0f},
                                                                                {"-inf", 0.0f},
                                                                                {"junk", 0.0f},
                                                                                {"1.5", 1.5f}}) {
        const LayeredEffect effect = LayeredEffect::parse("# layer x\ndelay " + value + "\n");
        // Compares bits because -0 equals +0 in a plain comparison, and "-0" has to be read as +0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(effect.layers[0].delay),
                  std::bit_cast<std::uint32_t>(read))
            << value;
    }

    std::string many;
    for (int i = 1; i <= 70; ++i) {
        many += "# layer n" + std::to_string(i) + "\n# emit\nrate " + std::to_string(i) + "\n";
    }
    const LayeredEffect capped = LayeredEffect::parse(many);
    ASSERT_EQ(capped.layers.size(), brinmote::max_layers);
    EXPECT_EQ(capped.layers.back().name, "n64");
    // Each layer's rate equals its number, so 64 here shows that the sections after the limit are
    // dropped. Had they been read into the last layer, the rate would be 70.
    EXPECT_EQ(capped.layers.back().emitter.rate, 64.0f);

    // Keys before the first layer header belong to no layer.
    const LayeredEffect early = LayeredEffect::parse("texture lost\n# emit\nrate 5\n# layer a\n");
    ASSERT_EQ(early.layers.size(), 1u);
    EXPECT_EQ(early.layers[0].emitter, ParticleEffect{});
    // A section named like a layer is not one.
    EXPECT_TRUE(brinmote::is_lone_layer(LayeredEffect::parse("# layers\nrate 1\n")));
    // Sections of a layer end at the next layer header: its top-level keys are read again.
    const LayeredEffect two =
        LayeredEffect::parse("# layer a\n# emit\nrate 3\n# layer b\ntexture t\n");
    EXPECT_EQ(two.layers[0].emitter.rate, 3.0f);
    EXPECT_EQ(two.layers[1].emitter.texture, "t");
    // The second layer starts from the defaults and inherits nothing from the first.
    EXPECT_EQ(two.layers[1].emitter.rate, 0.0f);
}

// Random layered effects: the text reads back as the normal form of the effect and formatting
// it again changes nothing.
TEST(LayeredFormat, RandomLayeredEffectsAreAFixedPoint) {
    EffectGenerator generator{std::mt19937_64(99)};
    // Chosen to collide: "a" appears twice, "a 2" is also the name a second "a" would receive, and
    // "layer 1" is the one an unnamed first layer gets. The others need repair in the text: one
    // has blanks around it and one a line break that would split the header.
    static constexpr std::string_view names[] = {"",    "a",           "a",       " b ",
                                                 "a 2", "fire\nwater", "layer 1", "smoke"};
    for (int i = 0; i < 500; ++i) {
        LayeredEffect effect;
        effect.layers.resize(1 + generator.random() % 5);
        for (brinmote::EffectLayer& layer : effect.layers) {
            layer.name = names[generator.random() % std::size(names)];
            layer.offset = {generator.number(), generator.number(), generator.number()};
            layer.delay = generator.number();
            layer.enabled = generator.random() % 3 != 0;
            // Half the seeds match the name as drawn and half are random, so files both with and
            // without seed lines come up.
            layer.seed = generator.random() % 2 == 0
                             ? brinmote::layer_name_seed(layer.name)
                             : static_cast<std::uint32_t>(generator.random());
            layer.emitter = generator.effect();
        }
        const std::string text = to_text(effect);
        const LayeredEffect back = LayeredEffect::parse(text);
        // The expected value is built in two steps: normalised settles the layers, and
        // after_round_trip below applies the emitter losses to each of them.
        const LayeredEffect expected = brinmote::normalised(effect);
        ASSERT_EQ(back.layers.size(), expected.layers.size()) << text;
        for (std::size_t k = 0; k < back.layers.size(); ++k) {
            const brinmote::EffectLayer& got = back.layers[k];
            const brinmote::EffectLayer& want = expected.layers[k];
            EXPECT_EQ(got.name, want.name);
            EXPECT_EQ(got.enabled, want.enabled);
            EXPECT_EQ(got.seed, want.seed);
            // A NaN equals nothing, so this passes only if both sides have replaced a NaN delay by
            // a number.
            EXPECT_TRUE(got.delay == want.delay);
            ASSERT_TRUE(same_effect(got.emitter, after_round_trip(want.emitter))) << "effect " << i;
        }
        // Starts from the effect that was read, not from the first text, since that text may still
        // hold values that change on reading.
        const std::string again = to_text(back);
        ASSERT_EQ(to_text(LayeredEffect::parse(again)), again) << "effect " << i;
    }
}

TEST(LayeredFormat, FileFormatOfLayeredEffects) {
    using Format = document_state::FileFormat<LayeredEffect>;
    static_assert(document_state::HasFileFormat<LayeredEffect>);
    EXPECT_EQ(Format::load(layered_text, {})->layers.size(), 2u);
    // One bad byte discards everything, including the layer header before it, and leaves the
    // default layered effect.
    EXPECT_EQ(*Format::load("# layer a\n\xff", {}), LayeredEffect{});
    EXPECT_EQ(Format::store(*Format::load(layered_text, {})), layered_text);
}

// The editor edits one emitter: a file of layers is refused with the reason rather than read as
// its first layer, which a save would make the whole file.
TEST(LayeredFormat, OneEmitterRefusesAFileOfLayers) {
    using Format = document_state::FileFormat<ParticleEffect>;
    // The second text has just one layer and is refused as well: the presence of a layer header
    // decides, not the number of layers.
    for (const std::string& text : {layered_text, std::string("# layer only\n# emit\nrate 3\n")}) {
        const auto loaded = Format::load(text, {});
        ASSERT_FALSE(loaded.has_value()) << text;
        const auto opened =
            document_state::OpenError<brinmote::EffectLoadError>::from_load(loaded.error());
        // The message has to name the command that splits such a file, so that the user learns
        // what to do next.
        EXPECT_NE(opened.text().find("mote split"), std::string::npos) << opened.text();
    }
    // "layers" is an unknown section and not a layer header, so the file still loads as one
    // emitter.
    EXPECT_TRUE(Format::load("# layers\n", {}).has_value());
    EXPECT_EQ(Format::load("# emit\nrate 3\n", {})->rate, 3.0f);
}

}  // namespace
}  // namespace brinmote_test
