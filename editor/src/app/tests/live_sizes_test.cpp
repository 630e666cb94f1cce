/*
 * Runs a real particle system and samples the particles of one effect, chosen by name, as points
 * whose x is the age as a share of life and whose y is the size. A separate cost guard is fed
 * durations and answers whether the sampling may go on.
 */
#include "editor/src/app/live_sizes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <vector>

#include "src/effect/particle_effect.h"
#include "src/effect/particle_system.h"

namespace {

using namespace std::chrono_literals;
using brinmote::CurveKey;

// An effect that keeps about `rate` particles alive, each living one second.
brinmote::ParticleEffect steady(float rate, brinmote::Curve size) {
    // The lifetime is not set here, so the one second comes from the effect's default. At a rate
    // of 200 about 200 particles live at once, far below the cap of 10000.
    brinmote::ParticleEffect effect;
    effect.rate = rate;
    effect.max_particles = 10000;
    effect.size = std::move(size);
    return effect;
}

TEST(LiveSizes, AFewParticlesOfTheEffectAtTheirAgesOnItsCurve) {
    brinmote::ParticleSystem system;
    const brinmote::Curve curve{{{0.0f, 0.2f}, {0.5f, 1.5f}, {1.0f, 0.0f}}};
    system.register_effect("preview", steady(200.0f, curve));
    // A constant size of 9 lies far above the preview curve's peak of 1.5, so a point taken from
    // the wrong effect fails the size check below.
    system.register_effect("other", steady(200.0f, brinmote::Curve::linear(9.0f, 9.0f)));
    system.spawn("other", {});
    system.spawn("preview", {});
    system.spawn("preview", {});
    // Sixty steps make one second, a whole life, so the ages fill the range from 0 to 1.
    for (int i = 0; i < 60; ++i) {
        system.update(1.0f / 60.0f);
    }
    std::vector<CurveKey> points = {{5.0f, 5.0f}};  // replaced, not appended to
    brinmote_editor::sample_live_sizes(system, "preview", 12, points);
    ASSERT_EQ(points.size(), 12u);
    // Particles born in the same step can share an age, so twelve points need not give twelve
    // entries.
    std::set<float> ages;
    for (const CurveKey& point : points) {
        EXPECT_GE(point.x, 0.0f);
        EXPECT_LE(point.x, 1.0f);
        EXPECT_EQ(point.y, curve.sample(point.x)) << "not the size the simulation gives";
        ages.insert(point.x);
    }
    // Spread over the particles, not the first few of one emitter.
    EXPECT_GT(ages.size(), 6u);
    EXPECT_GT(*ages.rbegin() - *ages.begin(), 0.5f);
}

TEST(LiveSizes, FewerParticlesThanWantedAreAllTaken) {
    brinmote::ParticleSystem system;
    // No rate and a burst of 3 give three particles of one age: at 0.25 the line from 1 to 0
    // stands at 0.75.
    brinmote::ParticleEffect effect = steady(0.0f, brinmote::Curve::linear(1.0f, 0.0f));
    effect.burst = 3;
    system.register_effect("preview", effect);
    system.spawn("preview", {});
    system.update(0.25f);
    std::vector<CurveKey> points;
    brinmote_editor::sample_live_sizes(system, "preview", 12, points);
    ASSERT_EQ(points.size(), 3u);
    for (const CurveKey& point : points) {
        EXPECT_FLOAT_EQ(point.x, 0.25f);
        EXPECT_FLOAT_EQ(point.y, 0.75f);
    }
    brinmote_editor::sample_live_sizes(system, "missing", 12, points);
    EXPECT_TRUE(points.empty());
}

TEST(LiveSizes, TheOverlayStopsOnlyWhenItStaysTooCostly) {
    brinmote_editor::LiveSizesCost cheap;
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(cheap.within_budget(2us));
    }
    // One stalled frame is not the overlay's cost.
    EXPECT_TRUE(cheap.within_budget(1ms));
    // The same 1 ms that passed once after a hundred cheap readings must be refused within twenty
    // calls when it keeps coming.
    brinmote_editor::LiveSizesCost costly;
    bool within = true;
    for (int i = 0; i < 20 && within; ++i) {
        within = costly.within_budget(1ms);
    }
    EXPECT_FALSE(within);
}

}  // namespace
