/*
 * Holds the particle kernels to exact bits. The portable fused multiply-add is checked against
 * std::fma first, since the portable kernels can match the FMA ones only if such steps round
 * alike. Then the portable and FMA builds step and render the same random lists, and the results
 * are compared byte by byte. Other tests fix the order in which survivors are left, compare
 * rendering with the curves' own sampling, and check that records are appended.
 */
#include "src/effect/particle_kernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "src/effect/fused_multiply_add.h"

namespace brinmote {
namespace {

using simple_vectors::Vector;

// Comparing patterns instead of floats keeps +0 and -0 apart, which == would treat as equal.
std::uint32_t bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// Equal bits, or both NaN (a NaN's payload may come from either operand).
bool same(float a, float b) {
    return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b));
}

TEST(FusedMultiplyAdd, PortableMatchesTheLibraryOnHardCases) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float max = std::numeric_limits<float>::max();
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct Case {
        float a, b, c;
    };
    const std::vector<Case> cases = {
        // 1 + 2^-23 + 2^-24 - 2^-70: just below a midpoint. Rounding the exact sum to double
        // first would land on the midpoint and then round the wrong way.
        {0x1.000002p-12f, 0x1.fffffcp-13f, 0x1.000002p+0f},
        {-0x1.000002p-12f, 0x1.fffffcp-13f, -0x1.000002p+0f},
        {0x1.000002p-12f, 0x1.000002p-12f, 1.0f},
        {0.1f, 10.0f, -1.0f},
        {3.0f, 0.1f, 0.0f},
        {1.0f, 1.0f, -1.0f},   // exact zero: +0
        {-0.0f, 1.0f, 0.0f},   // +0
        {-0.0f, 1.0f, -0.0f},  // -0
        {0.0f, -5.0f, -0.0f},  // -0
        {max, 2.0f, -max},     // the product overflows float but not the fused sum
        {max, 2.0f, 0.0f},     // inf
        {max, max, -inf},      // -inf
        {inf, 0.0f, 1.0f},     // NaN
        {inf, 1.0f, -inf},     // NaN
        {nan, 1.0f, 1.0f},
        {tiny, 0.5f, 0.0f},  // underflow to a tie
        {tiny, 0.75f, 0.0f},
        {0x1p-100f, 0x1p-40f, tiny},
        {0x1.fffffep-1f, 0x1.fffffep-1f, -1.0f},
        {-2.0f, 0.75f, 1.0f},
    };
    for (const Case& c : cases) {
        // The library's result, rounded once from the exact sum, is the reference for every case.
        const float want = std::fma(c.a, c.b, c.c);
        const float got = fused_multiply_add_portable(c.a, c.b, c.c);
        EXPECT_TRUE(same(got, want)) << std::hexfloat << c.a << " * " << c.b << " + " << c.c << ": "
                                     << got << " instead of " << want;
    }
}

TEST(FusedMultiplyAdd, PortableMatchesTheLibraryOnRandomOperands) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::uint32_t> any_bits;
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int mismatches = 0;
    // Stops after ten mismatches, so that a broken implementation does not flood the log with up
    // to two million failures.
    for (int k = 0; k < 2'000'000 && mismatches < 10; ++k) {
        float a, b, c;
        switch (k % 3) {
            // Raw patterns reach infinities, NaNs and subnormal numbers, which the other two kinds
            // of operands would hardly meet.
            case 0:  // any bit patterns
                a = std::bit_cast<float>(any_bits(random));
                b = std::bit_cast<float>(any_bits(random));
                c = std::bit_cast<float>(any_bits(random));
                break;
            case 1:  // similar magnitudes
                // Exponents from -30 to 30 make the sum sometimes swallow the product, sometimes
                // the reverse, and often overlap it in part.
                a = std::ldexp(unit(random), exponent(random));
                b = std::ldexp(unit(random), exponent(random));
                c = std::ldexp(unit(random), exponent(random));
                break;
            default:  // the sum nearly cancels the product
                a = unit(random);
                b = unit(random);
                // c differs from the rounded product by at most about one part in 2^20. Most
                // leading bits cancel, and what is left depends on the low bits that a separately
                // rounded product would have lost.
                c = -(a * b) * (1.0f + std::ldexp(unit(random), -20));
                break;
        }
        const float want = std::fma(a, b, c);
        const float got = fused_multiply_add_portable(a, b, c);
        if (!same(got, want)) {
            ++mismatches;
            ADD_FAILURE() << std::hexfloat << a << " * " << b << " + " << c << ": " << got
                          << " instead of " << want;
        }
    }
}

// Particles with random state; roughly one in `dead_one_in` is at the end of its life.
std::vector<Particle> random_particles(std::size_t n, int dead_one_in, unsigned seed) {
    // The seed fixes the engine's sequence, so a caller that passes the same seed gets the same
    // particles again.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    std::uniform_real_distribution<float> lifetime(0.01f, 3.0f);
    std::vector<Particle> particles(n);
    for (Particle& p : particles) {
        p.position = {value(random), value(random), value(random)};
        p.velocity = {value(random), value(random), value(random)};
        p.lifetime = lifetime(random);
        // A dying particle has an age equal to its lifetime, so it is at its end even for a step
        // of zero. The others start at half their life and may die later, when the step is long
        // enough.
        p.age = random() % dead_one_in == 0 ? p.lifetime : p.lifetime * 0.5f;
        p.rotation = value(random);
        p.spin = value(random);
    }
    return particles;
}

TEST(ParticleKernels, IntegrateRemovesByMovingTheLastParticleIn) {
    // The id is kept in position.x. With no velocity and no acceleration the step does not move
    // it, so it still names the particle afterwards.
    auto make = [](float id, float age) {
        Particle p;
        p.position = {id, 0.0f, 0.0f};
        p.age = age;
        p.lifetime = 1.0f;
        return p;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Particle> particles;
        std::vector<float> survivors;  // ids, in list order
    };
    // In the first case 0 dies and 3 takes its place, giving 3, 1, 2; then 2 dies at the end,
    // leaving 3, 1. In the second the 3 moved into the gap is dead too, so the slot must be tested
    // again before going on: 2 follows it, leaving 2, 1. A NaN age counts as dead, so the survival
    // test has to be one that NaN fails.
    const std::vector<Case> cases = {
        {"first and third die", {make(0, 1), make(1, 0), make(2, 1), make(3, 0)}, {3, 1}},
        {"the moved one dies too", {make(0, 1), make(1, 0), make(2, 0), make(3, 1)}, {2, 1}},
        {"all die", {make(0, 1), make(1, 2), make(2, nan)}, {}},
        {"none die", {make(0, 0), make(1, 0.5f)}, {0, 1}},
        {"last dies", {make(0, 0), make(1, 0), make(2, 5)}, {0, 1}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Particle> particles = c.particles;
        // An age of 1 plus the step reaches the lifetime of 1: dies.
        const std::size_t n =
            integrate_particles(particles.data(), particles.size(), 0.0f, {}, 1.0f);
        std::vector<float> ids;
        // Just the first n entries are the result; what lies behind them in the vector is left
        // over.
        for (std::size_t i = 0; i < n; ++i) {
            ids.push_back(particles[i].position.x);
        }
        EXPECT_EQ(ids, c.survivors);
    }
}

TEST(ParticleKernels, BothBuildsIntegrateToTheSameBits) {
    // Without the instruction the FMA build cannot run, so the test is skipped instead of failing.
    if (!kernel_builds::cpu_has_fma()) {
        GTEST_SKIP() << "this CPU has no FMA instruction";
    }
    // Besides ordinary frame times there is a step of zero, one just below 1 whose mantissa is all
    // ones, so that products have to be rounded, and one so small that adding it changes hardly
    // any value.
    const std::vector<float> steps = {1.0f / 60.0f, 0.1f, 0.0f, 0x1.fffffep-1f, 1e-30f};
    for (float dt : steps) {
        SCOPED_TRACE(dt);
        std::vector<Particle> portable = random_particles(20000, 7, 1);
        std::vector<Particle> fused = portable;
        const Vector step = {0.01f * dt, -9.81f * dt, 0.5f * dt};
        const float damping = 0.987654f;
        // Each frame starts from the last one's result, so a single differing bit would be carried
        // on, and the removals have to agree as well.
        for (int frame = 0; frame < 5; ++frame) {
            const std::size_t a = kernel_builds::integrate_portable(
                portable.data(), portable.size(), dt, step, damping);
            const std::size_t b =
                kernel_builds::integrate_fma(fused.data(), fused.size(), dt, step, damping);
            ASSERT_EQ(a, b);
            portable.resize(a);
            fused.resize(b);
            // Both lists have a particles by now, as the counts were asserted equal and the
            // vectors cut to them.
            ASSERT_EQ(std::memcmp(portable.data(), fused.data(), a * sizeof(Particle)), 0);
        }
    }
}

// Curves and gradients that reach every branch of sampling: constant, interpolated, steps,
// keys too close to interpolate, keys outside 0..1, nothing at all.
struct Look {
    const char* name;
    Curve size;
    Gradient color;
};

// Lists long enough to be searched rather than scanned: steps, runs of equal times, keys
// outside 0..1 and a NaN time at each end.
Look many_keys() {
    // Time NaNs of both signs are put in, as the sign decides at which end of the list they are
    // expected to land.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<CurveKey> keys = {{-nan, 4.0f}, {nan, 5.0f}};
    std::vector<GradientStop> stops = {{-nan, {1, 1, 1, 1}}, {nan, {0, 0, 0, 0}}};
    for (int i = 0; i < 1000; ++i) {
        // The integer division gives three keys in a row the same time, which makes steps. Times
        // run from -0.05 for the first keys to 333 / 300 - 0.05 = 1.06 for the last, so both ends
        // of life lie inside the list.
        const float x = static_cast<float>(i / 3) / 300.0f - 0.05f;
        const float y = static_cast<float>((i * 37) % 101) / 50.0f;
        keys.push_back({x, y});
        stops.push_back({x, {y, 1.0f - y, 0.5f, y / 2.0f}});
    }
    return {"a thousand keys", Curve::from_keys(keys), Gradient::from_stops(stops)};
}

// Some curves are filled in directly and others go through from_keys or linear. The empty ones
// have no key at all, and sampling must still give the same answer in the kernel as in the model.
std::vector<Look> looks() {
    return {
        {"single keys", Curve{{{0.0f, 0.2f}}}, Gradient{{{0.0f, opaque_white}}}},
        {"empty", Curve{}, Gradient{}},
        {"linear", Curve::linear(0.3f, 0.0f),
         Gradient::linear({1.0f, 0.85f, 0.4f, 1.0f}, {1.0f, 0.3f, 0.1f, 0.0f})},
        {"steps and close keys",
         Curve::from_keys(
             {{0.1f, 1.0f}, {0.5f, 2.0f}, {0.5f, 7.0f}, {0.5000001f, 3.0f}, {0.9f, -1.0f}}),
         Gradient::from_stops({{-0.5f, {0.1f, 0.2f, 0.3f, 0.4f}},
                               {0.25f, {0.9f, 0.1f, 0.5f, 1.0f}},
                               {0.25f, {0.0f, 0.0f, 0.0f, 0.0f}},
                               {1.5f, {1.0f, 1.0f, 0.0f, 0.5f}}})},
        many_keys(),
    };
}

TEST(ParticleKernels, RenderSamplesLikeTheModelAndBothBuildsAgree) {
    std::vector<Particle> particles = random_particles(5000, 5, 2);
    // The first four particles are overwritten with known ages. -1 is below any valid life, and 50
    // is past the longest lifetime drawn, which is at most 3.
    particles[0].age = -1.0f;                                    // life clamps to 0
    particles[1].age = 50.0f;                                    // life clamps to 1
    particles[2].age = std::numeric_limits<float>::quiet_NaN();  // life 0
    particles[3].age = 0.5f;
    particles[3].lifetime = 1.0f;
    const Color tint = {0.5f, 1.0f, 0.25f, 0.75f};
    for (const Look& look : looks()) {
        SCOPED_TRACE(look.name);
        std::vector<ParticleRender> portable;
        kernel_builds::render_portable(particles.data(), particles.size(), look.size, look.color,
                                       tint, portable);
        // Rendering leaves nobody out: about one particle in five is at the end of its life and
        // still gets a record, so record i belongs to particle i.
        ASSERT_EQ(portable.size(), particles.size());
        EXPECT_EQ(portable[0].life, 0.0f);
        EXPECT_EQ(portable[1].life, 1.0f);
        EXPECT_EQ(portable[2].life, 0.0f);
        EXPECT_EQ(portable[3].life, 0.5f);
        for (std::size_t i = 0; i < particles.size(); ++i) {
            const ParticleRender& r = portable[i];
            // The model is sampled at the life stored in the record, so this checks the kernel's
            // lookup separately from its division of age by lifetime.
            ASSERT_EQ(bits(r.size), bits(look.size.sample(r.life))) << i;
            const Color c = look.color.sample(r.life);
            for (std::size_t k = 0; k < 4; ++k) {
                // Each channel is a plain product of the sampled colour and the tint, compared by
                // bits.
                ASSERT_EQ(bits(r.color[k]), bits(c[k] * tint[k])) << i;
            }
            ASSERT_EQ(r.position, particles[i].position);
            ASSERT_EQ(r.rotation, particles[i].rotation);
        }
        // The portable result has been checked against the model by now, so equal bytes extend
        // those checks to the FMA build.
        if (kernel_builds::cpu_has_fma()) {
            std::vector<ParticleRender> fused;
            kernel_builds::render_fma(particles.data(), particles.size(), look.size, look.color,
                                      tint, fused);
            ASSERT_EQ(fused.size(), portable.size());
            EXPECT_EQ(std::memcmp(fused.data(), portable.data(),
                                  portable.size() * sizeof(ParticleRender)),
                      0);
        }
    }
}

TEST(ParticleKernels, RenderAppendsAfterWhatIsThere) {
    std::vector<Particle> particles = random_particles(3, 1000, 3);
    std::vector<ParticleRender> output(2);
    // A marker value that shows whether the records already present are left alone.
    output[0].size = 42.0f;
    render_particles(particles.data(), particles.size(), Curve{{{0.0f, 0.2f}}},
                     Gradient{{{0.0f, opaque_white}}}, opaque_white, output);
    ASSERT_EQ(output.size(), 5u);
    EXPECT_EQ(output[0].size, 42.0f);
    // Two records were there and three are added, so the last one, at index 4, belongs to particle
    // 2.
    EXPECT_EQ(output[4].position, particles[2].position);
}

}  // namespace
}  // namespace brinmote
