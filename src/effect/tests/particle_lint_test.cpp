#include "src/effect/particle_lint.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        {"max_particles 10000001\n",
         {{1, "max_particles 10000001 is more than an emitter keeps alive; it stops at 10000000"}}},
        {"max_particles 10000000\n", {}},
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
        // A key that names its shape itself, stray among another shape's lines.
        {"# emit\nshape cone\nradius 0.1\nlength 3\n", {{4, "length turns the cone into a line"}}},
        {"# emit\nshape sphere\nbox_size 1 2 3\nrect_size 1 1\n",
         {{3, "box_size turns the sphere into a box"}, {4, "rect_size turns the box into a rect"}}},
        // Choosing the shape by its key alone, or saying it twice, is no mistake.
        {"# emit\nlength 3\n", {}},
        {"# emit\nshape line\nlength 3\nlength 4\n", {}},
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

// The findings of layered files: the rules for names, delays and the number of layers, keys
// outside every layer, and the ordinary findings of a layer named with it.
TEST(ParticleLint, ReportsLayersWithTheirLines) {
    struct Case {
        std::string text;
        std::vector<LintFinding> expected;
    };
    std::string many;
    for (int i = 1; i <= 66; ++i) {
        many += "# layer n" + std::to_string(i) + "\n";
    }
    const Case cases[] = {
        {"rate 2\n# emit\n\n# layer a\n",
         {{1, "key 'rate' before the first layer header belongs to no layer, ignored"},
          {2, "section 'emit' before the first layer header belongs to no layer, ignored"}}},
        {"# layer\n# layer a\n# layer a\n",
         {{1, "layer without a name, named 'layer 1'"},
          {3, "layer name 'a' is taken, named 'a 2'"}}},
        {"# layer a\ndelay -2\n# layer b\ndelay nan\n",
         {{2, "layer 'a': negative delay '-2', using 0"},
          {4, "layer 'b': delay 'nan' is not finite, using 0"}}},
        {"# layer a\nenabled no\nseed -1\n# emit\nrate x\noffset 1 2 3\n",
         {{2, "layer 'a': enabled value 'no' is neither true nor false, using true"},
          {3, "layer 'a': invalid unsigned integer '-1' for 'seed', using the seed of the name"},
          {5, "layer 'a': invalid number 'x' for 'rate', using 0"},
          {6, "layer 'a': top-level key 'offset' after a section header, ignored"}}},
        {many, {{65, "more than 64 layers: layer 'n65' and every line after it ignored"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lint_particle(c.text), c.expected) << c.text;
    }
    EXPECT_TRUE(lint_particle("# layer a\noffset 1 2 3\ndelay 1\nenabled false\nseed 4\n").empty());
    EXPECT_EQ(
        brinmote::layer_texture_lines("# layer a\ntexture x\n# layer b\n# layer c\ntexture y\n"),
        (std::vector<std::size_t>{2, 0, 5}));
}

TEST(ParticleLint, KeepsAtMostTheLimitAndCountsTheRest) {
    const std::string text = "a\nb\nrate 1\nc\n# emit\nrate x\n";
    const std::vector<LintFinding> all = lint_particle(text);
    ASSERT_EQ(all.size(), 5u);
    for (std::size_t limit = 0; limit <= 6; ++limit) {
        const brinmote::LintReport report = brinmote::lint_particle(text, limit);
        const std::size_t kept = std::min(limit, all.size());
        EXPECT_EQ(report.findings, std::vector<LintFinding>(all.begin(), all.begin() + kept));
        EXPECT_EQ(report.more, all.size() - kept);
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
