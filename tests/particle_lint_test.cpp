#include "src/effect/particle_lint.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "src/effect/particle_effect.h"

namespace brinmote_test {
namespace {

using brinmote::lint_particle;
using brinmote::LintFinding;

TEST(ParticleLint, WriterOutputIsClean) {
    EXPECT_TRUE(lint_particle(brinmote::to_text(brinmote::ParticleEffect{})).empty());
    brinmote::ParticleEffect effect;
    effect.shape = {brinmote::EmitterShape::Cone{1, 30}};
    effect.sheet_columns = 4;
    effect.rate_distance = 2;
    effect.burst = 3;
    effect.size = brinmote::Curve::linear(0.5f, 0.0f);
    EXPECT_TRUE(lint_particle(brinmote::to_text(effect)).empty());
}

TEST(ParticleLint, ReportsEachIgnoredOrFallingBackLine) {
    struct Case {
        const char* text;
        std::vector<LintFinding> expected;
    };
    const Case cases[] = {
        {"colour red\n", {{1, "unknown key 'colour' at the top level"}}},
        {"# emitter\nrate 5\n",
         {{1, "unknown section 'emitter', ignored"},
          {2, "key 'rate' in unknown section 'emitter', ignored"}}},
        {"# emit\ntexture a\n", {{2, "top-level key 'texture' after a section header, ignored"}}},
        {"\n## emit\n", {{2, "header '## emit' is nested too deep, ignored"}}},
        {"# emit\nrate\t5\nburst\n",
         {{2, "key and value separated by a tab only, line ignored"},
          {3, "line without a space between key and value, ignored"}}},
        {"# emit\nrate 5/s\n", {{2, "invalid number '5/s' for 'rate', using 0"}}},
        {"duration x\n", {{1, "invalid number 'x' for 'duration', using 1"}}},
        {"max_particles -1\n",
         {{1, "invalid unsigned integer '-1' for 'max_particles', using 256"}}},
        {"sheet 0\n",
         {{1, "sheet count 0 becomes 1"}, {1, "missing value 2 for 'sheet', using 1"}}},
        {"# life\nlifetime 1 y 3\n",
         {{2, "invalid number 'y' for 'lifetime', using the minimum 1"},
          {2, "surplus value '3' for 'lifetime' ignored"}}},
        {"# life\ngravity 0 -9.8\n", {{2, "missing value 3 for 'gravity', using 0"}}},
        {"# emit\nradius 2\nshape sphere\nangle 3\n",
         {{2, "'radius' does not apply to shape 'point', ignored"},
          {4, "'angle' does not apply to shape 'sphere', ignored"}}},
        {"# emit\nshape Cone\n", {{2, "unknown shape 'Cone', using point"}}},
        {"blend Additive\nloop yes\n",
         {{1, "unknown blend mode 'Additive', using alpha"},
          {2, "loop value 'yes' is neither true nor false, using false"}}},
        {"# size\ncurve 0:1 junk\n# color\ngradient 0:#fff\n",
         {{2, "curve key 'junk' skipped"},
          {4, "gradient stop '0:#fff' skipped"},
          {4, "no readable gradient stop, using 0:#ffffffff"}}},
        {"\r\n# spin\r\nspeed 1\r\n", {{3, "unknown key 'speed' in section 'spin'"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lint_particle(c.text), c.expected) << c.text;
    }
}

// Every section names itself when it ignores a key, also a key that belongs to another section,
// and counts a top-level key as misplaced rather than unknown.
TEST(ParticleLint, IgnoredKeysNameTheirSection) {
    for (const std::string section : {"emit", "life", "size", "color", "spin"}) {
        const std::string header = "# " + section + "\n";
        EXPECT_EQ(
            lint_particle(header + "nonsense 1\n"),
            (std::vector<LintFinding>{{2, "unknown key 'nonsense' in section '" + section + "'"}}))
            << section;
        EXPECT_EQ(lint_particle(header + "## deeper\nmax_particles 5\n"),
                  (std::vector<LintFinding>{
                      {3, "top-level key 'max_particles' after a section header, ignored"}}))
            << section;
        const std::string foreign = section == "life" ? "burst" : "drag";
        EXPECT_EQ(lint_particle(header + foreign + " 2\n"),
                  (std::vector<LintFinding>{
                      {2, "unknown key '" + foreign + "' in section '" + section + "'"}}))
            << section;
    }
}

TEST(ParticleLint, ReadsExactlyLikeTheReader) {
    // Lint only observes: a text full of problems still parses to the same effect.
    const char* text = "# emit\nshape cone\nradius 2\nangle x\nrate 3 4\n## deep\nburst 2\n";
    lint_particle(text);
    const brinmote::ParticleEffect effect = brinmote::ParticleEffect::parse(text);
    EXPECT_EQ(effect.shape, (brinmote::EmitterShape{brinmote::EmitterShape::Cone{2, 0}}));
    EXPECT_EQ(effect.burst, 2u);
    EXPECT_EQ(lint_particle(text).size(), 2u);
}

// Text is taken for an effect, and may be overwritten with one, unless it is not UTF-8 or the
// reader recognises fewer keys in it (whatever their values) than lines it ignores whole: a
// heading or a comment that names a section does not make a letter, a script or a README an
// effect.
TEST(ParticleLint, NotAnEffectWhenFewerKeysAreRecognisedThanLinesIgnored) {
    struct Case {
        std::string text;
        std::optional<std::string> reason;
    };
    const auto fewer = [](int keys, int ignored) {
        return "fewer effect keys (" + std::to_string(keys) +
               ") than lines the effect reader ignores (" + std::to_string(ignored) + ")";
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"\n\n", std::nullopt},
        {"# emit\n", std::nullopt},  // nothing either way
        {"# size\n## keys\n", std::nullopt},
        {"loop maybe\n", std::nullopt},  // known key, value falls back
        {"texture\n", std::nullopt},     // the empty texture, written bare
        {"blend additive", std::nullopt},
        {"# emit\nrate 5\nrat 6\n", std::nullopt},  // as many known keys as ignored lines
        {"Dear reader,\nthank you for your letter.\n", fewer(0, 2)},
        {"hello world", fewer(0, 1)},
        {"# Emit\n", fewer(0, 1)},              // section names are exact
        {"# notes\nrate 5\n", fewer(0, 2)},     // a key in an unknown section
        {"# notes\nloop true\n", fewer(0, 2)},  // a top-level key in an unknown section
        {"rate 5\n", fewer(0, 1)},              // rate belongs to 'emit'
        {"Dear reader,\n# life\nspeed fast\n", std::nullopt},
        {"# life\nEach particle lives.\nSee the examples.\n", fewer(0, 2)},
        {"import sys\n# color\ngradient = sys.argv[1]\nprint(gradient)\n", fewer(1, 2)},
        {std::string("# emit\nrate 5\n\xff"), "not valid UTF-8"},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not valid UTF-8"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(brinmote::not_an_effect(c.text), c.reason) << c.text;
    }
    EXPECT_EQ(brinmote::not_an_effect(brinmote::to_text(brinmote::ParticleEffect{})), std::nullopt);
}

TEST(TextureLine, IsTheLineOfTheTextureTheReaderTakes) {
    struct Case {
        const char* text;
        std::size_t line;
    };
    const Case cases[] = {
        {"", 0},
        {"rate 5\n", 0},
        {"texture smoke.png\n", 1},
        {"\r\n\nsheet 4 4\ntexture a.png\n", 4},
        {"texture a.png\ntexture b.png\n", 2},  // the last one counts
        {"texture a.png\ntexture\n", 1},        // a bare key reads nothing
        {"# emit\ntexture a.png\n", 0},         // after a header it is ignored
    };
    for (const Case& c : cases) {
        EXPECT_EQ(brinmote::texture_line(c.text), c.line) << c.text;
    }
}

}  // namespace
}  // namespace brinmote_test
