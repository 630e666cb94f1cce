/*
 * Checks the random sequence and how a spawn turns it into a new particle. The spawn tests fix the
 * emitter's random state, spawn through Emitter::spawn, then compare the particle and the state
 * left behind. That state shows how many draws were spent, so adding, dropping or reordering a
 * draw in the spawn code makes tests here fail even if the particles still look plausible. Shapes
 * without trigonometry are compared to the bit; balls, cones, discs and rings are checked by
 * geometric properties over many spawns, with small tolerances.
 */
#include "src/effect/spawn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "src/effect/emitter.h"
#include "src/effect/particle_effect.h"
#include "src/effect/random.h"

namespace brinmote {
namespace {

using simple_vectors::Vector;

// The random state of the first emitter a new system starts: (1 * 1664525 + 1013904223) | 1.
constexpr std::uint32_t first_state = 1015568749u;

Emitter emitter_with_state(std::uint32_t state) {
    Emitter emitter;
    emitter.rng = state;
    return emitter;
}

// How many xorshift steps lead from `from` to `to` (none found within 16: -1).
int steps_between(std::uint32_t from, std::uint32_t to) {
    // The comparison comes before the step, so equal states give 0. The limit of 16 leaves room
    // for the longest distance asked for here, two spawns of 6 draws.
    for (int n = 0; n <= 16; ++n) {
        if (from == to) {
            return n;
        }
        from = xorshift32(from);
    }
    // No expected draw count is negative, so a state off the sequence fails the comparison.
    return -1;
}

TEST(Random, XorshiftAndDrawsFollowTheFixedSequence) {
    // The single set bit spreads to bits 0, 5, 13 and 18: 1 + 32 + 8192 + 262144 = 270369.
    EXPECT_EQ(xorshift32(1u), 270369u);
    std::uint32_t state = first_state;
    // Each draw advances `state` in place, so the order of these lines matters. In decimal the
    // three draws are about 0.762, 0.266 and 0.734; the spawn tests below build on them.
    EXPECT_EQ(draw_unit(state), 0x1.86336ap-1f);
    EXPECT_EQ(draw_unit(state), 0x1.0fdf7cp-2f);
    EXPECT_EQ(draw_unit(state), 0x1.77ee54p-1f);
    EXPECT_EQ(state, 3153537641u);

    // The largest draw stays below 1 and the smallest is 0.
    std::uint32_t all_ones = 0xffffffffu;
    // The shift leaves 24 bits, which a float holds exactly, so the result is 1 - 2^-24.
    // Converting the full 32 bits would round up to 2^32 and scale to exactly 1.
    EXPECT_EQ(static_cast<float>(all_ones >> 8) * 0x1p-24f, 0x1.fffffep-1f);
}

TEST(Random, EmitterSeedsFollowTheLinearCongruentialStep) {
    // 1 * 1664525 + 1013904223 = 1015568748. The later steps wrap modulo 2^32.
    EXPECT_EQ(next_seed(1u), 1015568748u);
    // The state is the seed with its lowest bit set, so it is never 0, a value xorshift could not
    // leave. The next seed follows from the even seed, not from this odd state.
    EXPECT_EQ(emitter_state(next_seed(1u)), first_state);
    EXPECT_EQ(next_seed(1015568748u), 1586005467u);
    EXPECT_EQ(next_seed(1586005467u), 2165703038u);
    EXPECT_EQ(emitter_state(2165703038u), 2165703039u);
}

TEST(Spawn, PointSpendsThreeDrawsOnSpeedLifetimeAndSpin) {
    ParticleEffect effect;
    effect.speed_min = 0.0f;
    effect.speed_max = 2.0f;
    effect.lifetime_min = 1.0f;
    effect.lifetime_max = 3.0f;
    effect.spin_min = 0.0f;
    effect.spin_max = 1.0f;
    Emitter emitter = emitter_with_state(first_state);

    ASSERT_TRUE(emitter.spawn(effect, {0.0f, 0.0f, 0.0f}));

    ASSERT_EQ(emitter.particles.size(), 1u);
    const Particle& p = emitter.particles[0];
    EXPECT_EQ(p.position, (Vector{0.0f, 0.0f, 0.0f}));
    // Speed is min + (max - min) * u along +Y, here 0 + 2 * 0.762 = 1.524.
    EXPECT_EQ(p.velocity, (Vector{0.0f, 0x1.86336ap+0f, 0.0f}));  // twice the first draw
    EXPECT_EQ(p.lifetime, 0x1.87efbep+0f);                        // 1 + 2 * second draw
    EXPECT_EQ(p.spin, 0x1.77ee54p-1f);                            // the third draw
    EXPECT_EQ(p.age, 0.0f);
    EXPECT_EQ(p.rotation, 0.0f);
    // The same state that three bare draws reach in the first test, so the spawn made no further
    // draw.
    EXPECT_EQ(emitter.rng, 3153537641u);
}

TEST(Spawn, PointOffsetIsAddedSoANegativeZeroOriginBecomesPositive) {
    ParticleEffect effect;
    Emitter emitter = emitter_with_state(first_state);
    ASSERT_TRUE(emitter.spawn(effect, {-0.0f, -0.0f, 2.5f}));
    const Vector position = emitter.particles[0].position;
    // -0.0f == 0.0f holds, so only the sign bit can tell whether the zero offset was really added:
    // -0 + 0 rounds to +0.
    EXPECT_FALSE(std::signbit(position.x));
    EXPECT_FALSE(std::signbit(position.y));
    EXPECT_EQ(position.z, 2.5f);
}

TEST(Spawn, DrawCountsPerShape) {
    struct Case {
        const char* name;
        EmitterShape shape;
        // Speed, lifetime and spin take 3; the rest belong to the shape: 3 for sphere, hemisphere,
        // cone and box, 2 for disc and rect, 1 for ring and line.
        int draws;
    };
    const std::vector<Case> cases = {
        {"point", {EmitterShape::Point{}}, 3},
        {"sphere", {EmitterShape::Sphere{1.0f}}, 6},
        {"hemisphere", {EmitterShape::Hemisphere{1.0f}}, 6},
        {"cone", {EmitterShape::Cone{1.0f, 30.0f}}, 6},
        {"box", {EmitterShape::Box{{1.0f, 1.0f, 1.0f}}}, 6},
        {"disc", {EmitterShape::Disc{1.0f}}, 5},
        {"rect", {EmitterShape::Rect{{1.0f, 1.0f}}}, 5},
        {"ring", {EmitterShape::Ring{1.0f}}, 4},
        {"line", {EmitterShape::Line{1.0f}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleEffect effect;
        effect.shape = c.shape;
        Emitter emitter = emitter_with_state(first_state);
        ASSERT_TRUE(emitter.spawn(effect, {}));
        EXPECT_EQ(steps_between(first_state, emitter.rng), c.draws);
        ASSERT_TRUE(emitter.spawn(effect, {}));
        // The second spawn must cost the same as the first, so the count does not depend on
        // earlier spawns.
        EXPECT_EQ(steps_between(first_state, emitter.rng), 2 * c.draws);
    }
}

// Shapes without trigonometry, checked to the bit from the first draws of `first_state`
// (u1 = 0x1.86336ap-1, u2 = 0x1.0fdf7cp-2, u3 = 0x1.77ee54p-1) and the origin (1, 2, 3).
TEST(Spawn, AxisAlignedShapesPlaceExactly) {
    struct Case {
        const char* name;
        EmitterShape shape;
        Vector position;
    };
    // Sizes are full extents centred on the origin, and draws go to the axes in x, y, z order. For
    // the box, x = 1 + (0.762 - 0.5) * 2 = 1.524. The rect has no y, so its second draw goes to z:
    // 3 + (0.266 - 0.5) * 5 = 1.83.
    const std::vector<Case> cases = {
        {"box",
         {EmitterShape::Box{{2.0f, 0.3f, 6.0f}}},
         {0x1.86336ap+0f, 0x1.edfd9p+0f, 0x1.19f2cp+2f}},
        {"line", {EmitterShape::Line{0.7f}}, {0x1.2ef864p+0f, 2.0f, 3.0f}},
        {"rect", {EmitterShape::Rect{{0.3f, 5.0f}}}, {0x1.14215p+0f, 2.0f, 0x1.d3d75cp+0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleEffect effect;
        effect.shape = c.shape;
        // With equal limits the speed is exactly 1 whatever is drawn.
        effect.speed_min = 1.0f;
        effect.speed_max = 1.0f;
        Emitter emitter = emitter_with_state(first_state);
        ASSERT_TRUE(emitter.spawn(effect, {1.0f, 2.0f, 3.0f}));
        EXPECT_EQ(emitter.particles[0].position, c.position);
        EXPECT_EQ(emitter.particles[0].velocity, (Vector{0.0f, 1.0f, 0.0f}));
    }
}

TEST(Spawn, ShapeDrawsComeBeforeTheSpeedDraw) {
    ParticleEffect effect;
    effect.shape = {EmitterShape::Box{{1.0f, 1.0f, 1.0f}}};
    effect.speed_min = -1.0f;
    effect.speed_max = 3.0f;  // speed = -1 + 4 * fourth draw
    Emitter emitter = emitter_with_state(first_state);
    ASSERT_TRUE(emitter.spawn(effect, {}));
    // The box uses draws one to three; the fourth, about 0.539, gives 1.156. Taking the speed from
    // the first draw would give 2.048.
    EXPECT_EQ(emitter.particles[0].velocity.y, 0x1.27fa0cp+0f);
}

float length_of(Vector v) {
    // `*` between two vectors is the dot product.
    return std::sqrt(v * v);
}

// The offset lies in the flat X-Z plane, within `max_radius` of the centre.
void expect_flat(Vector offset, float max_radius) {
    EXPECT_EQ(offset.y, 0.0f);
    // The slack of one part in a million absorbs rounding in the sine, cosine and square root.
    EXPECT_LE(length_of(offset), max_radius * 1.000001f);
}

TEST(Spawn, BallsFlyRadiallyFromTheCentre) {
    for (bool upper : {false, true}) {
        SCOPED_TRACE(upper ? "hemisphere" : "sphere");
        ParticleEffect effect;
        effect.shape = upper ? EmitterShape{EmitterShape::Hemisphere{2.0f}}
                             : EmitterShape{EmitterShape::Sphere{2.0f}};
        effect.speed_min = 3.0f;
        effect.speed_max = 3.0f;
        effect.max_particles = 500;
        Emitter emitter = emitter_with_state(first_state);
        bool saw_lower = false;
        for (int k = 0; k < 500; ++k) {
            // Replays the coming draws on a copy, before the spawn moves the emitter's own state
            // on. The third one sets the radius.
            std::uint32_t state = emitter.rng;
            draw_unit(state);
            draw_unit(state);
            const float u3 = draw_unit(state);
            ASSERT_TRUE(emitter.spawn(effect, {}));
            const Particle& p = emitter.particles.back();
            // The speed is fixed at 3, so dividing by it leaves the unit direction.
            const Vector direction = p.velocity / 3.0f;
            EXPECT_NEAR(length_of(direction), 1.0f, 1e-5f);
            EXPECT_NEAR(length_of(p.position), u3 * 2.0f, 1e-5f);
            // The offset is the direction scaled by the drawn radius.
            EXPECT_NEAR(p.position * direction, u3 * 2.0f, 1e-5f);
            if (upper) {
                EXPECT_GE(direction.y, 0.0f);
            }
            saw_lower = saw_lower || direction.y < 0.0f;
        }
        // Over 500 spawns the sphere must go below the plane at least once and the hemisphere
        // never.
        EXPECT_EQ(saw_lower, !upper);
    }
}

TEST(Spawn, ConeTiltsTowardsTheAzimuthOfItsStart) {
    ParticleEffect effect;
    effect.shape = {EmitterShape::Cone{0.5f, 30.0f}};
    effect.speed_min = 1.0f;
    effect.speed_max = 1.0f;
    effect.max_particles = 500;
    Emitter emitter = emitter_with_state(first_state);
    for (int k = 0; k < 500; ++k) {
        ASSERT_TRUE(emitter.spawn(effect, {}));
        const Particle& p = emitter.particles.back();
        expect_flat(p.position, 0.5f);
        EXPECT_NEAR(length_of(p.velocity), 1.0f, 1e-6f);
        // Rounding can lift the y part just above 1, where acos returns NaN and the check would
        // fail.
        const float tilt = std::acos(std::min(1.0f, p.velocity.y));
        // The cone's angle is measured from the up axis to its side, so 30 degrees allows a tilt
        // of about 0.524 radians.
        EXPECT_LE(tilt, 30.0f * 0.017453292f + 1e-5f);
        // Start and direction share the azimuth: their horizontal parts are parallel.
        const float cross_y = p.position.z * p.velocity.x - p.position.x * p.velocity.z;
        EXPECT_NEAR(cross_y, 0.0f, 1e-6f);
        // A zero cross product also fits opposite directions; this rules out particles leaning
        // inwards.
        EXPECT_GE(p.position.x * p.velocity.x + p.position.z * p.velocity.z, 0.0f);
    }
}

TEST(Spawn, ConeWithZeroRadiusIsAPointSourceWithSpread) {
    ParticleEffect effect;
    effect.shape = {EmitterShape::Cone{0.0f, 45.0f}};
    effect.speed_min = 1.0f;
    effect.speed_max = 1.0f;
    Emitter emitter = emitter_with_state(first_state);
    ASSERT_TRUE(emitter.spawn(effect, {}));
    const Particle& p = emitter.particles[0];
    EXPECT_EQ(length_of(p.position), 0.0f);
    // The start offset is zero here, so the sideways direction has to come from the drawn azimuth,
    // not from normalising that offset.
    EXPECT_GT(std::abs(p.velocity.x) + std::abs(p.velocity.z), 0.0f);
}

TEST(Spawn, DiscAndRingStayInTheFlatPlane) {
    ParticleEffect disc;
    disc.shape = {EmitterShape::Disc{1.5f}};
    disc.max_particles = 200;
    ParticleEffect ring;
    ring.shape = {EmitterShape::Ring{1.5f}};
    ring.max_particles = 200;
    Emitter on_disc = emitter_with_state(first_state);
    // Both start from the same state but drift apart after one spawn, as a disc particle takes 5
    // draws and a ring particle 4.
    Emitter on_ring = emitter_with_state(first_state);
    for (int k = 0; k < 200; ++k) {
        ASSERT_TRUE(on_disc.spawn(disc, {}));
        ASSERT_TRUE(on_ring.spawn(ring, {}));
        expect_flat(on_disc.particles.back().position, 1.5f);
        expect_flat(on_ring.particles.back().position, 1.5f);
        EXPECT_NEAR(length_of(on_ring.particles.back().position), 1.5f, 1e-6f);
    }
}

TEST(Spawn, FullEmitterRefusesWithoutDrawing) {
    ParticleEffect effect;
    effect.max_particles = 0;
    Emitter emitter = emitter_with_state(first_state);
    EXPECT_FALSE(emitter.spawn(effect, {}));
    EXPECT_TRUE(emitter.particles.empty());
    // A refused spawn leaves the sequence untouched, so the particles that follow do not depend on
    // how many attempts failed.
    EXPECT_EQ(emitter.rng, first_state);

    // The cap is read from the effect passed to each spawn, so the same emitter accepts particles
    // once it is raised.
    effect.max_particles = 2;
    EXPECT_TRUE(emitter.spawn(effect, {}));
    EXPECT_TRUE(emitter.spawn(effect, {}));
    const std::uint32_t after_two = emitter.rng;
    EXPECT_FALSE(emitter.spawn(effect, {}));
    EXPECT_EQ(emitter.particles.size(), 2u);
    EXPECT_EQ(emitter.rng, after_two);
}

TEST(Spawn, RangesAndLifetimeFloor) {
    struct Case {
        const char* name;
        float lifetime_min;
        float lifetime_max;
        float speed_min;
        float speed_max;
        float expected_lifetime;  // NaN: any value >= 0.01 within the range
        bool speed_negative;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"zero lifetime max", 0.0f, 0.0f, 1.0f, 1.0f, 0.01f, false},
        {"negative lifetimes", -5.0f, -1.0f, 1.0f, 1.0f, 0.01f, false},
        {"NaN lifetime", nan, nan, 1.0f, 1.0f, 0.01f, false},
        {"reversed speed, negative", 1.0f, 1.0f, -1.0f, -2.0f, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleEffect effect;
        effect.lifetime_min = c.lifetime_min;
        effect.lifetime_max = c.lifetime_max;
        effect.speed_min = c.speed_min;
        effect.speed_max = c.speed_max;
        Emitter emitter = emitter_with_state(first_state);
        ASSERT_TRUE(emitter.spawn(effect, {}));
        const Particle& p = emitter.particles[0];
        // The floor applies after the draw: -5 + 4 * 0.266 = -3.94 becomes 0.01. It must also
        // catch NaN, where argument order matters: std::max(0.01f, nan) gives 0.01, std::max(nan,
        // 0.01f) gives NaN.
        EXPECT_EQ(p.lifetime, c.expected_lifetime);
        if (c.speed_negative) {
            // -1 + (-2 - -1) * u: within (-2, -1], against the up direction.
            EXPECT_LE(p.velocity.y, -1.0f);
            // Strict because a draw never reaches 1. The first draw, 0.762, gives -1.762.
            EXPECT_GT(p.velocity.y, -2.0f);
        }
    }
}

}  // namespace
}  // namespace brinmote
