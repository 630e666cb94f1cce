// Effects of several layers in the particle system: each layer an emitter of its own, placed,
// delayed and drawn in order, and each layer's particles independent of every other layer.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "src/effect/layered_effect.h"
#include "src/effect/particle_system.h"
#include "src/effect/particle_threads.h"
#include "src/effect/random.h"

namespace brinmote {
namespace {

using simple_vectors::Vector;

constexpr std::size_t thread_counts[] = {1, 2, 3, 8};

ParticleEffect busy(float rate, EmitterShape shape, const char* texture) {
    ParticleEffect effect;
    effect.texture = texture;
    effect.rate = rate;
    effect.burst = 5;
    effect.max_particles = 4000;
    effect.shape = shape;
    effect.lifetime_min = 0.3f;
    effect.lifetime_max = 1.2f;
    effect.speed_min = 0.5f;
    effect.speed_max = 2.0f;
    effect.spin_min = -1.0f;
    effect.spin_max = 1.0f;
    effect.gravity = {0.0f, -1.0f, 0.0f};
    effect.drag = 0.2f;
    return effect;
}

EffectLayer layer(const char* name, ParticleEffect emitter) {
    EffectLayer made;
    made.name = name;
    made.seed = layer_name_seed(name);
    made.emitter = std::move(emitter);
    return made;
}

LayeredEffect campfire() {
    LayeredEffect effect;
    effect.layers = {
        layer("flames", busy(300.0f, {EmitterShape::Cone{0.2f, 15.0f}}, "flames")),
        layer("smoke", busy(200.0f, {EmitterShape::Sphere{0.5f}}, "smoke")),
        layer("sparks", busy(400.0f, {EmitterShape::Point{}}, "sparks")),
    };
    effect.layers[1].offset = {0.0f, 0.5f, 0.0f};
    effect.layers[1].delay = 0.1f;
    return effect;
}

// Every particle of each layer, by layer name, after spawning `effect` twice (one moving) and
// stepping it, on `threads` threads.
std::map<std::string, std::vector<Particle>> run(const LayeredEffect& effect, std::size_t threads) {
    ParticleSystem system;
    system.register_effect("fx", effect);
    ParticleThreads workers(threads);
    workers.parallel_from = 0;
    workers.adaptive = false;
    const std::uint64_t moving = system.spawn("fx", {1.0f, 0.0f, 0.0f});
    system.spawn("fx", {-1.0f, 0.0f, 0.0f});
    for (int step = 0; step < 40; ++step) {
        const float t = static_cast<float>(step) / 30.0f;
        system.set_emitter_motion(moving, {1.0f, t, 0.0f}, {0.0f, 1.0f, 0.0f});
        system.update(1.0f / 30.0f, workers);
    }
    std::map<std::string, std::vector<Particle>> particles;
    for (const ActiveEmitter& running : system.emitters) {
        std::vector<Particle>& list = particles[effect.layers[running.layer].name];
        list.insert(list.end(), running.emitter.particles.begin(), running.emitter.particles.end());
    }
    return particles;
}

bool same_bytes(const std::vector<Particle>& a, const std::vector<Particle>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Particle)) == 0);
}

// Removing, adding, reordering, disabling or editing one layer leaves the others' particles as
// they were, bit for bit; changing a layer's seed changes that layer alone.
TEST(LayeredSystem, EachLayerIsIndependentOfTheOthers) {
    struct Change {
        const char* name;
        void (*apply)(LayeredEffect&);
        const char* changed;  // the layer whose particles differ, if any is left
    };
    const Change changes[] = {
        {"remove smoke", [](LayeredEffect& e) { e.layers.erase(e.layers.begin() + 1); }, ""},
        {"add a layer first",
         [](LayeredEffect& e) {
             e.layers.insert(e.layers.begin(), layer("glow", busy(50.0f, {}, "glow")));
         },
         "glow"},
        {"reorder", [](LayeredEffect& e) { std::swap(e.layers[0], e.layers[2]); }, ""},
        {"disable smoke", [](LayeredEffect& e) { e.layers[1].enabled = false; }, ""},
        {"edit smoke", [](LayeredEffect& e) { e.layers[1].emitter.rate = 90.0f; }, "smoke"},
        {"reseed smoke", [](LayeredEffect& e) { e.layers[1].seed += 1; }, "smoke"},
    };
    for (const std::size_t threads : thread_counts) {
        const auto before = run(campfire(), threads);
        ASSERT_EQ(before.size(), 3u);
        for (const auto& [name, particles] : before) {
            ASSERT_GT(particles.size(), 50u) << name;
        }
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(change.name) + ", threads " + std::to_string(threads));
            LayeredEffect changed = campfire();
            change.apply(changed);
            const auto after = run(changed, threads);
            for (const auto& [name, particles] : before) {
                if (!after.contains(name)) {
                    continue;
                }
                if (name == change.changed) {
                    EXPECT_FALSE(same_bytes(after.at(name), particles)) << name;
                } else {
                    EXPECT_TRUE(same_bytes(after.at(name), particles)) << name;
                }
            }
        }
    }
}

TEST(LayeredSystem, SameParticlesOnEveryThreadCount) {
    const auto one = run(campfire(), 1);
    for (const std::size_t threads : thread_counts) {
        const auto many = run(campfire(), threads);
        ASSERT_EQ(many.size(), one.size());
        for (const auto& [name, particles] : one) {
            EXPECT_TRUE(same_bytes(many.at(name), particles)) << name << ", threads " << threads;
        }
    }
}

// The lone layer of a file without layers draws the spawn's own seed: its emitter starts as an
// emitter of the plain effect always has.
TEST(LayeredSystem, ALoneLayerRunsOnTheSpawnSeed) {
    ParticleSystem plain;
    plain.register_effect("a", busy(100.0f, {}, ""));
    ParticleSystem layered;
    layered.register_effect("a", LayeredEffect::parse(to_text(busy(100.0f, {}, ""))));
    for (int k = 0; k < 3; ++k) {
        plain.spawn("a", {});
        layered.spawn("a", {});
    }
    for (int k = 0; k < 20; ++k) {
        plain.update(0.05f);
        layered.update(0.05f);
    }
    ASSERT_EQ(layered.emitters.size(), plain.emitters.size());
    for (std::size_t i = 0; i < plain.emitters.size(); ++i) {
        EXPECT_EQ(layered.emitters[i].emitter.rng, plain.emitters[i].emitter.rng);
        EXPECT_TRUE(
            same_bytes(layered.emitters[i].emitter.particles, plain.emitters[i].emitter.particles));
    }
    // A named layer with seed 0 does the same, so a file joined from it keeps its particles.
    LayeredEffect renamed = LayeredEffect::parse(to_text(busy(100.0f, {}, "")));
    renamed.layers[0].name = "flames";
    EXPECT_EQ(layer_spawn_seed(1234, 0), 1234u);
    EXPECT_NE(layer_spawn_seed(1234, layer_name_seed("flames")), 1234u);
}

TEST(LayeredSystem, OneSpawnStartsEveryEnabledLayerPlacedAndDelayed) {
    LayeredEffect effect;
    ParticleEffect burst;
    burst.burst = 3;
    burst.lifetime_min = burst.lifetime_max = 10.0f;
    burst.looping = false;
    burst.duration = 0.1f;
    effect.layers = {layer("a", burst), layer("b", burst), layer("c", burst)};
    effect.layers[1].offset = {0.0f, 2.0f, 0.0f};
    effect.layers[1].delay = 0.3f;
    effect.layers[2].enabled = false;
    ParticleSystem system;
    system.register_effect("fx", effect);
    const std::uint64_t id = system.spawn("fx", {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(system.spawn("fx", {}), id + 1);  // one id per spawn, one seed per spawn
    EXPECT_EQ(system.seed, next_seed(next_seed(1)));
    system.emitters.resize(2);  // keep the first spawn's
    ASSERT_EQ(system.emitters[0].id, id);
    ASSERT_EQ(system.emitters[1].id, id);
    EXPECT_EQ(system.emitters[1].position, (Vector{1.0f, 2.0f, 0.0f}));
    EXPECT_NE(system.emitters[0].emitter.rng, system.emitters[1].emitter.rng);

    system.set_emitter_motion(id, {5.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(system.emitters[0].position, (Vector{5.0f, 0.0f, 0.0f}));
    EXPECT_EQ(system.emitters[1].position, (Vector{5.0f, 2.0f, 0.0f}));
    EXPECT_EQ(system.emitters[1].velocity, (Vector{1.0f, 0.0f, 0.0f}));

    system.update(0.25f);
    EXPECT_EQ(system.live_particles("fx", 0), 3u);
    EXPECT_EQ(system.live_particles("fx", 1), 0u);  // still waiting
    system.update(0.25f);                           // the delay ends within this step
    EXPECT_EQ(system.live_particles("fx", 1), 3u);
    EXPECT_EQ(system.live_particles("fx"), 6u);
    EXPECT_EQ(system.live_particles(), 6u);
    // The delayed layer runs only the part of the step after its delay.
    EXPECT_FLOAT_EQ(system.emitters[1].emitter.time, 0.2f);
    for (const Particle& p : system.emitters[1].emitter.particles) {
        EXPECT_FLOAT_EQ(p.age, 0.2f);
    }
}

// A delay that ends exactly with a step: the layer starts with the next one and bursts once.
TEST(LayeredSystem, ADelayEndingWithAStepBurstsOnce) {
    for (const float dt : {0.25f, 0.02f, 0.1f}) {
        ParticleEffect burst;
        burst.burst = 3;
        burst.max_particles = 10;
        burst.lifetime_min = burst.lifetime_max = 10.0f;
        LayeredEffect effect;
        effect.layers = {layer("late", burst)};
        effect.layers[0].delay = 0.1f;
        ParticleSystem system;
        system.register_effect("fx", effect);
        system.spawn("fx", {});
        for (int k = 0; k < 20; ++k) {
            system.update(dt);
        }
        EXPECT_EQ(system.live_particles(), 3u) << dt;
        EXPECT_GT(system.emitters[0].emitter.time, 0.0f) << dt;
    }
}

TEST(LayeredSystem, TheEffectEndsWhenEveryLayerHasEnded) {
    ParticleEffect once;
    once.looping = false;
    once.duration = 0.2f;
    once.rate = 20.0f;
    once.lifetime_min = once.lifetime_max = 0.3f;
    LayeredEffect effect;
    effect.layers = {layer("a", once), layer("b", once)};
    effect.layers[1].delay = 1.0f;
    ParticleSystem system;
    system.register_effect("fx", effect);
    system.spawn("fx", {});
    int steps = 0;
    while (!system.emitters.empty() && steps < 100) {
        system.update(0.1f);
        ++steps;
    }
    // b starts at 1 s, emits until 1.2 s and its last particles live 0.3 s more.
    EXPECT_GE(steps, 14);
    EXPECT_LE(steps, 16);
}

// One group per layer, in layer order, each drawn as its layer says, also when a later spawn
// starts its layers after an earlier spawn's first layer has ended.
TEST(LayeredSystem, CollectGivesOneGroupPerLayerInLayerOrder) {
    ParticleEffect short_lived = busy(50.0f, {}, "first");
    short_lived.looping = false;
    short_lived.duration = 0.05f;
    short_lived.lifetime_min = short_lived.lifetime_max = 0.1f;
    ParticleEffect second = busy(50.0f, {}, "second");
    second.blend = BlendMode::Additive;
    second.sheet_columns = 4;
    LayeredEffect effect;
    effect.layers = {layer("first", short_lived), layer("second", second),
                     layer("third", busy(50.0f, {}, "third"))};
    for (const std::size_t threads : thread_counts) {
        ParticleSystem system;
        ParticleThreads workers(threads);
        workers.parallel_from = 0;
        workers.adaptive = false;
        system.register_effect("fx", effect);
        system.spawn("fx", {});
        for (int k = 0; k < 10; ++k) {
            system.update(0.05f, workers);
        }
        system.spawn("fx", {});  // its first layer now runs after the others' emitters
        system.update(0.01f, workers);
        std::vector<EffectDraw> draws;
        system.collect_into(draws, workers);
        ASSERT_EQ(draws.size(), 3u);
        EXPECT_EQ(draws[0].texture, "first");
        EXPECT_EQ(draws[1].texture, "second");
        EXPECT_EQ(draws[1].blend, BlendMode::Additive);
        EXPECT_EQ(draws[1].sheet_columns, 4u);
        EXPECT_EQ(draws[2].texture, "third");
        const std::vector<EffectDraw> plain = system.collect();
        ASSERT_EQ(plain.size(), 3u);
        for (std::size_t g = 0; g < 3; ++g) {
            EXPECT_EQ(plain[g].texture, draws[g].texture);
            EXPECT_EQ(plain[g].particles.size(), draws[g].particles.size());
        }
    }
}

}  // namespace
}  // namespace brinmote
