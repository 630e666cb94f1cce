// Seeking to an exact moment: the state after round(T x 60) fixed steps from the spawn, bit for
// bit the state of stepping there from the start, whichever snapshot it restores and however
// many threads share the steps; the snapshots' interval and memory budget.

#include "src/effect/timeline.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "src/effect/layered_effect.h"
#include "src/effect/particle_system.h"
#include "src/effect/particle_threads.h"

namespace brinmote {
namespace {

constexpr std::size_t thread_counts[] = {1, 2, 3};

// A layered effect drawn at random: emission, lifetimes, motion, delays, looping or not.
LayeredEffect random_layers(std::mt19937& random) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto between = [&](float low, float high) { return low + (high - low) * unit(random); };
    LayeredEffect effect;
    effect.layers.resize(1 + random() % 3);
    for (std::size_t k = 0; k < effect.layers.size(); ++k) {
        EffectLayer& layer = effect.layers[k];
        layer.name = "l" + std::to_string(k);
        layer.seed = static_cast<std::uint32_t>(random());
        layer.delay = static_cast<float>(random() % 3) * 0.2f;
        ParticleEffect& e = layer.emitter;
        e.shape.value = random() % 2 == 0 ? EmitterShape::Value{EmitterShape::Sphere{0.5f}}
                                          : EmitterShape::Value{EmitterShape::Cone{0.2f, 30.0f}};
        e.max_particles = 200 + random() % 3000;
        e.looping = random() % 3 != 0;
        e.duration = between(0.2f, 2.0f);
        e.rate = between(0.0f, 1500.0f);
        e.burst = static_cast<std::uint32_t>(random() % 100);
        e.lifetime_min = between(0.1f, 1.0f);
        e.lifetime_max = between(e.lifetime_min, 2.5f);
        e.speed_min = between(0.0f, 2.0f);
        e.speed_max = between(e.speed_min, 4.0f);
        e.spin_min = between(-3.0f, 0.0f);
        e.spin_max = between(0.0f, 3.0f);
        e.gravity = {between(-1.0f, 1.0f), between(-5.0f, 1.0f), 0.0f};
        e.drag = between(0.0f, 2.0f);
    }
    return effect;
}

ParticleSystem spawned(const LayeredEffect& effect) {
    ParticleSystem system;
    system.register_effect("preview", effect);
    system.spawn("preview", {});
    return system;
}

// The reference: stepped from the spawn on one thread, as `mote sim` does.
ParticleSystem stepped(const LayeredEffect& effect, std::uint64_t steps) {
    ParticleSystem system = spawned(effect);
    for (std::uint64_t i = 0; i < steps; ++i) {
        system.update(1.0f / 60.0f);
    }
    return system;
}

// Every field of every emitter, the particle lists byte for byte, the sequences.
void expect_same_state(const ParticleSystem& sought, const ParticleSystem& reference) {
    EXPECT_EQ(sought.next_id, reference.next_id);
    EXPECT_EQ(sought.seed, reference.seed);
    ASSERT_EQ(sought.emitters.size(), reference.emitters.size());
    for (std::size_t i = 0; i < reference.emitters.size(); ++i) {
        const ActiveEmitter& a = sought.emitters[i];
        const ActiveEmitter& b = reference.emitters[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.layer, b.layer);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a.wait), std::bit_cast<std::uint32_t>(b.wait));
        EXPECT_EQ(a.emitter.rng, b.emitter.rng);
        EXPECT_EQ(a.emitter.active, b.emitter.active);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a.emitter.time),
                  std::bit_cast<std::uint32_t>(b.emitter.time));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a.emitter.rate_accumulator),
                  std::bit_cast<std::uint32_t>(b.emitter.rate_accumulator));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(a.emitter.distance_accumulator),
                  std::bit_cast<std::uint32_t>(b.emitter.distance_accumulator));
        ASSERT_EQ(a.emitter.particles.size(), b.emitter.particles.size()) << "emitter " << i;
        ASSERT_TRUE(a.emitter.particles.empty() ||
                    std::memcmp(a.emitter.particles.data(), b.emitter.particles.data(),
                                a.emitter.particles.size() * sizeof(Particle)) == 0)
            << "emitter " << i;
    }
}

TEST(Timeline, ATimeIsItsRoundedNumberOfFixedSteps) {
    struct Case {
        double seconds;
        std::uint64_t steps;
    };
    const Case cases[] = {
        {0.0, 0},
        {1.0, 60},
        {1.23, 74},  // 73.8
        {0.7, 42},
        {0.49 / 60.0, 0},
        {0.51 / 60.0, 1},
        {-2.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e30, k_most_fixed_steps},
        {std::numeric_limits<double>::infinity(), k_most_fixed_steps},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(steps_at(c.seconds), c.steps) << c.seconds;
    }
    EXPECT_EQ(steps_at(time_at(123)), 123u);
}

// Seeks to random moments in random order, forwards and back, before any snapshot exists and
// after many do, with a budget that holds only some of them.
TEST(Timeline, ASeekGivesTheStateOfSteppingFromTheStartForEveryThreadCount) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        const LayeredEffect effect = random_layers(random);
        std::vector<std::uint64_t> targets;
        for (int k = 0; k < 6; ++k) {
            targets.push_back(random() % 400);
        }
        for (const std::size_t threads : thread_counts) {
            SCOPED_TRACE("effect " + std::to_string(seed) + ", threads " + std::to_string(threads));
            ParticleSystem system = spawned(effect);
            ParticleThreads workers(threads);
            workers.parallel_from = 0;  // split even the smallest steps
            workers.adaptive = false;
            Timeline timeline = start_timeline(system);
            timeline.snapshot_every = 15 + seed * 5;
            // Room for a few snapshots only on the larger effects: the oldest go.
            timeline.memory_limit = seed % 2 == 0 ? std::size_t{200} << 10 : k_snapshot_memory;
            for (const std::uint64_t target : targets) {
                SCOPED_TRACE("step " + std::to_string(target));
                seek(timeline, system, workers, target);
                EXPECT_EQ(timeline.step, target);
                ASSERT_NO_FATAL_FAILURE(expect_same_state(system, stepped(effect, target)));
                EXPECT_LE(timeline.snapshot_bytes, timeline.memory_limit);
            }
        }
    }
}

TEST(Timeline, SnapshotsComeAtTheIntervalAndASeekBackRunsLessThanOne) {
    std::mt19937 random(3);
    const LayeredEffect effect = random_layers(random);
    ParticleSystem system = spawned(effect);
    ParticleThreads workers(1);
    Timeline timeline = start_timeline(system);
    EXPECT_EQ(seek(timeline, system, workers, 300), 300u);
    std::vector<std::uint64_t> steps;
    for (const Snapshot& snapshot : timeline.snapshots) {
        steps.push_back(snapshot.step);
    }
    EXPECT_EQ(steps, (std::vector<std::uint64_t>{30, 60, 90, 120, 150, 180, 210, 240, 270, 300}));
    // Back to a moment between two snapshots: from the one before it.
    EXPECT_EQ(seek(timeline, system, workers, 125), 5u);
    EXPECT_EQ(seek(timeline, system, workers, 120), 0u);
    // Forward within an interval: on from where it stands.
    EXPECT_EQ(seek(timeline, system, workers, 140), 20u);
    // Forward past snapshots: from the last one before the target.
    EXPECT_EQ(seek(timeline, system, workers, 299), 29u);
    ASSERT_NO_FATAL_FAILURE(expect_same_state(system, stepped(effect, 299)));
}

TEST(Timeline, OverTheBudgetTheOldestSnapshotsGoFirst) {
    LayeredEffect effect;
    ParticleEffect& emitter = effect.layers.front().emitter;
    emitter.rate = 600.0f;  // ten particles a step, none dying: each snapshot larger
    emitter.max_particles = 10000;
    emitter.lifetime_min = emitter.lifetime_max = 100.0f;
    ParticleThreads workers(1);
    std::size_t last_four = 0;  // the snapshots at 210, 240, 270 and 300
    {
        ParticleSystem system = spawned(effect);
        Timeline timeline = start_timeline(system);
        seek(timeline, system, workers, 300);
        for (const Snapshot& snapshot : timeline.snapshots) {
            last_four += snapshot.step >= 210 ? snapshot.bytes : 0;
        }
    }
    ParticleSystem system = spawned(effect);
    Timeline timeline = start_timeline(system);
    timeline.memory_limit = last_four + 1000;
    const auto held = [&] {
        std::vector<std::uint64_t> steps;
        std::size_t bytes = 0;
        for (const Snapshot& snapshot : timeline.snapshots) {
            steps.push_back(snapshot.step);
            bytes += snapshot.bytes;
        }
        EXPECT_EQ(bytes, timeline.snapshot_bytes);
        EXPECT_LE(bytes, timeline.memory_limit);
        return steps;
    };
    seek(timeline, system, workers, 300);
    EXPECT_EQ(held(), (std::vector<std::uint64_t>{210, 240, 270, 300}));
    // Taken again after they went, early moments are the newest: the one taken first goes.
    seek(timeline, system, workers, 30);
    seek(timeline, system, workers, 60);
    EXPECT_EQ(held(), (std::vector<std::uint64_t>{30, 60, 240, 270, 300}));
    ASSERT_NO_FATAL_FAILURE(expect_same_state(system, stepped(effect, 60)));
    // A state larger than the whole budget is not kept at all.
    timeline.memory_limit = 100;
    seek(timeline, system, workers, 90);
    EXPECT_EQ(timeline.snapshots.size(), 5u);
}

}  // namespace
}  // namespace brinmote
