#include "editor/src/ui/curve_clipboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "src/effect/particle_effect.h"

namespace {

using brinmote::Curve;
using brinmote::CurveKey;
using brinmote::Gradient;
using brinmote::GradientStop;

TEST(CurveClipboard, CopyWritesTheFileLines) {
    EXPECT_EQ(brinmote_editor::curve_line(Curve::linear(0.3f, 0.0f)), "curve 0:0.3 1:0");
    EXPECT_EQ(brinmote_editor::gradient_line(Gradient::linear(
                  {1.0f, 0.95f, 0.8f, 1.0f}, {1.0f, 0.4f, 25.0f / 255.0f, 2.0f / 3.0f})),
              "gradient 0:#fff2ccff 1:#ff6619aa");
}

TEST(CurveClipboard, PasteTakesWhatTheReaderTakesForTheLine) {
    struct Case {
        const char* text;
        std::optional<std::vector<CurveKey>> want;
    };
    const std::vector<Case> cases = {
        {"curve 0:0.3 1:0", {{{0, 0.3f}, {1, 0}}}},
        // Sorted as the reader sorts, junk skipped as the reader skips it.
        {"curve 1:0.5 junk 0:1 2: :3", {{{0, 1}, {1, 0.5f}}}},
        {"  curve   0.5:2  \r\n", {{{0.5f, 2}}}},
        // The tab is no separator between key and value, but one between tokens.
        {"curve 0:1\t1:2", {{{0, 1}, {1, 2}}}},
        {"curve\t0:1", std::nullopt},
        // A whole file, as `mote fmt` prints it: its curve line is taken.
        {"texture circle\n\n# size\ncurve 0:0.2 0.5:1\n\n# color\ngradient 0:#ffffffff\n",
         {{{0, 0.2f}, {0.5f, 1}}}},
        // As in a file, a later line wins, even one that reads nothing.
        {"curve 0:1\ncurve 0:2", {{{0, 2}}}},
        {"curve 0:1\ncurve junk", std::nullopt},
        {"curve junk", std::nullopt},
        {"curve", std::nullopt},
        {"0:0.3 1:0", std::nullopt},
        {"Curve 0:1", std::nullopt},
        {"gradient 0:#ffffffff", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = brinmote_editor::pasted_curve(c.text);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->keys, *c.want) << c.text;
        }
    }
}

TEST(CurveClipboard, PastedGradientsReadColoursAsTheReaderDoes) {
    struct Case {
        const char* text;
        std::optional<std::vector<GradientStop>> want;
    };
    const std::vector<Case> cases = {
        {"gradient 1:#00ff0080 0:ff0000", {{{0, {1, 0, 0, 1}}, {1, {0, 1, 0, 128.0f / 255.0f}}}}},
        {"gradient 0:#fff 0.5:#FFFFFFFF x:#000000", {{{0.5f, {1, 1, 1, 1}}}}},
        {"gradient 0:#ggffffff", std::nullopt},
        {"curve 0:1", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = brinmote_editor::pasted_gradient(c.text);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->stops, *c.want) << c.text;
        }
    }
}

// What Copy writes, Paste reads back, and the file reader reads the same from it.
TEST(CurveClipboard, CopiedLinesPasteBackAsTheReaderReadsThem) {
    const Curve curve{{{0, 0.3f}, {0.35f, 1.7f}, {0.35f, 0.1f}, {1, 0}}};
    const auto pasted = brinmote_editor::pasted_curve(brinmote_editor::curve_line(curve));
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(*pasted, curve);
    const Gradient gradient{{{0, {1, 0.5f, 0, 1}}, {0.7f, {0, 0, 1, 0.25f}}}};
    const std::string line = brinmote_editor::gradient_line(gradient);
    const auto pasted_gradient = brinmote_editor::pasted_gradient(line);
    ASSERT_TRUE(pasted_gradient.has_value());
    EXPECT_EQ(*pasted_gradient, brinmote::ParticleEffect::parse("# color\n" + line).color);
}

}  // namespace
