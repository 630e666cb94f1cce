/*
 * Checks how a gradient orders its stops and blends between them. Building from stops sorts them
 * by t and turns an empty list into one white stop, and sampling works on that sorted list. The
 * long-list test takes the curve code as the reference for each channel.
 */
#include "src/effect/gradient.h"

#include "src/effect/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brinmote_test {
namespace {

using brinmote::Color;
using brinmote::Gradient;
using brinmote::GradientStop;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(Gradient, EmptyListBecomesOneOpaqueWhiteStop) {
    EXPECT_EQ(Gradient::from_stops({}).stops,
              (std::vector<GradientStop>{{0.0f, Color{1, 1, 1, 1}}}));
    EXPECT_EQ(Gradient{}.sample(0.5f), (Color{1, 1, 1, 1}));
    const Gradient linear = Gradient::linear({1, 0, 0, 1}, {0, 0, 1, 0});
    EXPECT_EQ(linear.stops.size(), 2u);
    EXPECT_EQ(linear.stops[1].t, 1.0f);
}

TEST(Gradient, SortsStablyByT) {
    // Green precedes blue at 0.5 in the input and must stay first, since the order of stops at one
    // t decides which colour each side blends towards.
    const Gradient gradient = Gradient::from_stops(
        {{1.0f, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 1}}, {-nan, {0, 0, 0, 0}}, {0.5f, {0, 0, 1, 1}}});
    ASSERT_EQ(gradient.stops.size(), 4u);
    EXPECT_EQ(gradient.stops[0].color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(gradient.stops[1].color, (Color{0, 0, 1, 1}));
    EXPECT_EQ(gradient.stops[2].t, 1.0f);
    EXPECT_TRUE(std::isnan(gradient.stops[3].t));  // a NaN of either sign sorts last
}

TEST(Gradient, SamplesEachChannelLikeACurve) {
    const Gradient gradient = Gradient::from_stops(
        {{0.0f, {1.0f, 0.0f, 0.5f, 1.0f}}, {0.5f, {0.0f, 1.0f, 0.5f, 0.0f}}, {1.0f, {0, 0, 0, 1}}});
    EXPECT_EQ(gradient.sample(-1.0f), (Color{1.0f, 0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(gradient.sample(0.25f), (Color{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(gradient.sample(0.5f), (Color{0.0f, 1.0f, 0.5f, 0.0f}));
    // Halfway between the stops at 0.5 and 1: green falls from 1 to 0 and gives 0.5, blue falls
    // from 0.5 to 0 and gives 0.25.
    EXPECT_EQ(gradient.sample(0.75f), (Color{0.0f, 0.5f, 0.25f, 0.5f}));
    EXPECT_EQ(gradient.sample(3.0f), (Color{0, 0, 0, 1}));
    EXPECT_EQ(gradient.sample(nan), (Color{0, 0, 0, 1}));
}

TEST(Gradient, StopsCloserThanAMillionthDoNotInterpolate) {
    const Gradient gradient =
        Gradient::from_stops({{0.0f, {0, 0, 0, 0}}, {0.0000005f, {1, 1, 1, 1}}});
    // This t lies 60% of the way along, so blending would give 0.6. The first stop's colour is
    // held instead.
    EXPECT_EQ(gradient.sample(0.0000003f), (Color{0, 0, 0, 0}));
}

// A long gradient is searched by halving: each channel sampled as the curve of that channel.
TEST(Gradient, ALongListSamplesEachChannelAsItsCurve) {
    std::vector<GradientStop> stops = {{-nan, {9, 9, 9, 9}}, {nan, {8, 8, 8, 8}}};
    for (int i = 0; i < 2000; ++i) {
        // Integer division puts two stops at each t, so gradient and curve must settle duplicates
        // alike.
        const float t = static_cast<float>(i / 2) / 1000.0f;
        stops.push_back({t,
                         {static_cast<float>(i % 7), static_cast<float>(i % 5),
                          static_cast<float>(i % 3), static_cast<float>(i % 11)}});
    }
    const Gradient gradient = Gradient::from_stops(stops);
    for (std::size_t c = 0; c < 4; ++c) {
        std::vector<brinmote::CurveKey> keys;
        for (const GradientStop& stop : gradient.stops) {
            keys.push_back({stop.t, stop.color[c]});
        }
        const brinmote::Curve channel{keys};
        for (int i = -100; i <= 1100; ++i) {
            // The shift of 0.0003 lands between stops, and the range runs past both ends.
            const float t = static_cast<float>(i) / 1000.0f + 0.0003f;
            ASSERT_EQ(gradient.sample(t)[c], channel.sample(t)) << "channel " << c << ", t " << t;
        }
    }
}

}  // namespace
}  // namespace brinmote_test
