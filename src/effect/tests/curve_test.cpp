#include "src/effect/curve.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace brinmote_test {
namespace {

using brinmote::Curve;
using brinmote::CurveKey;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(Curve, EmptyListBecomesTheSingleKeyZeroOne) {
    EXPECT_EQ(Curve::from_keys({}).keys, (std::vector<CurveKey>{{0.0f, 1.0f}}));
    EXPECT_EQ(Curve{}.sample(0.5f), 1.0f);  // a curve built by hand may have no keys
    EXPECT_EQ(Curve::linear(2.0f, 4.0f).keys, (std::vector<CurveKey>{{0, 2}, {1, 4}}));
}

TEST(Curve, SortsStablyInTheTotalOrderOfFloatsWithEveryNaNLast) {
    const Curve curve = Curve::from_keys({{nan, 1},
                                          {0.5f, 2},
                                          {-0.0f, 3},
                                          {0.5f, 4},
                                          {-nan, 5},
                                          {0.0f, 6},
                                          {-inf, 7},
                                          {inf, 8},
                                          {0.5f, 9}});
    std::vector<float> order;
    for (const CurveKey& key : curve.keys) {
        order.push_back(key.y);
    }
    // -inf < -0 < +0 < 0.5 (in input order) < inf < NaN of either sign (in input order): every
    // NaN is written "NaN", so it must sort where "NaN" reads back.
    EXPECT_EQ(order, (std::vector<float>{7, 3, 6, 2, 4, 9, 8, 1, 5}));
}

TEST(Curve, SamplesPiecewiseLinearlyAndHoldsTheEnds) {
    const Curve curve = Curve::from_keys({{0.25f, 1.0f}, {0.75f, 3.0f}, {1.0f, -1.0f}});
    struct Case {
        float t;
        float expected;
    };
    const Case cases[] = {
        {-5.0f, 1.0f}, {0.25f, 1.0f}, {0.5f, 2.0f}, {0.75f, 3.0f}, {0.875f, 1.0f},
        {1.0f, -1.0f}, {2.0f, -1.0f}, {-inf, 1.0f}, {inf, -1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(curve.sample(c.t), c.expected) << "t = " << c.t;
    }
    EXPECT_EQ(curve.sample(nan), -1.0f);  // NaN fails every comparison: the last value
}

TEST(Curve, OneKeyIsConstant) {
    const Curve curve = Curve::from_keys({{0.3f, 7.0f}});
    for (float t : {-1.0f, 0.0f, 0.3f, 0.5f, 1.0f, nan}) {
        EXPECT_EQ(curve.sample(t), 7.0f);
    }
}

TEST(Curve, EqualXMakesAStepAndCloseKeysDoNotInterpolate) {
    const Curve step = Curve::from_keys({{0.0f, 0.0f}, {0.5f, 1.0f}, {0.5f, 5.0f}, {1.0f, 5.0f}});
    EXPECT_EQ(step.sample(0.5f), 1.0f);  // reached from the left: the earlier key
    EXPECT_EQ(step.sample(std::nextafter(0.5f, 1.0f)), 5.0f);
    EXPECT_EQ(step.sample(0.25f), 0.5f);

    const Curve close = Curve::from_keys({{0.0f, 2.0f}, {0.0000005f, 10.0f}});
    EXPECT_EQ(close.sample(0.0000004f), 2.0f);
    const Curve apart = Curve::from_keys({{0.0f, 2.0f}, {0.000002f, 10.0f}});
    EXPECT_EQ(apart.sample(0.000001f), 6.0f);
}

TEST(Curve, InterpolationRoundsOnce) {
    // y0 + (y1 - y0) * f with a single rounding; rounding the product first gives 0.356000006.
    const Curve curve = Curve::from_keys({{0.0f, 0.1f}, {1.0f, 2.66000009f}});
    EXPECT_EQ(curve.sample(0.1f), 0.356000036f);
    EXPECT_NE(curve.sample(0.1f), 0.356000006f);
}

// The value a scan from the front gives: the first key at or after t ends the segment.
float scanned(const Curve& curve, float t) {
    const auto& keys = curve.keys;
    if (keys.front().x >= t) {
        return keys.front().y;
    }
    if (t >= keys.back().x) {
        return keys.back().y;
    }
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].x >= t) {
            const float span = keys[i].x - keys[i - 1].x;
            const float f = span > 0.000001f ? (t - keys[i - 1].x) / span : 0.0f;
            return std::fma(keys[i].y - keys[i - 1].y, f, keys[i - 1].y);
        }
    }
    return keys.back().y;
}

// Long lists are searched by halving; every age finds the segment a scan finds, also with runs
// of equal x, NaN keys at either end and ages outside the keys.
TEST(Curve, ALongListSamplesAsAScanWould) {
    std::vector<CurveKey> steps;
    for (int i = 0; i < 3000; ++i) {
        steps.push_back({static_cast<float>(i / 3) / 1000.0f, static_cast<float>((i * 7) % 13)});
    }
    const auto with = [&](std::vector<CurveKey> extra) {
        extra.insert(extra.end(), steps.begin(), steps.end());
        return Curve::from_keys(extra);
    };
    const struct {
        const char* name;
        Curve curve;
    } cases[] = {
        {"steps", Curve::from_keys(steps)},
        {"NaN at both ends", with({{-nan, 20.0f}, {nan, 30.0f}, {nan, 31.0f}})},
        {"negative NaN first", with({{-nan, 20.0f}, {-nan, 21.0f}})},
        {"positive NaN last", with({{nan, 30.0f}})},
        {"infinite ends", with({{-inf, 20.0f}, {inf, 30.0f}})},
        {"only NaN", Curve::from_keys({{-nan, 1.0f}, {nan, 2.0f}, {nan, 3.0f}})},
    };
    for (const auto& c : cases) {
        for (int i = -200; i <= 1200; ++i) {
            const float t = static_cast<float>(i) / 1000.0f;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(c.curve.sample(t)),
                      std::bit_cast<std::uint32_t>(scanned(c.curve, t)))
                << c.name << ", t = " << t;
        }
        for (const float t : {nan, -nan, inf, -inf, 0.0005f, 0.9995f}) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(c.curve.sample(t)),
                      std::bit_cast<std::uint32_t>(scanned(c.curve, t)))
                << c.name << ", t = " << t;
        }
    }
}

}  // namespace
}  // namespace brinmote_test
