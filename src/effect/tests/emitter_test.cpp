#include "src/effect/emitter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "src/effect/particle_effect.h"
#include "src/effect/random.h"

namespace brinmote {
namespace {

using simple_vectors::Vector;

constexpr std::uint32_t first_state = 1015568749u;  // (1 * 1664525 + 1013904223) | 1

// A point emitter whose particles live long enough not to die during a test.
ParticleEffect long_lived() {
    ParticleEffect effect;
    effect.lifetime_min = 100.0f;
    effect.lifetime_max = 100.0f;
    effect.max_particles = 100000;
    return effect;
}

std::uint32_t after_draws(std::uint32_t state, int draws) {
    for (int k = 0; k < draws; ++k) {
        state = xorshift32(state);
    }
    return state;
}

TEST(Emitter, RateCarriesTheFractionWithOneRounding) {
    struct Case {
        const char* name;
        float rate;
        float dt;
        std::vector<std::size_t> spawned;  // per update
        std::vector<float> carried;        // per update
    };
    const std::vector<Case> cases = {
        {"quarter seconds", 10.0f, 0.25f, {2, 3, 2}, {0.5f, 0.0f, 0.5f}},
        {"short step", 10.0f, 0.0625f, {0, 1}, {0.625f, 0.25f}},
        // rate * dt + carried, rounded once: the third step leaves 2^-22 where a separate
        // product and sum would leave 0.
        {"sixtieths",
         80.0f,
         1.0f / 60.0f,
         {1, 1, 2, 1},
         {0x1.555558p-2f, 0x1.555558p-1f, 0x1p-22f, 0x1.555568p-2f}},
        {"no rate", 0.0f, 0.5f, {0, 0}, {0.0f, 0.0f}},
        {"negative rate", -10.0f, 0.5f, {0, 0}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleEffect effect = long_lived();
        effect.rate = c.rate;
        Emitter emitter;
        std::size_t before = 0;
        for (std::size_t k = 0; k < c.spawned.size(); ++k) {
            emitter.update(effect, c.dt, {}, {}, {});
            EXPECT_EQ(emitter.particles.size() - before, c.spawned[k]) << "update " << k;
            EXPECT_EQ(emitter.rate_accumulator, c.carried[k]) << "update " << k;
            before = emitter.particles.size();
        }
    }
}

TEST(Emitter, MaxParticlesCapsEmissionWithoutTouchingTheRandomState) {
    ParticleEffect effect = long_lived();
    effect.max_particles = 5;
    effect.rate = 1000.0f;
    Emitter emitter;
    emitter.rng = first_state;

    emitter.update(effect, 0.1f, {}, {}, {});
    EXPECT_EQ(emitter.particles.size(), 5u);
    EXPECT_EQ(emitter.rng, after_draws(first_state, 5 * 3));  // five point spawns

    emitter.update(effect, 0.1f, {}, {}, {});
    EXPECT_EQ(emitter.particles.size(), 5u);
    EXPECT_EQ(emitter.rng, after_draws(first_state, 5 * 3));
}

// A file may ask for any number of particles at any rate; no emitter holds more than the cap,
// so no consumer runs out of memory on such a file.
TEST(Emitter, NoEmitterHoldsMoreThanTheCapWhateverItsFileAsks) {
    ParticleEffect effect = long_lived();
    effect.max_particles = UINT64_MAX;
    effect.rate = 1e30f;
    Emitter emitter;
    emitter.update(effect, 0.5f, {}, {}, {});
    EXPECT_EQ(emitter.particles.size(), particle_cap);
    emitter.update(effect, 0.5f, {}, {}, {});
    EXPECT_EQ(emitter.particles.size(), particle_cap);
}

TEST(Emitter, RefusedSpawnsAreNotMadeUpLater) {
    ParticleEffect effect;
    effect.max_particles = 2;
    effect.rate = 10.0f;
    effect.lifetime_min = 0.25f;
    effect.lifetime_max = 0.25f;
    Emitter emitter;
    emitter.update(effect, 0.2f, {}, {}, {});  // 2 due, 2 spawned
    EXPECT_EQ(emitter.particles.size(), 2u);
    emitter.update(effect, 0.2f, {}, {}, {});  // 2 due, refused; the first two die
    EXPECT_EQ(emitter.particles.size(), 0u);
    emitter.update(effect, 0.1f, {}, {}, {});  // only the 1 due now
    EXPECT_EQ(emitter.particles.size(), 1u);
}

TEST(Emitter, BurstFiresWhileTimeIsExactlyZero) {
    struct Case {
        const char* name;
        std::uint32_t burst;
        std::uint64_t max_particles;
        std::vector<float> steps;
        std::size_t expected;
    };
    const std::vector<Case> cases = {
        {"capped", 10, 4, {0.1f}, 4},
        {"once", 3, 100, {0.1f, 0.1f, 0.1f}, 3},
        {"again after zero steps", 3, 100, {0.0f, 0.0f, 0.1f, 0.1f}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleEffect effect = long_lived();
        effect.burst = c.burst;
        effect.max_particles = c.max_particles;
        Emitter emitter;
        for (float dt : c.steps) {
            emitter.update(effect, dt, {}, {}, {});
        }
        EXPECT_EQ(emitter.particles.size(), c.expected);
    }
}

TEST(Emitter, DragOfAWholeStepStopsParticlesDead) {
    for (float drag : {4.0f, 10.0f, 1e30f}) {
        SCOPED_TRACE(drag);
        ParticleEffect effect = long_lived();
        effect.burst = 2;
        effect.speed_min = 5.0f;
        effect.speed_max = 5.0f;
        effect.gravity = {0.0f, -9.0f, 3.0f};
        effect.drag = drag;
        Emitter emitter;
        emitter.update(effect, 0.25f, {1.0f, 1.0f, 1.0f}, {}, {});
        for (const Particle& p : emitter.particles) {
            EXPECT_EQ(p.velocity, (Vector{}));
            EXPECT_EQ(p.position, (Vector{1.0f, 1.0f, 1.0f}));
        }
    }
}

TEST(Emitter, TravelIsTheSquareRootOfTheDotProduct) {
    // For (0.1, 0.2, 0.3) the rounded dot product's square root is 0x1.7f255p-2 while the
    // correctly rounded length is 0x1.7f254ep-2. With one particle per unit and a one second
    // step, the carried fraction is the travel itself.
    ParticleEffect effect = long_lived();
    effect.rate_distance = 1.0f;
    Emitter emitter;
    emitter.update(effect, 1.0f, {}, {0.1f, 0.2f, 0.3f}, {});
    EXPECT_TRUE(emitter.particles.empty());
    EXPECT_EQ(emitter.distance_accumulator, 0x1.7f255p-2f);
}

}  // namespace
}  // namespace brinmote
