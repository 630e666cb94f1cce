/*
 * Drives a particle system through its public face: effects are registered by name, spawn starts
 * emitters, update steps time, and the results are read from the emitter list or from the draw
 * groups that collect builds. A running emitter follows whatever effect is registered under its
 * name at that moment. Expected values are fixed numbers compared exactly, floats included, so a
 * change in the order of arithmetic or of random draws makes a test fail. The tests share no
 * state; each builds its own system and can run in any order.
 */
#include "src/effect/particle_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace brinmote {
namespace {

using simple_vectors::Vector;

// The generator state of the first emitter that a fresh system starts. The seed 1 goes through one
// multiply-and-add step, giving 1015568748, and the emitter gets that number with its lowest bit
// set.
constexpr std::uint32_t first_state = 1015568749u;  // (1 * 1664525 + 1013904223) | 1

// A point emitter whose particles live long enough not to die during a test.
ParticleEffect long_lived() {
    ParticleEffect effect;
    // Equal bounds pin the lifetime to 100 seconds, while no test here simulates more than about
    // two.
    effect.lifetime_min = 100.0f;
    effect.lifetime_max = 100.0f;
    // Far above what the tests emit, so no count below is cut short by the cap.
    effect.max_particles = 100000;
    return effect;
}

// Counts the particles of stopped emitters as well, since these stay in the list until their last
// particle is gone.
std::size_t live(const ParticleSystem& system) {
    std::size_t n = 0;
    for (const ActiveEmitter& e : system.emitters) {
        n += e.emitter.particles.size();
    }
    return n;
}

// Looks a group up by texture so that tests need not know the order of the groups. The result
// points into draws and is good only while that vector is left alone. It is null when nothing
// matches, and the first match when several do.
const EffectDraw* group_with_texture(const std::vector<EffectDraw>& draws,
                                     const std::string& texture) {
    const auto it = std::find_if(draws.begin(), draws.end(),
                                 [&](const EffectDraw& d) { return d.texture == texture; });
    return it == draws.end() ? nullptr : &*it;
}

// Refused calls use up ids too: missing, fire, missing, fire give 1, 2, 3, 4, and only 2 and 4
// have an emitter. An id alone therefore does not tell whether anything started.
TEST(ParticleSystem, IdsAreUsedUpEvenWhenNothingStarts) {
    ParticleSystem system;
    EXPECT_EQ(system.spawn("missing", {}), 1u);
    EXPECT_TRUE(system.emitters.empty());
    EXPECT_EQ(system.seed, 1u);  // a refused start leaves the seed sequence alone

    system.register_effect("fire", long_lived());
    EXPECT_EQ(system.spawn("fire", {}), 2u);
    EXPECT_EQ(system.spawn("missing", {}), 3u);
    EXPECT_EQ(system.spawn("fire", {1.0f, 2.0f, 3.0f}), 4u);

    ASSERT_EQ(system.emitters.size(), 2u);
    const ActiveEmitter& first = system.emitters[0];
    EXPECT_EQ(first.id, 2u);
    EXPECT_EQ(first.name, "fire");
    EXPECT_EQ(first.emitter.rng, first_state);
    EXPECT_EQ(first.emitter.tint, opaque_white);
    EXPECT_TRUE(first.emitter.active);
    EXPECT_EQ(first.velocity, (Vector{}));
    // The multiplier and the increment are both odd, so the stored seed alternates between odd and
    // even. Stepping from the odd 1015568749 that the first emitter got would give an even number
    // here; the odd result shows that the step started from 1015568748.
    const ActiveEmitter& second = system.emitters[1];
    EXPECT_EQ(second.id, 4u);
    EXPECT_EQ(second.emitter.rng, 1586005467u);  // already odd
    EXPECT_EQ(second.position, (Vector{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(system.seed, 1586005467u);

    // An even step result is the case that tells the two values apart: the emitter gets 2165703039
    // while the system keeps 2165703038.
    system.spawn_tinted("fire", {}, {0.5f, 0.5f, 0.5f, 1.0f});
    EXPECT_EQ(system.emitters[2].emitter.rng, 2165703039u);
    EXPECT_EQ(system.seed, 2165703038u);  // the stored seed keeps its lowest bit
    EXPECT_EQ(system.emitters[2].emitter.tint, (Color{0.5f, 0.5f, 0.5f, 1.0f}));
}

// Particles age in the update that makes them and die once their age reaches 0.6. Updates 0 to 3
// each make one; the first is 0.25, 0.5 and then 0.75 old, so it goes in update 2. Time reaches
// the duration in update 3, which still emits its particle but leaves the emitter inactive. That
// last particle dies in update 5, and the emitter goes with it.
TEST(ParticleSystem, NonLoopingEmitterStopsAtItsDurationAndLeavesWhenEmpty) {
    ParticleEffect effect;
    effect.looping = false;
    effect.duration = 1.0f;
    effect.rate = 4.0f;  // one particle per quarter second
    effect.lifetime_min = 0.6f;
    effect.lifetime_max = 0.6f;
    ParticleSystem system;
    system.register_effect("once", effect);
    system.spawn("once", {});

    const std::vector<std::size_t> live_after = {1, 2, 2, 2, 1, 0};
    // One entry shorter than live_after, because after the sixth update there is no emitter left
    // whose flag could be read.
    const std::vector<bool> active_after = {true, true, true, false, false};
    for (std::size_t k = 0; k < live_after.size(); ++k) {
        system.update(0.25f);
        EXPECT_EQ(live(system), live_after[k]) << "update " << k;
        if (k < active_after.size()) {
            ASSERT_EQ(system.emitters.size(), 1u) << "update " << k;
            EXPECT_EQ(system.emitters[0].emitter.active, active_after[k]) << "update " << k;
        }
    }
    EXPECT_TRUE(system.emitters.empty());
}

// A step of 0.01 takes a new particle to exactly its raised lifetime of 0.01, and reaching the
// lifetime already counts as dead. The burst of three is gone before collect can see it.
TEST(ParticleSystem, ParticleLivingNoLongerThanTheStepIsNeverDrawn) {
    ParticleEffect effect;
    effect.burst = 3;
    effect.lifetime_min = 0.0f;
    effect.lifetime_max = 0.0f;  // raised to 0.01
    ParticleSystem system;
    system.register_effect("flash", effect);
    system.spawn("flash", {});
    system.update(0.01f);
    EXPECT_EQ(live(system), 0u);
    const std::vector<EffectDraw> draws = system.collect();
    ASSERT_EQ(draws.size(), 1u);  // the emitter is still active: its group is there, empty
    EXPECT_TRUE(draws[0].particles.empty());
}

// Wind and gravity act as accelerations, drag then scales the velocity by 1 - drag * dt, and the
// position moves by the new velocity. In the first step x velocity is (0 + 0.1) * 0.95 = 0.095, y
// velocity is (2 - 1) * 0.95 = 0.95, and the position becomes 0.0095 and 0.095. Moving by the old
// velocity would give y = 0.2 instead.
TEST(ParticleSystem, IntegratesVelocityPositionAndRotationExactly) {
    ParticleEffect effect = long_lived();
    effect.burst = 1;
    effect.speed_min = 2.0f;
    effect.speed_max = 2.0f;
    effect.spin_min = 3.0f;
    effect.spin_max = 3.0f;
    effect.gravity = {0.0f, -10.0f, 0.0f};
    effect.drag = 0.5f;
    ParticleSystem system;
    system.wind = {1.0f, 0.0f, 0.0f};
    system.register_effect("fall", effect);
    system.spawn("fall", {});

    struct Expected {
        float age;
        Vector velocity;
        Vector position;
        float rotation;
    };
    // Hex literals name one exact float each. Regrouping the arithmetic of a step can change its
    // rounding and fail these checks, even where the decimal values look the same.
    const std::vector<Expected> expected = {
        {0x1.99999ap-4f,
         {0x1.851eb8p-4f, 0x1.e66666p-1f, 0.0f},
         {0x1.374bc6p-7f, 0x1.851eb8p-4f, 0.0f},
         0x1.333334p-2f},
        {0x1.99999ap-3f,
         {0x1.7b6458p-3f, -0x1.851ebep-5f, 0.0f},
         {0x1.cb295cp-6f, 0x1.71a9fcp-4f, 0.0f},
         0x1.333334p-1f},
        {0x1.333334p-2f,
         {0x1.157dbep-2f, -0x1.fd8106p-1f, 0.0f},
         {0x1.c392ep-5f, -0x1.2f838p-7f, 0.0f},
         0x1.cccccep-1f},
    };
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        system.update(0.1f);
        ASSERT_EQ(live(system), 1u);
        const Particle& p = system.emitters[0].emitter.particles[0];
        EXPECT_EQ(p.age, expected[k].age);
        EXPECT_EQ(p.velocity, expected[k].velocity);
        EXPECT_EQ(p.position, expected[k].position);
        EXPECT_EQ(p.rotation, expected[k].rotation);
    }
}

TEST(ParticleSystem, DistanceEmissionFollowsTheEmitterVelocity) {
    ParticleEffect effect = long_lived();
    effect.rate_distance = 5.0f;
    ParticleSystem system;
    system.register_effect("trail", effect);
    const std::uint64_t id = system.spawn("trail", {});

    // Time alone emits nothing here, and nothing is saved up for later either: once the emitter
    // moves, the count is exactly 10.
    for (int k = 0; k < 10; ++k) {
        system.update(0.1f);
    }
    EXPECT_EQ(live(system), 0u);  // standing still

    // Each step covers 2 * 0.1 = 0.2 units, and 0.2 * 5 makes one particle. Particles do not
    // inherit this velocity, so the first one still sits at x = 3 after the loop.
    system.set_emitter_motion(id, {3.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f});
    for (int k = 0; k < 10; ++k) {
        system.update(0.1f);
    }
    EXPECT_EQ(live(system), 10u);  // 2 units per second, 5 per unit, for one second
    // New particles start where the emitter is now.
    EXPECT_EQ(system.emitters[0].emitter.particles[0].position, (Vector{3.0f, 0.0f, 0.0f}));
}

TEST(ParticleSystem, SetEmitterMotionIgnoresUnknownAndEndedIds) {
    ParticleEffect once;
    once.looping = false;
    once.duration = 0.1f;
    ParticleSystem system;
    system.register_effect("once", once);
    system.register_effect("stay", long_lived());
    const std::uint64_t ended = system.spawn("once", {});
    const std::uint64_t staying = system.spawn("stay", {});
    // One step of 0.5 passes the duration of 0.1, and with no particles to wait for, the ended
    // emitter leaves the list in the same update.
    system.update(0.5f);
    ASSERT_EQ(system.emitters.size(), 1u);

    // An owner may still hold the id of an emitter that has ended, so a late call has to do
    // nothing. Values of 9 would show in the remaining emitter if it were taken for the ended one.
    system.set_emitter_motion(ended, {9.0f, 9.0f, 9.0f}, {9.0f, 9.0f, 9.0f});
    system.set_emitter_motion(1000, {9.0f, 9.0f, 9.0f}, {9.0f, 9.0f, 9.0f});
    EXPECT_EQ(system.emitters[0].id, staying);
    EXPECT_EQ(system.emitters[0].position, (Vector{}));
    EXPECT_EQ(system.emitters[0].velocity, (Vector{}));
}

TEST(ParticleSystem, UpdateDropsEmittersOfUnregisteredEffectsAndKeepsOrder) {
    ParticleEffect once;
    once.looping = false;
    once.duration = 0.1f;
    ParticleSystem system;
    system.register_effect("a", long_lived());
    system.register_effect("b", long_lived());
    system.register_effect("once", once);
    system.spawn("a", {});     // 1
    system.spawn("once", {});  // 2
    system.spawn("b", {});     // 3
    system.spawn("a", {});     // 4
    // Takes the effect away from under emitter 3. The emitter itself stays in the list until the
    // next update, and collect gives it no group meanwhile.
    system.effects.erase("b");

    EXPECT_EQ(system.collect().size(), 2u);  // "a" and "once"; "b" is no longer registered
    // Emitter 2 goes because it is past its duration and empty, emitter 3 because its effect is
    // gone. The others have to keep their order, since records within a group follow emitter
    // order.
    system.update(0.5f);
    std::vector<std::uint64_t> ids;
    for (const ActiveEmitter& e : system.emitters) {
        ids.push_back(e.id);
    }
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 4}));
}

TEST(ParticleSystem, CollectGroupsParticlesByEffect) {
    ParticleSystem system;
    EXPECT_TRUE(system.collect().empty());
    system.register_effect("unused", long_lived());
    EXPECT_TRUE(system.collect().empty());

    ParticleEffect sparks = long_lived();
    sparks.texture = "spark";
    sparks.sheet_columns = 4;
    sparks.sheet_rows = 2;
    sparks.blend = BlendMode::Additive;
    sparks.burst = 2;
    // A range of speeds spreads the particles of a burst, so the order check below can tell them
    // apart.
    sparks.speed_min = 0.0f;
    sparks.speed_max = 1.0f;
    ParticleEffect smoke = long_lived();
    smoke.texture = "smoke";
    smoke.burst = 1;
    system.register_effect("sparks", sparks);
    system.register_effect("smoke", smoke);
    system.spawn("sparks", {1.0f, 0.0f, 0.0f});
    system.spawn("smoke", {});
    // The spark group now has to gather records from emitters 0 and 2 with another effect between
    // them: 2 + 2 = 4.
    system.spawn("sparks", {2.0f, 0.0f, 0.0f});
    system.update(0.5f);

    const std::vector<EffectDraw> draws = system.collect();
    ASSERT_EQ(draws.size(), 2u);
    const EffectDraw* spark_group = group_with_texture(draws, "spark");
    const EffectDraw* smoke_group = group_with_texture(draws, "smoke");
    ASSERT_NE(spark_group, nullptr);
    ASSERT_NE(smoke_group, nullptr);
    EXPECT_EQ(spark_group->sheet_columns, 4u);
    EXPECT_EQ(spark_group->sheet_rows, 2u);
    EXPECT_EQ(spark_group->blend, BlendMode::Additive);
    EXPECT_EQ(smoke_group->blend, BlendMode::Alpha);
    EXPECT_EQ(smoke_group->particles.size(), 1u);

    // Emitter order, then particle order.
    std::vector<Vector> expected;
    for (std::size_t e : {0u, 2u}) {
        for (const Particle& p : system.emitters[e].emitter.particles) {
            expected.push_back(p.position);
        }
    }
    std::vector<Vector> got;
    for (const ParticleRender& r : spark_group->particles) {
        got.push_back(r.position);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got.size(), 4u);
}

TEST(ParticleSystem, RenderRecordsSampleTheEffectAtTheNormalisedAge) {
    ParticleEffect effect;
    effect.burst = 3;
    effect.lifetime_min = 1.0f;
    effect.lifetime_max = 4.0f;
    effect.spin_min = 1.0f;
    effect.spin_max = 2.0f;
    effect.size = Curve::from_keys({{0.0f, 0.5f}, {0.3f, 2.0f}, {1.0f, 0.0f}});
    effect.color = Gradient::from_stops(
        {{0.0f, {1.0f, 0.5f, 0.25f, 1.0f}}, {0.5f, {0.0f, 1.0f, 0.75f, 0.5f}}});
    // The green factor of 2 can take the product above 1. The check below expects the plain
    // product, so colours are not clamped here.
    const Color tint = {0.5f, 2.0f, 1.0f, 0.25f};
    ParticleSystem system;
    system.register_effect("fx", effect);
    system.spawn_tinted("fx", {}, tint);
    for (int k = 0; k < 3; ++k) {
        system.update(0.2f);  // younger than the shortest lifetime
    }
    const std::vector<EffectDraw> draws = system.collect();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<Particle>& particles = system.emitters[0].emitter.particles;
    ASSERT_EQ(draws[0].particles.size(), particles.size());
    ASSERT_FALSE(particles.empty());
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const Particle& p = particles[i];
        const ParticleRender& r = draws[0].particles[i];
        // Ages are about 0.6 and lifetimes run from 1 to 4, so t lies between about 0.15 and 0.6,
        // a range that holds the size key at 0.3 and the colour stop at 0.5. The samples are
        // compared exactly, so this has to round as the system's own division does.
        const float t = std::min(1.0f, std::max(0.0f, p.age / p.lifetime));
        EXPECT_EQ(r.life, t);
        EXPECT_GT(t, 0.0f);
        EXPECT_LT(t, 1.0f);
        EXPECT_EQ(r.size, effect.size.sample(t));
        const Color c = effect.color.sample(t);
        EXPECT_EQ(r.color, (Color{c[0] * tint[0], c[1] * tint[1], c[2] * tint[2], c[3] * tint[3]}));
        EXPECT_EQ(r.position, p.position);
        EXPECT_EQ(r.rotation, p.rotation);
    }
}

TEST(ParticleSystem, EmptyCurveAndGradientDrawAsOneAndWhite) {
    ParticleEffect effect = long_lived();
    effect.burst = 1;
    effect.size.keys.clear();
    effect.color.stops.clear();
    ParticleSystem system;
    system.register_effect("bare", effect);
    system.spawn("bare", {});
    // One step of 0.5 over a lifetime of 100 gives the life of 0.005 checked below.
    system.update(0.5f);
    const std::vector<EffectDraw> draws = system.collect();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].particles.size(), 1u);
    EXPECT_EQ(draws[0].particles[0].size, 1.0f);
    EXPECT_EQ(draws[0].particles[0].color, opaque_white);
    EXPECT_EQ(draws[0].particles[0].life, 0.005f);
}

// Emitters find their effect by name, so registering again needs no restart: collect shows the new
// texture at once, and emission follows at the next update.
TEST(ParticleSystem, ReRegisteringChangesRunningEmittersFromTheNextUpdate) {
    ParticleEffect quiet = long_lived();
    quiet.texture = "old";
    ParticleSystem system;
    system.register_effect("preview", quiet);
    system.spawn("preview", {});
    system.update(0.25f);
    EXPECT_EQ(live(system), 0u);

    ParticleEffect busy = long_lived();
    busy.texture = "new";
    busy.rate = 10.0f;
    busy.shape = {EmitterShape::Line{4.0f}};
    system.register_effect("preview", busy);
    EXPECT_EQ(system.effects.size(), 1u);
    EXPECT_EQ(system.collect()[0].texture, "new");
    // A quarter second at 10 per second is 2.5 particles, so two are born and the half is left
    // over.
    system.update(0.25f);
    ASSERT_EQ(live(system), 2u);
    // Line shape: spread along x.
    EXPECT_NE(system.emitters[0].emitter.particles[0].position.x, 0.0f);

    // The particles keep their state when the effect changes again.
    const std::vector<Particle> before = system.emitters[0].emitter.particles;
    system.register_effect("preview", quiet);
    ASSERT_EQ(system.emitters[0].emitter.particles.size(), before.size());
    EXPECT_EQ(system.emitters[0].emitter.particles[0].position, before[0].position);
}

TEST(ParticleSystem, CollectIntoReusesAndTrimsTheGroups) {
    ParticleEffect a = long_lived();
    a.texture = "a";
    a.burst = 3;
    ParticleSystem system;
    system.register_effect("a", a);
    system.spawn("a", {});
    system.update(0.1f);

    // Three old groups go in and one has to come out, so a caller can keep one vector from frame
    // to frame without clearing it.
    std::vector<EffectDraw> draws(3);
    draws[2].texture = "stale";
    draws[2].particles.resize(7);
    system.collect_into(draws);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, "a");
    EXPECT_EQ(draws[0].particles.size(), 3u);

    system.collect_into(draws);  // the old records are replaced, not appended to
    EXPECT_EQ(draws[0].particles.size(), 3u);
}

TEST(ParticleSystem, ManyEffectsKeepTheirOwnGroups) {
    ParticleSystem system;
    for (int k = 0; k < 40; ++k) {
        ParticleEffect effect = long_lived();
        effect.texture = "t" + std::to_string(k);
        effect.burst = static_cast<std::uint32_t>(k % 3);
        system.register_effect(effect.texture, effect);
    }
    // The second round puts the two emitters of an effect 40 places apart, so each record list has
    // to be found again after 39 others.
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < 40; ++k) {
            system.spawn("t" + std::to_string(k), {});
        }
    }
    system.update(0.1f);
    const std::vector<EffectDraw> draws = system.collect();
    // Effects whose k % 3 is 0 emit nothing but still get a group. As examples, t1 ends with 2 * 1
    // = 2 records and t2 with 2 * 2 = 4.
    ASSERT_EQ(draws.size(), 40u);
    for (int k = 0; k < 40; ++k) {
        const EffectDraw* d = group_with_texture(draws, "t" + std::to_string(k));
        ASSERT_NE(d, nullptr) << k;
        EXPECT_EQ(d->particles.size(), 2u * static_cast<std::size_t>(k % 3)) << k;
    }
}

}  // namespace
}  // namespace brinmote
