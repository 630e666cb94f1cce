// The `# noise`, `# forces` and `# collision` sections: what the reader takes from them, what
// the linter reports with its line, what the writer writes, and that files without them keep
// their bytes.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "src/effect/layered_effect.h"
#include "src/effect/particle_effect.h"
#include "src/effect/particle_lint.h"

namespace brinmote {
namespace {

// Starts from a default effect, so a case names just the fields it changes while the comparison
// still runs on the whole effect.
ParticleEffect with(const std::function<void(ParticleEffect&)>& change) {
    ParticleEffect effect;
    change(effect);
    return effect;
}

TEST(FieldModuleText, ReaderTakesEveryKey) {
    struct Case {
        const char* name;
        std::string text;
        ParticleEffect expected;
    };
    const Case cases[] = {
        {"noise",
         "# noise\nenabled true\nstrength 2.5\nfrequency 0.25\nscroll -1\noctaves 3\nseed 77\n",
         with([](ParticleEffect& e) {
             e.noise = {.enabled = true,
                        .strength = 2.5f,
                        .frequency = 0.25f,
                        .scroll = -1.0f,
                        .octaves = 3,
                        .seed = 77};
         })},
        {"forces",
         "# forces\nenabled true\nattractor 1 2 3\nattractor_strength -4\nattractor_radius 5\n"
         "vortex_strength 6\nvortex_axis 0 0 2\nspeed_limit 7\nlimit_dampen 0.5\n",
         with([](ParticleEffect& e) {
             // Each value differs from the default that the writer test below spells out, so a
             // skipped key would be noticed. The axis keeps its length of 2, and the negative
             // attractor strength is not clamped.
             e.forces = {.enabled = true,
                         .attractor = {1.0f, 2.0f, 3.0f},
                         .attractor_strength = -4.0f,
                         .attractor_radius = 5.0f,
                         .vortex_strength = 6.0f,
                         .vortex_axis = {0.0f, 0.0f, 2.0f},
                         .speed_limit = 7.0f,
                         .limit_dampen = 0.5f};
         })},
        {"collision",
         "# collision\nenabled true\nheight -2\nnormal 1 1 0\nbounce 0.5\nfriction 1\n"
         "life_loss 0.25\ndie_on_hit true\n",
         with([](ParticleEffect& e) {
             // The normal stays 1 1 0 as typed. The reader does not scale it to unit length, so
             // code that uses it cannot assume that.
             e.collision = {.enabled = true,
                            .height = -2.0f,
                            .normal = {1.0f, 1.0f, 0.0f},
                            .bounce = 0.5f,
                            .friction = 1.0f,
                            .life_loss = 0.25f,
                            .die_on_hit = true};
         })},
        {"out of range values are brought into range",
         "# noise\noctaves 0\n# forces\nlimit_dampen 2\nspeed_limit -1\nattractor_radius -3\n"
         "# collision\nbounce 1.5\nfriction -0.5\nlife_loss 9\n",
         with([](ParticleEffect& e) {
             // Values move to the nearest end of their range: octaves 0 becomes 1, bounce 1.5
             // becomes 1, life_loss 9 becomes 1. speed_limit -1 and friction -0.5 become 0, which
             // is their default, so no line here sets them.
             e.noise.octaves = 1;
             e.forces.limit_dampen = 1.0f;
             e.forces.attractor_radius = 0.0f;
             e.collision.bounce = 1.0f;
             e.collision.life_loss = 1.0f;
         })},
        {"unreadable and non-finite values give the defaults",
         "# noise\nenabled yes\nstrength x\nfrequency nan\noctaves two\n"
         "# forces\nattractor 1 y\nvortex_axis 0 0 0\n# collision\nnormal 0 0\nheight inf\n",
         with([](ParticleEffect& e) {
             // The attractor is read number by number, so its 1 survives and the unreadable y
             // becomes 0. The other keys end at their defaults: frequency nan gives 1, not the 0
             // that a negative number is raised to, and the axis 0 0 0 and the incomplete normal 0
             // 0 both give 0 1 0.
             e.forces.attractor = {1.0f, 0.0f, 0.0f};
         })},
        {"octaves above 3", "# noise\noctaves 9\n",
         with([](ParticleEffect& e) { e.noise.octaves = 3; })},
        {"in a layer",
         "# layer a\n# collision\nenabled true\n# layer b\n# forces\nenabled true\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A text that opens with a layer header goes through the layered reader, and its expected
        // field is not used. Sections belong to the layer header above them, so collision is on in
        // the first layer and forces in the second.
        if (c.text.starts_with("# layer")) {
            const LayeredEffect effect = LayeredEffect::parse(c.text);
            ASSERT_EQ(effect.layers.size(), 2u);
            EXPECT_TRUE(effect.layers[0].emitter.collision.enabled);
            EXPECT_FALSE(effect.layers[0].emitter.forces.enabled);
            EXPECT_TRUE(effect.layers[1].emitter.forces.enabled);
            EXPECT_FALSE(effect.layers[1].emitter.collision.enabled);
            continue;
        }
        EXPECT_EQ(ParticleEffect::parse(c.text), c.expected);
    }
}

TEST(FieldModuleText, LintReportsEachValueWithItsLine) {
    struct Case {
        const char* text;
        std::vector<LintFinding> expected;
    };
    // Messages about a bad value name its replacement, which has to agree with what the reader
    // does: octaves above 3 are reported as 3, and a vortex_axis without direction as 0 1 0. The
    // last case has no findings, since frequency 0, octaves 1 and the largest 32-bit seed are
    // still in range.
    const Case cases[] = {
        {"# noise\nstrenght 2\n", {{2, "unknown key 'strenght' in section 'noise'"}}},
        {"# forces\nrate 2\n", {{2, "unknown key 'rate' in section 'forces'"}}},
        {"# collision\nheight 0\n# collison\nbounce 1\n",
         {{3, "unknown section 'collison', ignored"},
          {4, "key 'bounce' in unknown section 'collison', ignored"}}},
        {"# noise\noctaves 5\nseed -1\n",
         {{2, "'octaves' '5' is outside 1 to 3, using 3"},
          {3, "invalid unsigned integer '-1' for 'seed', using 0"}}},
        {"# noise\nfrequency -2\nstrength inf\n",
         {{2, "'frequency' '-2' is below 0, using 0"},
          {3, "'strength' 'inf' is not finite, using 0"}}},
        {"\n# forces\nenabled on\nattractor 1 2\nvortex_axis 0 0 0\nlimit_dampen 1.5\n",
         {{3, "'enabled' value 'on' is neither true nor false, using false"},
          {4, "missing value 3 for 'attractor', using 0"},
          {5, "'vortex_axis' '0 0 0' has no direction, using 0 1 0"},
          {6, "'limit_dampen' '1.5' is above 1, using 1"}}},
        {"# collision\nbounce -1\nfriction 2\nlife_loss x\nnormal 0 1 0 4\ndie_on_hit 1\n",
         {{2, "'bounce' '-1' is below 0, using 0"},
          {3, "'friction' '2' is above 1, using 1"},
          {4, "invalid number 'x' for 'life_loss', using 0"},
          {5, "surplus value '4' for 'normal' ignored"},
          {6, "'die_on_hit' value '1' is neither true nor false, using false"}}},
        {"# layer rain\n# collision\nbounce 3\n",
         {{3, "layer 'rain': 'bounce' '3' is above 1, using 1"}}},
        {"# noise\nenabled true\nstrength 1\nfrequency 0\noctaves 1\nseed 4294967295\n", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lint_particle(c.text), c.expected) << c.text;
    }
}

TEST(FieldModuleText, WriterOmitsModulesAtTheirDefaults) {
    // The text of a default effect is the base for the checks below: module sections are appended
    // to it and leave the bytes before them unchanged.
    const std::string plain = to_text(ParticleEffect{});
    EXPECT_EQ(plain.find("# noise"), std::string::npos);
    EXPECT_EQ(plain.find("# forces"), std::string::npos);
    EXPECT_EQ(plain.find("# collision"), std::string::npos);
    // Off but set: written, so the setting survives.
    const ParticleEffect off = with([](ParticleEffect& e) { e.forces.speed_limit = 3.0f; });
    // One changed field brings out the whole section, all eight keys, with enabled false among
    // them.
    EXPECT_EQ(to_text(off), plain +
                                "\n# forces\nenabled false\nattractor 0 0 0\nattractor_strength 0\n"
                                "attractor_radius 1\nvortex_strength 0\nvortex_axis 0 1 0\n"
                                "speed_limit 3\nlimit_dampen 1\n");
    // Fields left out of the braces keep their defaults and are written too, such as frequency 1
    // and normal 0 1 0. The forces stay untouched, so the collision section follows noise
    // directly.
    const ParticleEffect all = with([](ParticleEffect& e) {
        e.noise = {.enabled = true, .strength = 0.5f, .octaves = 2, .seed = 9};
        e.collision = {.enabled = true, .bounce = 0.25f, .die_on_hit = true};
    });
    EXPECT_EQ(to_text(all), plain +
                                "\n# noise\nenabled true\nstrength 0.5\nfrequency 1\nscroll 0\n"
                                "octaves 2\nseed 9\n"
                                "\n# collision\nenabled true\nheight 0\nnormal 0 1 0\nbounce 0.25\n"
                                "friction 0\nlife_loss 0\ndie_on_hit true\n");
    EXPECT_TRUE(lint_particle(to_text(all)).empty());
}

// Modules with values in their ranges, read back exactly and written again byte for byte, alone
// and in layers.
TEST(FieldModuleText, RandomModulesAreAFixedPoint) {
    std::mt19937 random(28);
    // This range feeds fields that take either sign. The one below, scaled where needed, feeds
    // those that are clamped at 0 or 1, so no drawn value is corrected on reading and equality can
    // be exact.
    std::uniform_real_distribution<float> any(-100.0f, 100.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto vector = [&] {
        return simple_vectors::Vector{any(random), any(random), any(random)};
    };
    // Fills each module about two times out of three and otherwise leaves it at its default, which
    // mixes omitted sections with written ones. Calls share one generator, so the next call gives
    // different modules.
    const auto fields = [&](ParticleEffect& e) {
        if (random() % 3 != 0) {
            e.noise = {.enabled = random() % 2 == 0,
                       .strength = any(random),
                       .frequency = unit(random) * 4.0f,
                       .scroll = any(random),
                       .octaves = 1 + static_cast<std::uint32_t>(random() % 3),
                       .seed = static_cast<std::uint32_t>(random())};
        }
        if (random() % 3 != 0) {
            // The x of the axis is at least 1, which rules out the 0 0 0 that the reader would
            // replace.
            e.forces = {.enabled = random() % 2 == 0,
                        .attractor = vector(),
                        .attractor_strength = any(random),
                        .attractor_radius = unit(random) * 10.0f,
                        .vortex_strength = any(random),
                        .vortex_axis = {1.0f + unit(random), any(random), any(random)},
                        .speed_limit = unit(random) * 50.0f,
                        .limit_dampen = unit(random)};
        }
        if (random() % 3 != 0) {
            // Here y is at least 1 for the same reason: a normal without direction would not read
            // back as written.
            e.collision = {.enabled = random() % 2 == 0,
                           .height = any(random),
                           .normal = {any(random), 1.0f + unit(random), any(random)},
                           .bounce = unit(random),
                           .friction = unit(random),
                           .life_loss = unit(random),
                           .die_on_hit = random() % 2 == 0};
        }
    };
    for (int i = 0; i < 300; ++i) {
        ParticleEffect effect;
        fields(effect);
        const std::string text = to_text(effect);
        ASSERT_EQ(ParticleEffect::parse(text), effect) << text;
        ASSERT_TRUE(lint_particle(text).empty()) << text;

        LayeredEffect layered;
        layered.layers.resize(2);
        layered.layers[0].name = "a";
        layered.layers[1].name = "b";
        // The first layer reuses the effect already checked alone and the second gets new modules,
        // so a section read into the wrong layer makes an emitter differ.
        layered.layers[0].emitter = effect;
        fields(layered.layers[1].emitter);
        const std::string layered_text = to_text(layered);
        const LayeredEffect back = LayeredEffect::parse(layered_text);
        ASSERT_EQ(back.layers.size(), 2u);
        ASSERT_EQ(back.layers[0].emitter, layered.layers[0].emitter) << layered_text;
        ASSERT_EQ(back.layers[1].emitter, layered.layers[1].emitter) << layered_text;
        ASSERT_EQ(to_text(back), layered_text);
    }
}

}  // namespace
}  // namespace brinmote
