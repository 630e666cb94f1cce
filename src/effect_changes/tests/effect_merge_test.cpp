/*
 * Checks the three-way merge through short effect texts, comparing the merged text and the
 * conflict count with what is expected. Clean merges are compared with an expected effect run
 * through the same parser and writer, so the table needs to name only the keys that matter.
 * Conflict tests look for literal marker blocks; where only part of the text is searched,
 * neighbouring lines in the pattern often pin the block's position.
 */
#include "src/effect_changes/effect_merge.h"

#include <gtest/gtest.h>

#include <string>

#include "src/effect/layered_effect.h"

namespace effect_changes_test {
namespace {

using brinmote::LayeredEffect;

std::string canonical(const char* text) {
    return brinmote::to_text(LayeredEffect::parse(text));
}

effect_changes::MergeResult merge(const char* base, const char* ours, const char* theirs) {
    return effect_changes::merge_effects(LayeredEffect::parse(base), LayeredEffect::parse(ours),
                                         LayeredEffect::parse(theirs));
}

// Merges that resolve: the result is the canonical text of the expected effect.
TEST(EffectMerge, CleanMergesByKey) {
    struct Case {
        const char* name;
        const char* base;
        const char* ours;
        const char* theirs;
        const char* expected;
    };
    // In the row where each side has its own key, rate is 1 in base, 5 in ours and 1 in theirs, so
    // ours is taken; drag is 0, 0 and 3, so theirs is. In the row with the removed key, ours'
    // shape point takes radius away too, a change on one side only and so no conflict.
    const Case cases[] = {
        {"one side", "# emit\nrate 1\n", "# emit\nrate 1\n", "# emit\nrate 2\n",
         "# emit\nrate 2\n"},
        {"each side its own key", "# emit\nrate 1\n# life\ndrag 0\n",
         "# emit\nrate 5\n# life\ndrag 0\n", "# emit\nrate 1\n# life\ndrag 3\n",
         "# emit\nrate 5\n# life\ndrag 3\n"},
        {"both sides the same, spelt differently", "# emit\nrate 1\n", "# emit\nrate 2.0\n",
         "# emit\nrate 2\n", "# emit\nrate 2\n"},
        {"a key added on one side", "# emit\nrate 1\n", "# emit\nrate 1\nburst 5\n",
         "texture a.png\n# emit\nrate 1\n", "texture a.png\n# emit\nrate 1\nburst 5\n"},
        {"a key removed on one side", "# emit\nshape sphere\nradius 1\n", "# emit\nshape point\n",
         "# emit\nshape sphere\nradius 1\n# life\ndrag 2\n", "# life\ndrag 2\n"},
        {"a shape's keys from both sides", "# emit\nshape cone\nradius 1\nangle 25\n",
         "# emit\nshape cone\nradius 2\nangle 25\n", "# emit\nshape cone\nradius 1\nangle 40\n",
         "# emit\nshape cone\nradius 2\nangle 40\n"},
        {"curve keys edited on one side", "# size\ncurve 0:1 1:0\n",
         "# size\ncurve 0:1 0.5:0.7 1:0\n", "# size\ncurve 0:1 1:0\n# color\ngradient 0:#ff0000\n",
         "# size\ncurve 0:1 0.5:0.7 1:0\n# color\ngradient 0:#ff0000\n"},
        {"layer added on each side", "# layer a\n", "# layer a\n# layer b\n",
         "# layer a\n# layer c\n", "# layer a\n# layer b\n# layer c\n"},
        {"layer removed on one side and untouched on the other", "# layer a\n# layer b\n",
         "# layer a\n", "# layer a\n# emit\nrate 4\n# layer b\n", "# layer a\n# emit\nrate 4\n"},
        {"layers reordered on one side, changed on the other", "# layer a\n# layer b\n# layer c\n",
         "# layer c\n# layer a\n# layer b\n", "# layer a\n# layer b\n# emit\nrate 9\n# layer c\n",
         "# layer c\n# layer a\n# layer b\n# emit\nrate 9\n"},
        {"layers reordered by theirs, one added by ours", "# layer a\n# layer b\n",
         "# layer a\n# layer b\n# layer n\n", "# layer b\n# layer a\n",
         "# layer b\n# layer a\n# layer n\n"},
        {"the same layer added alike on both sides", "# layer a\n",
         "# layer a\n# layer b\n# emit\nrate 2\n", "# layer a\n# layer b\n# emit\nrate 2.0\n",
         "# layer a\n# layer b\n# emit\nrate 2\n"},
        {"a lone effect's layer among layers", "# emit\nrate 1\n", "# emit\nrate 2\n",
         "# layer layer 1\n# emit\nrate 1\n# layer sparks\n",
         "# layer layer 1\n# emit\nrate 2\n# layer sparks\n"},
    };
    for (const Case& c : cases) {
        const auto result = merge(c.base, c.ours, c.theirs);
        EXPECT_EQ(result.conflicts, 0u) << c.name;
        EXPECT_EQ(result.text, canonical(c.expected)) << c.name;
    }
}

// Base has no b to merge the two versions against: ours keeps the name, theirs follows as b 2, and
// no conflict is counted.
TEST(EffectMerge, LayersAddedOnBothSidesUnderOneNameAreBothKept) {
    const auto result = merge("# layer a\n", "# layer a\n# layer b\n# emit\nrate 2\n",
                              "# layer a\n# layer b\n# emit\nrate 3\n");
    EXPECT_EQ(result.conflicts, 0u);
    // The layers are a, b and b 2, so index 2 is the renamed copy, whose seed must come from b and
    // not from its new name.
    LayeredEffect expected =
        LayeredEffect::parse("# layer a\n# layer b\n# emit\nrate 2\n# layer b 2\n# emit\nrate 3\n");
    // Theirs keeps the seed its name gave it, so it runs as it did.
    expected.layers[2].seed = brinmote::layer_name_seed("b");
    EXPECT_EQ(result.text, brinmote::to_text(expected));
}

// A conflict is written around the one key line in the merged canonical text.
TEST(EffectMerge, ConflictsAreMarkedAroundTheirLine) {
    struct Case {
        const char* name;
        const char* base;
        const char* ours;
        const char* theirs;
        const char* expected;
    };
    // The default lines are spelt out, not taken from the writer, so the whole text is compared
    // exactly; a new default or key order in the writer needs a change here.
    const std::string rest =
        "shape point\n\n# life\nlifetime 1 1\nspeed 0 0\ngravity 0 0 0\ndrag 0\n\n# size\n"
        "curve 0:0.2\n\n# color\ngradient 0:#ffffffff\n\n# spin\nrate 0 0\n";
    const std::string top = "texture \nblend alpha\nmax_particles 256\nloop true\nduration 1\n";
    // The block stands in place of the single rate line, between the emit header and the shape
    // line that opens rest.
    const std::string rate_conflict = top +
                                      "\n# emit\n<<<<<<< ours\nrate 80\n=======\nrate 120\n"
                                      ">>>>>>> theirs\n" +
                                      rest;
    // The table holds plain pointers, so rate_conflict has to be a named string that outlives it;
    // c_str() of a temporary would dangle.
    const Case cases[] = {
        {"both sides changed a key", "# emit\nrate 1\n", "# emit\nrate 80\n", "# emit\nrate 120\n",
         rate_conflict.c_str()},
    };
    for (const Case& c : cases) {
        const auto result = merge(c.base, c.ours, c.theirs);
        EXPECT_EQ(result.conflicts, 1u) << c.name;
        EXPECT_EQ(result.text, c.expected) << c.name;
    }

    // Changed on one side, removed on the other: the side without it is empty.
    auto result = merge("# emit\nburst 1\n", "# emit\nburst 2\n", "# emit\n");
    // Burst is 1 in base, 2 in ours and missing in theirs, so no two agree. The merge keeps ours'
    // 2, which gives the block a line to replace.
    EXPECT_EQ(result.conflicts, 1u);
    EXPECT_NE(result.text.find("rate 0\n<<<<<<< ours\nburst 2\n=======\n>>>>>>> theirs\nshape"),
              std::string::npos)
        << result.text;

    // Curve keys edited differently on both sides: one conflict on the curve's line.
    result = merge("# size\ncurve 0:1 1:0\n", "# size\ncurve 0:1 0.5:0.5 1:0\n",
                   "# size\ncurve 0:2 1:0\n");
    // A curve is compared as one string: ours added a point at 0.5 and theirs changed the one at
    // 0, yet the edits are not combined.
    EXPECT_EQ(result.conflicts, 1u);
    EXPECT_NE(result.text.find("# size\n<<<<<<< ours\ncurve 0:1 0.5:0.5 1:0\n=======\n"
                               "curve 0:2 1:0\n>>>>>>> theirs\n\n# color"),
              std::string::npos)
        << result.text;

    // In a layer, beside a clean change in another layer.
    result = merge("# layer a\n# layer b\n", "# layer a\n# emit\nrate 1\n# layer b\ndelay 1\n",
                   "# layer a\n# emit\nrate 2\n# layer b\n");
    // Base sets no rate in layer a, so 1 and 2 are two different changes. Only ours touches delay
    // in layer b, which is no conflict.
    EXPECT_EQ(result.conflicts, 1u);
    EXPECT_NE(result.text.find("# emit\n<<<<<<< ours\nrate 1\n=======\nrate 2\n>>>>>>> theirs\n"),
              std::string::npos)
        << result.text;
    EXPECT_NE(result.text.find("# layer b\ndelay 1\n"), std::string::npos) << result.text;
}

// Layer b is missing on one side, so its keys are not compared one by one; the changed rate is
// part of the one layer conflict.
TEST(EffectMerge, ALayerRemovedOnOneSideAndChangedOnTheOtherIsAConflict) {
    for (const bool ours_removed : {true, false}) {
        const char* changed = "# layer a\n# layer b\n# emit\nrate 7\n";
        const char* removed = "# layer a\n";
        const auto result = merge("# layer a\n# layer b\n", ours_removed ? removed : changed,
                                  ours_removed ? changed : removed);
        EXPECT_EQ(result.conflicts, 1u);
        // Written as an effect of its own, the layer must give the same lines as inside the merged
        // text, header included.
        const std::string layer_b = canonical("# layer b\n# emit\nrate 7\n");
        const std::string block = ours_removed
                                      ? "<<<<<<< ours\n=======\n" + layer_b + ">>>>>>> theirs\n"
                                      : "<<<<<<< ours\n" + layer_b + "=======\n>>>>>>> theirs\n";
        // The leading newline requires the block to begin at the start of a line.
        EXPECT_NE(result.text.find("\n" + block), std::string::npos) << result.text;
    }
}

}  // namespace
}  // namespace effect_changes_test
