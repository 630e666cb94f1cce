/*
 * Checks the text form in which curves and gradients pass through the clipboard. The tests write
 * lines from known values, read lines good and bad, and look at the message for a refused paste. A
 * last test runs both directions together and holds the pasted gradient against the effect file
 * parser. No real clipboard is involved: the functions take and return plain text.
 */
#include "editor/src/ui/curve_clipboard.h"

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <vector>

#include "editor/src/locale/locale.h"
#include "src/effect/particle_effect.h"

namespace {

using brinmote::Curve;
using brinmote::CurveKey;
using brinmote::Gradient;
using brinmote::GradientStop;
using brinmote_editor::PasteRefusal;

TEST(CurveClipboard, CopyWritesTheFileLines) {
    EXPECT_EQ(brinmote_editor::curve_line(Curve::linear(0.3f, 0.0f)), "curve 0:0.3 1:0");
    // Channels are rounded to bytes: 0.95 is 242.25 of 255 and becomes f2, 2/3 is 170 and becomes
    // aa. Alpha is written even when it is full.
    EXPECT_EQ(brinmote_editor::gradient_line(Gradient::linear(
                  {1.0f, 0.95f, 0.8f, 1.0f}, {1.0f, 0.4f, 25.0f / 255.0f, 2.0f / 3.0f})),
              "gradient 0:#fff2ccff 1:#ff6619aa");
}

TEST(CurveClipboard, PasteTakesALineOnlyWhenEveryTokenReads) {
    struct Case {
        const char* text;
        std::expected<std::vector<CurveKey>, PasteRefusal> want;
    };
    // An empty token means that no single token is to blame: there is no curve line, or the line
    // holds no keys.
    const auto refused = [](const char* token) { return std::unexpected(PasteRefusal{token}); };
    // With several bad tokens the first one is named, as in the row that expects "junk" ahead of
    // "2:" and ":3".
    const std::vector<Case> cases = {
        {"curve 0:0.3 1:0", std::vector<CurveKey>{{0, 0.3f}, {1, 0}}},
        // Sorted as the reader sorts.
        {"curve 1:0.5 0:1", std::vector<CurveKey>{{0, 1}, {1, 0.5f}}},
        {"  curve   0.5:2  \r\n", std::vector<CurveKey>{{0.5f, 2}}},
        // The tab is no separator between key and value, but one between tokens.
        {"curve 0:1\t1:2", std::vector<CurveKey>{{0, 1}, {1, 2}}},
        {"curve\t0:1", refused("")},
        // A whole file, as `mote fmt` prints it: its curve line is taken.
        {"texture circle\n\n# size\ncurve 0:0.2 0.5:1\n\n# color\ngradient 0:#ffffffff\n",
         std::vector<CurveKey>{{0, 0.2f}, {0.5f, 1}}},
        // As in a file, a later line wins, even one that reads nothing.
        {"curve 0:1\ncurve 0:2", std::vector<CurveKey>{{0, 2}}},
        {"curve 0:1\ncurve junk", refused("junk")},
        // A token that does not read refuses the whole line, and is named.
        {"curve 0:banana 1:2", refused("0:banana")},
        {"curve 1:0.5 junk 0:1 2: :3", refused("junk")},
        {"curve", refused("")},
        {"0:0.3 1:0", refused("")},
        {"Curve 0:1", refused("")},
        {"gradient 0:#ffffffff", refused("")},
        {"", refused("")},
    };
    for (const Case& c : cases) {
        const auto got = brinmote_editor::pasted_curve(c.text);
        // Both sides must agree on success before either is read, since taking the value of an
        // `expected` that holds an error is undefined. The assertion ends the test at the first
        // mismatch.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->keys, *c.want) << c.text;
        } else {
            EXPECT_EQ(got.error(), c.want.error()) << c.text;
        }
    }
}

TEST(CurveClipboard, PastedGradientsReadColoursAsTheReaderDoes) {
    struct Case {
        const char* text;
        std::expected<std::vector<GradientStop>, PasteRefusal> want;
    };
    // The "#" may be missing, and six digits mean full alpha, while the 80 in the first row is 128
    // of 255. The three-digit short form is refused. The first row also expects the stops sorted
    // by time.
    const std::vector<Case> cases = {
        {"gradient 1:#00ff0080 0:ff0000",
         std::vector<GradientStop>{{0, {1, 0, 0, 1}}, {1, {0, 1, 0, 128.0f / 255.0f}}}},
        {"gradient 0:#fff 0.5:#FFFFFFFF", std::unexpected(PasteRefusal{"0:#fff"})},
        {"gradient 0:#ggffffff", std::unexpected(PasteRefusal{"0:#ggffffff"})},
        {"curve 0:1", std::unexpected(PasteRefusal{})},
    };
    for (const Case& c : cases) {
        const auto got = brinmote_editor::pasted_gradient(c.text);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->stops, *c.want) << c.text;
        } else {
            EXPECT_EQ(got.error(), c.want.error()) << c.text;
        }
    }
}

TEST(CurveClipboard, ARefusedPasteSaysWhichTokenFailedInTheCurrentLanguage) {
    using brinmote_editor::Language;
    // The language is global state, so it is set here instead of relying on what an earlier test
    // left.
    brinmote_editor::set(Language::English);
    EXPECT_EQ(brinmote_editor::paste_refusal_text(PasteRefusal{"0:banana"}, false),
              "Nothing pasted: \"0:banana\" in the curve line is no time:size key");
    EXPECT_EQ(brinmote_editor::paste_refusal_text(PasteRefusal{}, true),
              "Nothing pasted: the clipboard holds no readable gradient line");
    brinmote_editor::set(Language::German);
    // Only the token in German quotation marks is checked, so the rest of the sentence can be
    // reworded without breaking the test.
    const std::string german = brinmote_editor::paste_refusal_text(PasteRefusal{"x"}, true);
    EXPECT_NE(german.find("„x“"), std::string::npos) << german;
    // Puts English back for later tests. The checks above are expectations, not assertions, so a
    // failed one still lets this line run.
    brinmote_editor::set(Language::English);
}

// What Copy writes, Paste reads back, and the file reader reads the same from it.
TEST(CurveClipboard, CopiedLinesPasteBackAsTheReaderReadsThem) {
    // Two keys share the age 0.35, which makes a jump in the curve. The comparison holds only if
    // sorting on paste keeps such keys in their written order, 1.7 before 0.1.
    const Curve curve{{{0, 0.3f}, {0.35f, 1.7f}, {0.35f, 0.1f}, {1, 0}}};
    const auto pasted = brinmote_editor::pasted_curve(brinmote_editor::curve_line(curve));
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(*pasted, curve);
    const Gradient gradient{{{0, {1, 0.5f, 0, 1}}, {0.7f, {0, 0, 1, 0.25f}}}};
    const std::string line = brinmote_editor::gradient_line(gradient);
    const auto pasted_gradient = brinmote_editor::pasted_gradient(line);
    ASSERT_TRUE(pasted_gradient.has_value());
    // The pasted gradient is not compared with the original, because bytes cannot hold it exactly:
    // 0.25 is 63.75 of 255. Parsing the same line as a file gives the rounded values to expect.
    EXPECT_EQ(*pasted_gradient, brinmote::ParticleEffect::parse("# color\n" + line).color);
}

}  // namespace
