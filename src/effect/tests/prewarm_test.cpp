// Prewarm: a layer that starts in its steady state. Its key in the text, and the particles it
// starts with: those of the same layer run for its longest lifetime (or its duration) in fixed
// steps, whatever the number of threads, after its delay if it has one.

#include "src/effect/prewarm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/effect/fixed_step.h"
#include "src/effect/layered_effect.h"
#include "src/effect/particle_lint.h"
#include "src/effect/particle_system.h"
#include "src/effect/particle_threads.h"

namespace brinmote {
namespace {

ParticleEffect smoke() {
    ParticleEffect effect;
    effect.rate = 120.0f;
    effect.burst = 3;
    effect.max_particles = 2000;
    effect.lifetime_min = 1.5f;
    effect.lifetime_max = 4.0f;
    effect.shape.value = EmitterShape::Sphere{0.5f};
    effect.speed_min = 0.2f;
    effect.speed_max = 1.0f;
    effect.spin_min = -1.0f;
    effect.spin_max = 1.0f;
    effect.gravity = {0.0f, 0.5f, 0.0f};
    effect.drag = 0.3f;
    return effect;
}

LayeredEffect two_layers(bool prewarm, float delay) {
    LayeredEffect effect;
    effect.layers.resize(2);
    effect.layers[0].name = "base";
    effect.layers[0].seed = layer_name_seed("base");
    effect.layers[0].emitter = smoke();
    effect.layers[0].emitter.rate = 10.0f;
    effect.layers[1].name = "smoke";
    effect.layers[1].seed = layer_name_seed("smoke");
    effect.layers[1].offset = {1.0f, 0.0f, 0.0f};
    effect.layers[1].delay = delay;
    effect.layers[1].prewarm = prewarm;
    effect.layers[1].emitter = smoke();
    return effect;
}

bool same_particles(const Emitter& a, const Emitter& b) {
    return a.particles.size() == b.particles.size() && a.rng == b.rng && a.time == b.time &&
           a.rate_accumulator == b.rate_accumulator && a.active == b.active &&
           (a.particles.empty() || std::memcmp(a.particles.data(), b.particles.data(),
                                               a.particles.size() * sizeof(Particle)) == 0);
}

TEST(Prewarm, TheKeyIsReadWrittenWhenTrueAndLinted) {
    const LayeredEffect read =
        LayeredEffect::parse("# layer smoke\nprewarm true\n# emit\nrate 5\n");
    ASSERT_EQ(read.layers.size(), 1u);
    EXPECT_TRUE(read.layers[0].prewarm);
    EXPECT_EQ(LayeredEffect::parse(to_text(read)), read);
    EXPECT_NE(to_text(read).find("\nprewarm true\n"), std::string::npos);
    // Off, the default, is not written: files without it stay as they are.
    LayeredEffect off = two_layers(false, 0.0f);
    EXPECT_EQ(to_text(off).find("prewarm"), std::string::npos);
    EXPECT_FALSE(LayeredEffect::parse(to_text(off)).layers[1].prewarm);
    // A lone layer that prewarms needs its header to say so.
    LayeredEffect lone = LayeredEffect(smoke());
    lone.layers[0].prewarm = true;
    EXPECT_FALSE(is_lone_layer(lone));
    EXPECT_TRUE(LayeredEffect::parse(to_text(lone)).layers[0].prewarm);
    EXPECT_EQ(lint_particle("# layer a\nprewarm yes\n"),
              (std::vector<LintFinding>{
                  {2, "layer 'a': prewarm value 'yes' is neither true nor false, using false"}}));
    EXPECT_FALSE(LayeredEffect::parse("# layer a\nprewarm yes\n").layers[0].prewarm);
    EXPECT_TRUE(lint_particle("# layer a\nprewarm false\n").empty());
}

TEST(Prewarm, StepsAreTheLongestLifetimeOrTheDurationWithinTheLimit) {
    ParticleEffect effect = smoke();
    EXPECT_EQ(prewarm_steps(effect), 240u);  // 4 s
    effect.lifetime_min = 5.0f;              // the larger of the two, whichever it is
    EXPECT_EQ(prewarm_steps(effect), 300u);
    effect.looping = false;
    effect.duration = 0.7f;
    EXPECT_EQ(prewarm_steps(effect), 42u);
    effect.duration = 1e30f;
    EXPECT_EQ(prewarm_steps(effect), steps_at(k_longest_prewarm));
    effect.duration = -1.0f;
    EXPECT_EQ(prewarm_steps(effect), 0u);
}

// At its spawn a prewarmed layer holds what the same layer holds after its prewarm steps; the
// layer beside it is untouched. The same for every number of threads, later steps included.
TEST(Prewarm, ALayerStartsAsItWouldBeAfterItsPrewarmSteps) {
    ParticleSystem cold;
    cold.register_effect("e", two_layers(false, 0.0f));
    cold.spawn("e", {0.0f, 1.0f, 0.0f});
    for (std::uint64_t i = 0; i < prewarm_steps(smoke()); ++i) {
        cold.emitters[1].emitter.update(smoke(), k_fixed_step, cold.emitters[1].position, {},
                                        cold.wind);
    }
    for (const std::size_t threads : {1u, 2u, 3u}) {
        SCOPED_TRACE(threads);
        ParticleSystem warm;
        warm.register_effect("e", two_layers(true, 0.0f));
        warm.spawn("e", {0.0f, 1.0f, 0.0f});
        ASSERT_EQ(warm.emitters.size(), 2u);
        EXPECT_GT(warm.emitters[1].emitter.particles.size(), 300u);
        EXPECT_TRUE(warm.emitters[0].emitter.particles.empty());
        EXPECT_TRUE(same_particles(warm.emitters[1].emitter, cold.emitters[1].emitter));
        ParticleSystem reference = warm;
        ParticleThreads workers(threads);
        workers.parallel_from = 0;
        workers.adaptive = false;
        for (int step = 0; step < 30; ++step) {
            warm.update(k_fixed_step, workers);
            reference.update(k_fixed_step);
        }
        EXPECT_TRUE(same_particles(warm.emitters[1].emitter, reference.emitters[1].emitter));
    }
}

// A delayed layer shows nothing while it waits and starts warm.
TEST(Prewarm, ADelayedLayerPrewarmsWhenItStarts) {
    for (const std::size_t threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        ParticleSystem system;
        ParticleThreads workers(threads);
        workers.parallel_from = 0;
        workers.adaptive = false;
        system.register_effect("e", two_layers(true, 0.5f));
        system.spawn("e", {});
        // Half a second: the delay's end falls at the 30th step, give or take one for rounding.
        for (int step = 0; step < 29; ++step) {
            system.update(k_fixed_step, workers);
            ASSERT_TRUE(system.emitters[1].emitter.particles.empty()) << step;
        }
        system.update(k_fixed_step, workers);
        system.update(k_fixed_step, workers);
        EXPECT_GT(system.emitters[1].emitter.particles.size(), 300u);
        EXPECT_FALSE(system.emitters[1].prewarm);
    }
}

TEST(Prewarm, AOneShotLayerStartsAtItsEnd) {
    LayeredEffect effect = two_layers(true, 0.0f);
    effect.layers[1].emitter.looping = false;
    effect.layers[1].emitter.duration = 0.5f;
    ParticleSystem system;
    system.register_effect("e", effect);
    system.spawn("e", {});
    EXPECT_FALSE(system.emitters[1].emitter.active);
    EXPECT_GT(system.emitters[1].emitter.particles.size(), 30u);
}

}  // namespace
}  // namespace brinmote
