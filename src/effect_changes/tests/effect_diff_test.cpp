#include "src/effect_changes/effect_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/effect/layered_effect.h"
#include "src/effect_changes/effect_entries.h"

namespace effect_changes_test {
namespace {

using brinmote::LayeredEffect;
using effect_changes::describe_differences;
using Lines = std::vector<std::string>;

Lines differences(const char* a, const char* b) {
    return describe_differences(LayeredEffect::parse(a), LayeredEffect::parse(b));
}

TEST(EffectDiff, SpellingsTheReaderTakesAlikeAreNoDifference) {
    // Another float spelling, a key line moved within its section, a key repeated (the later
    // wins), CRLF line ends, a sub-header and extra spaces.
    EXPECT_EQ(differences("duration 1.0\nloop true\n# emit\nrate 80\nshape sphere\nradius 0.50\n",
                          "loop true\r\nduration 1\r\n#   emit\r\n## more\r\nrate 3\r\n"
                          "shape sphere\nrate +8e1\nradius .5\n"),
              Lines{});
    EXPECT_EQ(differences("# layer a\n# emit\nrate 1\n# layer b\n",
                          "# layer a\n# emit\nrate 1.000\n# layer  b \n"),
              Lines{});
}

TEST(EffectDiff, OneLinePerDifferenceInTheWritersForm) {
    struct Case {
        const char* a;
        const char* b;
        Lines expected;
    };
    const Case cases[] = {
        {"# emit\nrate 80\n", "# emit\nrate 120.0\n", {"emit.rate: 80 -> 120"}},
        {"# size\ncurve 0:0.3 1:0\n",
         "# size\ncurve 1:0 0:0.3 0.5:0.5\n",
         {"size.curve: 0:0.3 1:0 -> 0:0.3 0.5:0.5 1:0"}},
        // Keys the writer writes only on one side; an empty value shows as "".
        {"# emit\nrate 1\n",
         "texture fire.png\n# emit\nrate 2\nburst 10\n",
         {"texture: \"\" -> fire.png", "emit.rate: 1 -> 2", "+ emit.burst: 10"}},
        {"# emit\nshape sphere\nradius 0.5\n",
         "# emit\nshape point\n",
         {"emit.shape: sphere -> point", "- emit.radius: 0.5"}},
        // Grouped by section in the writer's order, whatever order the lines had.
        {"# spin\nrate 1 2\n# life\ndrag 3\n",
         "# life\ndrag 4\n# spin\nrate 1 3\n",
         {"life.drag: 3 -> 4", "spin.rate: 1 2 -> 1 3"}},
        {"# color\ngradient 0:#ff0000\n", "# color\ngradient 0:#FF0000ff\n", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(differences(c.a, c.b), c.expected) << c.a << "\n--- against ---\n" << c.b;
    }
}

TEST(EffectDiff, LayersAreMatchedByName) {
    struct Case {
        const char* a;
        const char* b;
        Lines expected;
    };
    const Case cases[] = {
        {"# layer smoke\n# layer flames\n# emit\nrate 45\n",
         "# layer flames\n# emit\nrate 50\n# layer sparks\n",
         {"- layer smoke", "flames: emit.rate: 45 -> 50", "+ layer sparks"}},
        // One layer dragged to the end is one move, not a shift of all the others.
        {"# layer a\n# layer b\n# layer c\n",
         "# layer b\n# layer c\n# layer a\n",
         {"layer a: moved 1 -> 3"}},
        {"# layer flames\n# layer smoke\n# emit\nrate 2\n",
         "# layer smoke\n# emit\nrate 3\n# layer flames\ndelay 0.5\n",
         {"layer flames: moved 1 -> 2", "+ flames: delay: 0.5", "smoke: emit.rate: 2 -> 3"}},
        // A file without layers beside one with: its layer is "layer 1", as the reader names
        // a layer without a name.
        {"# emit\nrate 5\n",
         "# layer layer 1\n# emit\nrate 6\n# layer sparks\n",
         {"layer 1: emit.rate: 5 -> 6", "+ layer sparks"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(differences(c.a, c.b), c.expected) << c.a << "\n--- against ---\n" << c.b;
    }
}

TEST(EffectDiff, AMissingFileHasEverythingAdded) {
    const auto lone = effect_changes::text_entries("texture \n\n# emit\nrate 5\n");
    EXPECT_EQ(describe_differences(effect_changes::no_entries_like(lone), lone),
              (Lines{"+ texture: \"\"", "+ emit.rate: 5"}));
    const auto layered = effect_changes::effect_entries(LayeredEffect::parse("# layer a\n"));
    EXPECT_EQ(describe_differences(layered, effect_changes::no_entries_like(layered)),
              Lines{"- layer a"});
}

TEST(EffectEntries, TheWritersTextReadsBackAsTheSameEffect) {
    for (const char* text :
         {"", "# emit\nshape cone\nradius 2\nangle 30\n# size\ncurve 0:1 1:0\n",
          "# layer one\noffset 1 2 3\nseed 7\n# emit\nburst 4\n# layer two\nenabled false\n"}) {
        const LayeredEffect effect = LayeredEffect::parse(text);
        EXPECT_EQ(LayeredEffect::parse(
                      effect_changes::entries_text(effect_changes::effect_entries(effect))),
                  effect)
            << text;
    }
}

}  // namespace
}  // namespace effect_changes_test
