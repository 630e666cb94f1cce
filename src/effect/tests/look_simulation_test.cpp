// The look in the simulation: the scale and tint drawn at birth, speed and spin over life in the
// step, and what the draw records carry, as exact values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "src/effect/emitter.h"
#include "src/effect/fused_multiply_add.h"
#include "src/effect/particle_effect.h"
#include "src/effect/particle_kernels.h"
#include "src/effect/random.h"

namespace brinmote {
namespace {

using simple_vectors::Vector;

// Compares stored bytes, not values, so +0 and -0 count as different and two NaNs of one pattern
// count as equal. Both pointers must cover size bytes, so the tests on lists assert equal lengths
// before calling it.
bool same_bytes(const void* a, const void* b, std::size_t size) {
    return size == 0 || std::memcmp(a, b, size) == 0;  // an empty list's data may be null
}

// Speed, lifetime and spin each get a real range, so a spawn has to draw for all three. The spawn
// test skips exactly three draws on the strength of this; making one of these ranges a single
// value would put its replay out of step. The limit of 1000 leaves room for its 50 spawns.
ParticleEffect ranged_point() {
    ParticleEffect effect;
    effect.lifetime_min = 2.0f;
    effect.lifetime_max = 3.0f;
    effect.speed_min = 1.0f;
    effect.speed_max = 4.0f;
    effect.spin_min = -1.0f;
    effect.spin_max = 1.0f;
    effect.max_particles = 1000;
    return effect;
}

// The scale and the tint blend come after the speed, lifetime and spin draws, each only when
// its range is one; a layer without them draws exactly what it drew before.
TEST(LookSpawn, ScaleAndTintAreDrawnLastAndOnlyForARange) {
    struct Case {
        const char* name;
        float scale_min, scale_max;
        Color tint_min, tint_max;
        // Draws per spawn beyond the three for speed, lifetime and spin. The checks below ask just
        // whether it is zero; the exact number is proved by comparing the generator's state.
        int extra_draws;
    };
    const Color red = {1.0f, 0.0f, 0.0f, 1.0f};
    const Color blue = {0.0f, 0.0f, 1.0f, 0.5f};
    const Case cases[] = {
        {"defaults", 1.0f, 1.0f, opaque_white, opaque_white, 0},
        {"one scale, one tint", 2.0f, 2.0f, red, red, 0},
        {"scale range", 0.5f, 2.0f, opaque_white, opaque_white, 1},
        {"tint range", 1.0f, 1.0f, red, blue, 1},
        {"both", 0.5f, 2.0f, red, blue, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleEffect effect = ranged_point();
        effect.look.scale_min = c.scale_min;
        effect.look.scale_max = c.scale_max;
        effect.look.tint_min = c.tint_min;
        effect.look.tint_max = c.tint_max;
        // Both emitters start from the same state, so a difference between them can come from the
        // look alone.
        Emitter emitter;
        emitter.rng = 12345u;
        Emitter plain;
        plain.rng = 12345u;
        for (int i = 0; i < 50; ++i) {
            // A copy of the state before the spawn. The test replays the draws on it by hand and
            // expects to end where the emitter did.
            std::uint32_t state = emitter.rng;
            ASSERT_TRUE(emitter.spawn(effect, {}));
            ASSERT_TRUE(plain.spawn(ranged_point(), {}));
            const Particle& p = emitter.particles.back();
            const Particle& q = plain.particles.back();
            // Every draw of before: the same bits (until the extra draws move the sequence on).
            if (i == 0 || c.extra_draws == 0) {
                // Compares everything that lies before scale in the struct, so this check rests on
                // the layout: a field that the look changes must not be placed ahead of scale.
                EXPECT_TRUE(same_bytes(&p, &q, offsetof(Particle, scale)));
            }
            for (int k = 0; k < 3; ++k) {
                draw_unit(state);  // speed, lifetime, spin
            }
            float scale = c.scale_min;
            if (c.scale_min != c.scale_max) {
                // The same fused form as the expected result needs for exact equality: a product
                // rounded on its own could differ in the last bit. For 0.5 to 2 a draw of 0.5
                // gives 1.5 * 0.5 + 0.5 = 1.25.
                scale =
                    fused_multiply_add(c.scale_max - c.scale_min, draw_unit(state), c.scale_min);
            }
            // The tint is one blend factor for all four channels, so a range of colours costs one
            // draw, not four. It is drawn after the scale; swapping the two would exchange their
            // values in the case that has both.
            const float tint = c.tint_min != c.tint_max ? draw_unit(state) : 0.0f;
            EXPECT_EQ(p.scale, scale);
            EXPECT_EQ(p.tint, tint);
            // Equal states mean that the spawn made as many draws as the replay, so a draw wasted
            // on a range with equal ends would show here.
            EXPECT_EQ(emitter.rng, state);
            // The upper bound of the scale is inclusive because rounding may land on it, while the
            // tint is the bare draw and stays below 1.
            EXPECT_GE(p.scale, std::fmin(c.scale_min, c.scale_max));
            EXPECT_LE(p.scale, std::fmax(c.scale_min, c.scale_max));
            EXPECT_GE(p.tint, 0.0f);
            EXPECT_LT(p.tint, 1.0f);
        }
        // After 50 spawns the plain emitter has made 150 draws. With one extra draw per spawn the
        // other has made 200, with two 250, so the states part; with none they must still agree.
        if (c.extra_draws == 0) {
            EXPECT_EQ(emitter.rng, plain.rng);
        } else {
            EXPECT_NE(emitter.rng, plain.rng);
        }
    }
}

// One step of a particle at a known age: the speed curve scales how far it moves, the spin
// curve how far it turns; the velocity itself is left to gravity and drag.
TEST(LookStep, SpeedAndSpinCurvesAtTheAgeTheStepEndsAt) {
    struct Case {
        const char* name;
        Curve speed;
        Curve spin;
        // In float 0.4f + 0.1f rounds to exactly 0.5f, so the case with two keys at 0.5 really
        // does hit the step, and takes 3 rather than 7.
        float speed_factor;  // the curves at t = (0.4 + 0.1) / 1 = 0.5
        float spin_factor;
    };
    const Case cases[] = {
        {"no curves", {}, {}, 1.0f, 1.0f},
        {"speed halves by mid-life", Curve::linear(1.0f, 0.0f), {}, 0.5f, 1.0f},
        {"spin doubles", {}, Curve::from_keys({{0.0f, 2.0f}}), 1.0f, 2.0f},
        {"speed reverses", Curve::from_keys({{0.5f, -1.0f}}), Curve::linear(0.0f, 4.0f), -1.0f,
         2.0f},
        {"a step at mid-life takes its earlier key",
         Curve::from_keys({{0.5f, 3.0f}, {0.5f, 7.0f}}),
         {},
         3.0f,
         1.0f},
    };
    const float dt = 0.1f;
    // The step is added to the velocity before the damping multiplies it. For y that gives (1 -
    // 0.5) * 0.75 = 0.375; damping first would give 0.25. The numbers are sums of powers of two,
    // so the expected velocities are exact.
    const Vector step = {0.0f, -0.5f, 0.0f};
    const float damping = 0.75f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LookModules look;
        look.speed_curve = c.speed;
        look.spin_curve = c.spin;
        std::vector<Particle> particles = {Particle{
            .position = {1.0f, 2.0f, 3.0f},
            .velocity = {2.0f, 1.0f, -4.0f},
            .age = 0.4f,
            .lifetime = 1.0f,
            .rotation = 0.25f,
            .spin = 3.0f,
        }};
        // The result is the number of survivors. The particle ends the step at age 0.5 of a
        // lifetime of 1, so it stays in the list and can be read at index 0.
        ASSERT_EQ(integrate_particles(particles.data(), 1, dt, step, damping, life_curves(look)),
                  1u);
        const Particle& p = particles[0];
        const Vector v = {2.0f * damping, (1.0f - 0.5f) * damping, -4.0f * damping};
        EXPECT_EQ(p.velocity.x, v.x);
        EXPECT_EQ(p.velocity.y, v.y);
        EXPECT_EQ(p.velocity.z, v.z);
        // The speed curve scales the time used for moving and leaves the velocity alone. In the
        // reversing case moved is -0.1, so x goes from 1 to about 0.85 while the velocity stays at
        // 1.5.
        const float moved = dt * c.speed_factor;
        EXPECT_EQ(p.position.x, 1.0f + v.x * moved);
        EXPECT_EQ(p.position.y, 2.0f + v.y * moved);
        EXPECT_EQ(p.position.z, 3.0f + v.z * moved);
        // The turn is rounded once, as a fused operation. With the spin doubled it is 6 * 0.1 +
        // 0.25, about 0.85.
        EXPECT_EQ(p.rotation, std::fma(3.0f * c.spin_factor, dt, 0.25f));
        EXPECT_EQ(p.age, 0.4f + dt);
    }
}

// Curves that give 1 everywhere move every particle exactly as no curves do, and the dead leave
// in the same order.
TEST(LookStep, CurvesOfOneGiveThePlainStepsBits) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> any(-5.0f, 5.0f);
    std::vector<Particle> plain;
    // Age and lifetime are drawn independently, so some particles are past their end from the
    // start and the first step already has removals to do. The added 0.01 keeps the lifetime above
    // zero, and with it the ratio of age to lifetime finite.
    for (int i = 0; i < 300; ++i) {
        plain.push_back(Particle{
            .position = {any(random), any(random), any(random)},
            .velocity = {any(random), any(random), any(random)},
            .age = std::abs(any(random)),
            .lifetime = std::abs(any(random)) + 0.01f,
            .rotation = any(random),
            .spin = any(random),
            .scale = 1.0f,
            .tint = 0.0f,
        });
    }
    std::vector<Particle> curved = plain;
    // Two keys, so that values between them are interpolated: that has to come out as exactly 1,
    // or the bits below would drift from the plain step.
    const Curve one = Curve::from_keys({{0.0f, 1.0f}, {1.0f, 1.0f}});
    for (int k = 0; k < 5; ++k) {
        // The kernel packs the survivors at the front and returns their number. The list must be
        // cut to that before the next step, or the leftovers behind it would be stepped as well.
        plain.resize(
            integrate_particles(plain.data(), plain.size(), 0.25f, {0.1f, -1.0f, 0.0f}, 0.9f));
        curved.resize(integrate_particles(curved.data(), curved.size(), 0.25f, {0.1f, -1.0f, 0.0f},
                                          0.9f, LifeCurves{&one, &one}));
        // The lengths are asserted first because the byte comparison reads plain.size() particles
        // from both lists.
        ASSERT_EQ(curved.size(), plain.size());
        ASSERT_TRUE(same_bytes(curved.data(), plain.data(), plain.size() * sizeof(Particle)));
    }
}

// The threads' form of the curved step, on ranges that mark their dead, leaves exactly what the
// curved step of the whole list leaves once the dead are removed.
TEST(LookStep, CurvedRangesMatchTheWholeListsStep) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> any(-5.0f, 5.0f);
    // The speed runs from 2 to -0.5 and crosses zero at life 0.8 (2 - 2.5 * 0.8), so the list
    // holds particles that slow down as well as ones that turn back.
    const Curve speed = Curve::from_keys({{0.0f, 2.0f}, {1.0f, -0.5f}});
    const Curve spin = Curve::from_keys({{0.25f, 0.0f}, {0.5f, 3.0f}});
    // Either pointer may be null, so each curve is tried alone and then both together.
    for (const LifeCurves curves :
         {LifeCurves{&speed, nullptr}, LifeCurves{nullptr, &spin}, LifeCurves{&speed, &spin}}) {
        // The small counts make some ranges empty, and 63, 64 and 65 lie on both sides of a power
        // of two.
        for (const std::size_t count : {0u, 1u, 63u, 64u, 65u, 200u, 1000u}) {
            SCOPED_TRACE(count);
            std::vector<Particle> particles;
            for (std::size_t i = 0; i < count; ++i) {
                // About a third of the particles get an age equal to their lifetime and die in
                // this step. The others get a share of it from 0 to 1, so some of those die too,
                // and deaths are spread over all the ranges.
                const float lifetime = std::abs(any(random)) + 0.01f;
                particles.push_back(Particle{
                    .position = {any(random), any(random), any(random)},
                    .velocity = {any(random), any(random), any(random)},
                    .age = random() % 3 == 0 ? lifetime : lifetime * std::abs(any(random)) / 5.0f,
                    .lifetime = lifetime,
                    .rotation = any(random),
                    .spin = any(random),
                });
            }
            const float dt = 0.05f;
            const Vector step = {0.5f, -1.0f, 0.25f};
            std::vector<Particle> expected = particles;
            expected.resize(
                integrate_particles(expected.data(), expected.size(), dt, step, 0.75f, curves));
            for (const std::size_t parts : {1u, 2u, 3u, 7u}) {
                std::vector<Particle> split = particles;
                // Room for the worst case, in which every particle dies.
                std::vector<std::size_t> dead(split.size());
                std::size_t found = 0;
                for (std::size_t k = 0; k < parts; ++k) {
                    // Neighbouring ranges share their boundary, so none overlap and none leave a
                    // gap. 65 particles in 3 parts give 0 to 21, 21 to 43 and 43 to 65; a single
                    // particle in 7 parts leaves six ranges empty and falls in the last.
                    const std::size_t begin = split.size() * k / parts;
                    const std::size_t end = split.size() * (k + 1) / parts;
                    // Each range adds its marks behind those already found. It is told where it
                    // begins so that the marks count from the start of the whole list, which is
                    // how the removal below needs them.
                    found +=
                        integrate_particles_marking(split.data() + begin, end - begin, dt, step,
                                                    0.75f, begin, dead.data() + found, curves);
                }
                // Removal waits until all ranges have been stepped, since it moves particles
                // across range boundaries. The order of the survivors has to match too, as the
                // bytes are compared in place.
                split.resize(remove_marked(split.data(), split.size(), {dead.data(), found}, 0));
                ASSERT_EQ(split.size(), expected.size()) << parts << " parts";
                EXPECT_TRUE(
                    same_bytes(split.data(), expected.data(), expected.size() * sizeof(Particle)))
                    << parts << " parts";
            }
        }
    }
}

// The draw record: size times scale, colour times the particle's own tint, and for aligned quads
// the velocity it moves at and, stretched, the height from its speed.
TEST(LookRender, RecordsCarryScaleTintAndAlignment) {
    const Particle p{
        .position = {1.0f, 2.0f, 3.0f},
        .velocity = {3.0f, 0.0f, -4.0f},  // speed 5
        .age = 0.5f,
        .lifetime = 1.0f,
        .rotation = 0.5f,
        .spin = 0.0f,
        .scale = 1.5f,
        .tint = 0.25f,
    };
    const Curve size = Curve::from_keys({{0.0f, 0.2f}});
    const Gradient color = Gradient::from_stops({{0.0f, {0.5f, 0.5f, 1.0f, 1.0f}}});
    const Color emitter_tint = {1.0f, 0.5f, 1.0f, 1.0f};
    struct Case {
        const char* name;
        Align align;
        Curve speed;
        float stretch_factor, stretch_min;
        Vector velocity;
        float stretch;
    };
    // The stretch is the minimum plus the factor times the speed after the curve: 1 + 0.5 * 5 =
    // 3.5, and at half speed 0.25 + 0.5 * 2.5 = 1.5. In the last case the sum is -2 and is held at
    // 0. A billboard carries no velocity and a stretch of 1, whatever its factor.
    const Case cases[] = {
        {"billboard", Align::Billboard, Curve::linear(1.0f, 0.0f), 2.0f, 1.0f, {}, 1.0f},
        {"velocity", Align::Velocity, {}, 2.0f, 1.0f, {3.0f, 0.0f, -4.0f}, 1.0f},
        {"velocity at half speed",
         Align::Velocity,
         Curve::linear(1.0f, 0.0f),
         0.0f,
         1.0f,
         {1.5f, 0.0f, -2.0f},
         1.0f},
        {"stretch", Align::Stretch, {}, 0.5f, 1.0f, {3.0f, 0.0f, -4.0f}, 3.5f},
        {"stretch at half speed",
         Align::Stretch,
         Curve::linear(1.0f, 0.0f),
         0.5f,
         0.25f,
         {1.5f, 0.0f, -2.0f},
         1.5f},
        {"stretch below nothing",
         Align::Stretch,
         Curve::from_keys({{0.0f, -1.0f}}),
         0.0f,
         -2.0f,
         {-3.0f, -0.0f, 4.0f},
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LookModules look;
        look.align = c.align;
        look.speed_curve = c.speed;
        look.stretch_factor = c.stretch_factor;
        look.stretch_min = c.stretch_min;
        look.aspect = 0.25f;
        // Some channels rise and others fall between the two ends, so a blend taken in the wrong
        // direction would show. At 0.25 red becomes 0.25, green 0.75 and alpha 1 - 0.5 * 0.25 =
        // 0.875, all exact in float.
        look.tint_min = {0.0f, 1.0f, 1.0f, 1.0f};
        look.tint_max = {1.0f, 0.0f, 1.0f, 0.5f};
        std::vector<ParticleRender> out;
        render_particles(&p, 1, size, color, emitter_tint, out, &look);
        ASSERT_EQ(out.size(), 1u);
        const ParticleRender& r = out[0];
        EXPECT_EQ(r.size, 0.2f * 1.5f);
        EXPECT_EQ(r.life, 0.5f);
        EXPECT_EQ(r.rotation, 0.5f);
        EXPECT_EQ(r.aspect, 0.25f);
        // tint_min + (tint_max - tint_min) * 0.25
        const Color tint = {0.25f, 0.75f, 1.0f, 0.875f};
        EXPECT_EQ(r.color[0], 0.5f * 1.0f * tint[0]);
        EXPECT_EQ(r.color[1], 0.5f * 0.5f * tint[1]);
        EXPECT_EQ(r.color[2], 1.0f * 1.0f * tint[2]);
        EXPECT_EQ(r.color[3], 1.0f * 1.0f * tint[3]);
        EXPECT_EQ(r.velocity.x, c.velocity.x);
        EXPECT_EQ(r.velocity.y, c.velocity.y);
        EXPECT_EQ(r.velocity.z, c.velocity.z);
        EXPECT_EQ(r.stretch, c.stretch);

        // The threads' writer gives the same record.
        ParticleRender written;
        // This form writes into storage the caller provides, here a single record, instead of
        // appending to a vector.
        render_particles_to(&p, 1, size, color, emitter_tint, &written, &look);
        EXPECT_TRUE(same_bytes(&written, &r, sizeof(r)));
    }
}

// Without a look, and with the default look, a record is what it was before the look existed.
TEST(LookRender, TheDefaultLookChangesNoBit) {
    // Scale and tint keep their defaults, while the velocity is not zero, so the zero velocity
    // expected in the record shows that a billboard leaves it out.
    const Particle p{.position = {1.0f, 2.0f, 3.0f},
                     .velocity = {1.0f, 0.0f, 0.0f},
                     .age = 0.3f,
                     .lifetime = 0.7f,
                     .rotation = 2.0f};
    const Curve size = Curve::linear(0.3f, 0.1f);
    const Gradient color = Gradient::linear({0.1f, 0.2f, 0.3f, 0.4f}, {0.9f, 0.8f, 0.7f, 0.6f});
    const Color tint = {0.5f, 0.25f, 1.0f, 0.75f};
    std::vector<ParticleRender> without;
    std::vector<ParticleRender> with;
    const LookModules look;
    render_particles(&p, 1, size, color, tint, without);
    render_particles(&p, 1, size, color, tint, with, &look);
    ASSERT_EQ(with.size(), 1u);
    EXPECT_TRUE(same_bytes(&with[0], &without[0], sizeof(ParticleRender)));
    // The expected life uses the same float division, because sampling at a rounded decimal could
    // differ in the last bit.
    const float life = 0.3f / 0.7f;
    EXPECT_EQ(with[0].size, size.sample(life));
    EXPECT_EQ(with[0].color[0], color.sample(life)[0] * tint[0]);
    EXPECT_EQ(with[0].velocity.x, 0.0f);
    EXPECT_EQ(with[0].aspect, 1.0f);
    EXPECT_EQ(with[0].stretch, 1.0f);
}

}  // namespace
}  // namespace brinmote
