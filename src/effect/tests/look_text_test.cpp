// The look keys in the .particle text: read, written, linted.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "src/effect/layered_effect.h"
#include "src/effect/particle_effect.h"
#include "src/effect/particle_lint.h"

namespace brinmote_test {
namespace {

using brinmote::Align;
using brinmote::Curve;
using brinmote::LintFinding;
using brinmote::LookModules;
using brinmote::ParticleEffect;
using brinmote::to_text;

// `text` with the first `added` taken out.
std::string default_text_without(const std::string& text, const std::string& added) {
    // Takes out the first match and leaves later ones. If there is none, the failure is recorded
    // and the text comes back unchanged; erasing at npos would throw and hide the message.
    std::string out = text;
    const std::size_t at = out.find(added);
    EXPECT_NE(at, std::string::npos) << added << " not in\n" << text;
    if (at != std::string::npos) {
        out.erase(at, added.size());
    }
    return out;
}

// Each case compares the whole look, so a key that also disturbed another field would fail as
// surely as one that was not read.
TEST(LookText, EachKeyReadsIntoItsField) {
    struct Case {
        std::string text;
        LookModules expected;
    };
    LookModules speed;
    // The text lists these keys with the later time first, so equality also requires that they end
    // up in order of time.
    speed.speed_curve = Curve::from_keys({{0.0f, 1.0f}, {1.0f, 0.25f}});
    LookModules spin;
    spin.spin_curve = Curve::from_keys({{0.5f, 2.0f}});
    LookModules scale;
    scale.scale_min = 0.5f;
    scale.scale_max = 2.0f;
    LookModules one_scale;
    // A single number after scale sets both ends of the range.
    one_scale.scale_min = one_scale.scale_max = 3.0f;
    LookModules tint;
    // Without alpha digits, #ff0000 means fully opaque; in #0000ff00 the last two digits give an
    // alpha of 0.
    tint.tint_min = {1.0f, 0.0f, 0.0f, 1.0f};
    tint.tint_max = {0.0f, 0.0f, 1.0f, 0.0f};
    LookModules render;
    render.align = Align::Stretch;
    render.stretch_factor = 0.125f;
    render.stretch_min = 2.0f;
    render.aspect = 0.25f;
    LookModules velocity;
    velocity.align = Align::Velocity;
    const Case cases[] = {
        {"# life\nspeed_curve 1:0.25 0:1\n", speed},
        {"# spin\nspin_curve 0.5:2\n", spin},
        {"# size\nscale 0.5 2\n", scale},
        {"# size\nscale 3\n", one_scale},
        {"# color\ntint_min #ff0000\ntint_max #0000ff00\n", tint},
        {"# render\nalign stretch\nstretch_factor 0.125\nstretch_min 2\naspect 0.25\n", render},
        {"# render\nalign velocity\n", velocity},
        {"# render\nalign billboard\n", LookModules{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParticleEffect::parse(c.text).look, c.expected) << c.text;
        // Reader and lint must agree: text that reads as intended has no findings.
        EXPECT_TRUE(brinmote::lint_particle(c.text).empty()) << c.text;
    }
}

// A finding is a line number and a message. Every case runs through the lint and the reader,
// because the value a message says it is using has to be the one the reader really falls back to.
TEST(LookText, LintNamesEachBadValueAndTheReaderFallsBack) {
    struct Case {
        std::string text;
        std::vector<LintFinding> findings;
        LookModules expected;
    };
    // A bad second scale falls back to the first number, 0.5, not to the default of 1.
    LookModules half;
    half.scale_min = half.scale_max = 0.5f;
    LookModules one_key;
    // When no key can be read, the fallback is the curve that from_keys makes of an empty list,
    // the 0:1 named in the message.
    one_key.speed_curve = Curve::from_keys({});
    const Case cases[] = {
        {"# render\nalign sideways\n", {{2, "unknown align 'sideways', using billboard"}}, {}},
        {"# render\naspect 0\n", {{2, "aspect '0' is not finite and more than 0, using 1"}}, {}},
        {"# render\naspect inf\n",
         {{2, "aspect 'inf' is not finite and more than 0, using 1"}},
         {}},
        {"# render\nstretch_min -1\n",
         {{2, "stretch_min '-1' is not finite and 0 or more, using 1"}},
         {}},
        {"# render\nstretch_factor x\n",
         {{2, "invalid number 'x' for 'stretch_factor', using 0"}},
         {}},
        {"# render\nwidth 2\n", {{2, "unknown key 'width' in section 'render'"}}, {}},
        {"# size\nscale 0.5 nan\n",
         {{2, "scale 'nan' is not finite and 0 or more, using 0.5"}},
         half},
        {"# size\nscale -2 4 5\n",
         {{2, "scale '-2' is not finite and 0 or more, using 1"},
          {2, "surplus value '5' for 'scale' ignored"}},
         [] {
             // The bad -2 leaves scale_min at its default of 1, the 4 is still read as the
             // maximum, and the 5 is surplus. One bad value does not spoil the rest of its line.
             LookModules l;
             l.scale_max = 4.0f;
             return l;
         }()},
        {"# color\ntint_min red\n",
         {{2, "invalid colour 'red' for 'tint_min', using #ffffffff"}},
         {}},
        {"# life\nspeed_curve x\n",
         {{2, "curve key 'x' skipped"}, {2, "no readable curve key for 'speed_curve', using 0:1"}},
         one_key},
        // Each key belongs to its own section only.
        {"# size\nspeed_curve 0:1\n", {{2, "unknown key 'speed_curve' in section 'size'"}}, {}},
        {"# render\nscale 2\n", {{2, "unknown key 'scale' in section 'render'"}}, {}},
        {"align velocity\n", {{1, "unknown key 'align' at the top level"}}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(brinmote::lint_particle(c.text), c.findings) << c.text;
        EXPECT_EQ(ParticleEffect::parse(c.text).look, c.expected) << c.text;
    }
}

TEST(LookText, WriterPutsEachKeyInItsSectionAndOmitsDefaults) {
    // The text of an effect with default values is the baseline. It has no render section at all,
    // so a look that changes nothing there must not leave an empty header behind.
    const std::string plain = to_text(ParticleEffect{});
    EXPECT_EQ(plain.find("render"), std::string::npos);
    struct Case {
        LookModules look;
        std::string added;  // the lines the look adds to the default text, after `after`
        std::string after;
    };
    LookModules speed;
    speed.speed_curve = Curve::linear(1.0f, 0.5f);
    LookModules spin;
    spin.spin_curve = Curve::linear(0.0f, 3.0f);
    LookModules scale;
    // Just one end is changed, yet both are expected in the text, as "scale 0.5 1". The tint case
    // below does the same with its two keys.
    scale.scale_min = 0.5f;
    LookModules tint;
    // 51 is 33 in hexadecimal, which gives #0033ffff.
    tint.tint_max = {0.0f, 51.0f / 255.0f, 1.0f, 1.0f};  // a byte each, as the text holds
    LookModules render;
    render.align = Align::Velocity;
    render.aspect = 0.125f;
    LookModules stretch;
    stretch.align = Align::Stretch;
    stretch.stretch_factor = 0.5f;
    stretch.stretch_min = 0.0f;
    const Case cases[] = {
        {speed, "speed_curve 0:1 1:0.5\n", "drag 0\n"},
        {spin, "spin_curve 0:0 1:3\n", "rate 0 0\n"},
        {scale, "scale 0.5 1\n", "curve 0:0.2\n"},
        {tint, "tint_min #ffffffff\ntint_max #0033ffff\n", "gradient 0:#ffffffff\n"},
        {render, "\n# render\nalign velocity\naspect 0.125\n", "rate 0 0\n"},
        {stretch, "\n# render\nalign stretch\nstretch_factor 0.5\nstretch_min 0\n", "rate 0 0\n"},
    };
    for (const Case& c : cases) {
        ParticleEffect effect;
        effect.look = c.look;
        const std::string text = to_text(effect);
        // Searching for the preceding line together with the new ones pins down the place as well
        // as the wording. The next check takes the new lines out again and expects the default
        // text, so nothing else may have changed.
        EXPECT_NE(text.find(c.after + c.added), std::string::npos) << text;
        EXPECT_EQ(default_text_without(text, c.added), plain);
        EXPECT_EQ(ParticleEffect::parse(text).look, c.look) << text;
        EXPECT_TRUE(brinmote::lint_particle(text).empty()) << text;
    }
}

// Random looks within the readable ranges come back as they went, in layers too, and the text
// is a fixed point.
TEST(LookText, RandomLooksSurviveWritingAndReading) {
    // A fixed seed makes the engine produce the same sequence in every run, so a failure can be
    // repeated.
    std::mt19937 random(28);
    const auto number = [&](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    // Colours are written with one byte per channel, so values of the form k / 255 are drawn;
    // others would be rounded in the text and not compare equal.
    const auto byte_channel = [&] { return static_cast<float>(random() % 256) / 255.0f; };
    const auto curve = [&] {
        // From none to three keys, with times that may lie outside 0 to 1 and must come back
        // unclamped. With no keys the default Curve is used, because from_keys would turn an empty
        // list into a curve with a key.
        std::vector<brinmote::CurveKey> keys(random() % 4);
        for (auto& key : keys) {
            key = {number(-0.5f, 1.5f), number(-4.0f, 4.0f)};
        }
        return keys.empty() ? Curve{} : Curve::from_keys(std::move(keys));
    };
    for (int i = 0; i < 300; ++i) {
        brinmote::LayeredEffect effect;
        effect.layers.resize(1 + random() % 3);
        for (std::size_t k = 0; k < effect.layers.size(); ++k) {
            effect.layers[k].name = "layer " + std::to_string(k + 1);
            effect.layers[k].seed = brinmote::layer_name_seed(effect.layers[k].name);
            LookModules& look = effect.layers[k].emitter.look;
            look.speed_curve = curve();
            look.spin_curve = curve();
            // About half the looks keep the defaults, so omitted and written keys are mixed. The
            // two ends are drawn independently: the minimum may be the larger one, and must come
            // back without being swapped.
            if (random() % 2) {
                look.scale_min = number(0.0f, 3.0f);
                look.scale_max = number(0.0f, 3.0f);
            }
            if (random() % 2) {
                look.tint_min = {byte_channel(), byte_channel(), byte_channel(), byte_channel()};
                look.tint_max = {byte_channel(), byte_channel(), byte_channel(), byte_channel()};
            }
            // The cast relies on the alignments being numbered 0, 1 and 2; a further one would not
            // be reached until the modulus is raised.
            look.align = static_cast<Align>(random() % 3);
            look.stretch_factor = random() % 2 ? number(0.0f, 2.0f) : 0.0f;
            look.stretch_min = random() % 2 ? number(0.0f, 2.0f) : 1.0f;
            // The lower bound stays above 0 because the reader refuses an aspect of 0 and would
            // put 1 in its place.
            look.aspect = random() % 2 ? number(0.01f, 8.0f) : 1.0f;
        }
        const std::string text = to_text(effect);
        const brinmote::LayeredEffect back = brinmote::LayeredEffect::parse(text);
        // Stops at the first effect that does not survive, and prints its text.
        ASSERT_EQ(back, effect) << text;
        EXPECT_EQ(to_text(back), text);
        EXPECT_TRUE(brinmote::lint_particle(text).empty()) << text;
    }
}

}  // namespace
}  // namespace brinmote_test
