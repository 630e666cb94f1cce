/*
 * Checks the arithmetic behind the curve graph and gradient strip without a window or GPU: mapping
 * between values and screen points, choosing the scale, finding and dragging handles, snapping,
 * captions and splitting into pixel columns. The mapping, handle position and drag tests share one
 * plot area whose sizes give round numbers, so expected results can be worked out by hand. Exact
 * comparison is used where the floats come out exactly, and a small tolerance where steps such as
 * 0.01 have no exact binary form. NaN, infinite, out-of-range and empty input appear beside the
 * ordinary cases.
 */
#include "editor/src/ui/graph_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

using brinmote::CurveKey;
using brinmote_editor::DragInput;
using brinmote_editor::PlotArea;
using brinmote_editor::ScreenPoint;

// 200 points wide from x 100, 80 high from y 20 down to y 100, scale 0 to 2.
constexpr PlotArea k_area{
    .left = 100.0f, .top = 20.0f, .right = 300.0f, .bottom = 100.0f, .y_max = 2.0f};
constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_inf = std::numeric_limits<float>::infinity();

// Screen y grows downwards, so larger values have smaller y: 0.5 of 2 is a quarter of the 80
// points, 20 up from the bottom at 100, which gives 80.
TEST(GraphMath, ValuesAndScreenPointsMapBothWays) {
    EXPECT_EQ(brinmote_editor::screen_x(k_area, 0.0f), 100.0f);
    EXPECT_EQ(brinmote_editor::screen_x(k_area, 0.25f), 150.0f);
    EXPECT_EQ(brinmote_editor::screen_x(k_area, 1.0f), 300.0f);
    EXPECT_EQ(brinmote_editor::screen_y(k_area, 0.0f), 100.0f);
    EXPECT_EQ(brinmote_editor::screen_y(k_area, 2.0f), 20.0f);
    EXPECT_EQ(brinmote_editor::screen_y(k_area, 0.5f), 80.0f);
    EXPECT_EQ(brinmote_editor::value_x(k_area, 150.0f), 0.25f);
    EXPECT_EQ(brinmote_editor::value_y(k_area, 80.0f), 0.5f);
}

TEST(GraphMath, TheScaleIsTheLargestKeyRoundedUpAndAtLeastOne) {
    struct Case {
        std::vector<CurveKey> keys;
        float want;
    };
    // The steps get coarser as values grow: 2.5 goes to 3, 7 to 8, 8.5 to 10 and 12 to 20. A value
    // already on a step, such as 2 or 1000, stays. Negative values and an empty list fall back to
    // 1.
    const std::vector<Case> cases = {
        {{{0, 0.3f}, {1, 0}}, 1.0f},
        {{{0, 1.0f}}, 1.0f},
        {{{0, 1.2f}}, 2.0f},
        {{{0, 2.0f}}, 2.0f},
        {{{0, 2.5f}}, 3.0f},
        {{{0, 7.0f}}, 8.0f},
        {{{0, 8.5f}}, 10.0f},
        {{{0, 12.0f}}, 20.0f},
        {{{0, 1000.0f}}, 1000.0f},
        {{{0, -5.0f}}, 1.0f},
        // Values that have no place on the graph do not stretch it.
        {{{0, k_nan}, {1, k_inf}, {0.5f, 3.5f}}, 4.0f},
        {{}, 1.0f},
    };
    for (const Case& c : cases) {
        // The message shows the last key's value; the check for an empty list is needed because
        // back() has no element to return there.
        EXPECT_EQ(brinmote_editor::graph_y_max(c.keys), c.want)
            << (c.keys.empty() ? 0.0f : c.keys.back().y);
    }
    // Rounding the largest float up to a next step, as 3.4 to 4 in its leading digit, would
    // overflow to infinity, so the value itself has to come back.
    const float huge = std::numeric_limits<float>::max();
    EXPECT_EQ(brinmote_editor::graph_y_max(std::vector<CurveKey>{{0, huge}}), huge);
}

TEST(GraphMath, HandlesSitInsideThePlotAndANanHasNone) {
    const auto inside = brinmote_editor::handle_position(k_area, 0.5f, 1.0f);
    ASSERT_TRUE(inside.has_value());
    EXPECT_EQ(inside->x, 200.0f);
    EXPECT_EQ(inside->y, 60.0f);
    // Both values lie past the plot, so the handle is held at its right and top edges and can
    // still be grabbed.
    const auto beyond = brinmote_editor::handle_position(k_area, 1.5f, 12.0f);
    ASSERT_TRUE(beyond.has_value());
    EXPECT_EQ(beyond->x, 300.0f);
    EXPECT_EQ(beyond->y, 20.0f);
    EXPECT_FALSE(brinmote_editor::handle_position(k_area, k_nan, 1.0f).has_value());
    EXPECT_FALSE(brinmote_editor::handle_position(k_area, 0.5f, k_nan).has_value());
}

TEST(GraphMath, TheNearestHandleWithinTheRadiusIsHit) {
    // The empty slot stands for a key without a handle. It keeps its place, so a returned index is
    // still the index of the key.
    const std::vector<std::optional<ScreenPoint>> handles = {
        ScreenPoint{100, 100}, std::nullopt, ScreenPoint{110, 100}, ScreenPoint{110, 100}};
    // The pointer is 3 points from the first handle and 7 from the two at x 110. At 107 these
    // distances swap, and at 105 all three handles are 5 away.
    EXPECT_EQ(brinmote_editor::nearest_handle(handles, {103, 100}, 7.0f), 0u);
    EXPECT_EQ(brinmote_editor::nearest_handle(handles, {107, 100}, 7.0f), 2u) << "first of equals";
    EXPECT_EQ(brinmote_editor::nearest_handle(handles, {105, 100}, 7.0f), 0u) << "first of equals";
    EXPECT_FALSE(brinmote_editor::nearest_handle(handles, {120, 100}, 7.0f).has_value());
    EXPECT_FALSE(brinmote_editor::nearest_handle({}, {100, 100}, 7.0f).has_value());
}

TEST(GraphMath, ADraggedKeyFollowsThePointerWithinItsRange) {
    struct Case {
        const char* name;
        DragInput input;
        CurveKey want;
    };
    // The key (0.25, 0.5) sits at (150, 80); 2 points are 0.01 across and 0.05 up.
    const DragInput base{.start_x = 0.25f, .start_y = 0.5f, .press = {150, 80}, .pointer = {}};
    // Each case presses on the key's own handle and differs only in where the pointer ends and
    // which modifiers are on.
    const auto with = [&](ScreenPoint pointer, bool one_axis, bool snap) {
        DragInput input = base;
        input.pointer = pointer;
        input.one_axis = one_axis;
        input.snap = snap;
        return input;
    };
    // Moving 50 points right and 20 up adds 0.25 and 0.5. With one axis, 50 points across beat 5
    // up, so y keeps its value. For the snap, 3.3 points across give 0.2665 and 2.3 up give
    // 0.5575, which round to 0.27 and 0.56.
    const std::vector<Case> cases = {
        {"no travel keeps both values", with({150, 80}, false, false), {0.25f, 0.5f}},
        {"both axes", with({200, 60}, false, false), {0.5f, 1.0f}},
        {"x stays in 0..1", with({400, 80}, false, false), {1.0f, 0.5f}},
        {"y stays at or above 0", with({150, 200}, false, false), {0.25f, 0.0f}},
        {"y stops at the limit", with({150, -400}, false, false), {0.25f, 3.0f}},
        {"one axis: x travelled further", with({200, 75}, true, false), {0.5f, 0.5f}},
        {"one axis: y travelled further", with({155, 60}, true, false), {0.25f, 1.0f}},
        {"snap", with({153.3f, 77.7f}, false, true), {0.27f, 0.56f}},
    };
    for (const Case& c : cases) {
        // The limit of 3 is above the plot's y_max of 2, so a key may be dragged past the top of
        // the visible scale.
        const CurveKey got = brinmote_editor::dragged_key(k_area, c.input, 3.0f);
        EXPECT_NEAR(got.x, c.want.x, 1e-6f) << c.name;
        EXPECT_NEAR(got.y, c.want.y, 1e-6f) << c.name;
    }
    // A value past the plot starts moving from where its handle is drawn, the edge; the axis
    // that does not move keeps the value exactly.
    DragInput outside = with({140, 80}, false, false);
    // The pointer goes 160 points left, which is 0.8 of the width. Counted from the drawn edge at
    // 1 this gives 0.2; counted from the stored 1.5 it would give 0.7.
    outside.start_x = 1.5f;
    outside.press = {300, 80};
    const CurveKey moved = brinmote_editor::dragged_key(k_area, outside, 3.0f);
    EXPECT_NEAR(moved.x, 0.2f, 1e-6f);
    EXPECT_EQ(moved.y, 0.5f);
    // Now only y changes, so x must stay 1.5 and not be pulled back to 1.
    outside.pointer = {300, 60};
    EXPECT_EQ(brinmote_editor::dragged_key(k_area, outside, 3.0f).x, 1.5f);
}

TEST(GraphMath, ADraggedStopMovesAlongTimeOnly) {
    // The 20 points across add 0.1 to the time; the 70 points upwards have no effect.
    const DragInput input{.start_x = 0.25f, .press = {150, 80}, .pointer = {170, 10}};
    EXPECT_NEAR(brinmote_editor::dragged_time(k_area, input), 0.35f, 1e-6f);
}

TEST(GraphMath, SnappingRoundsToTheNearestStep) {
    EXPECT_NEAR(brinmote_editor::snapped(0.304f, 0.01f), 0.30f, 1e-7f);
    EXPECT_NEAR(brinmote_editor::snapped(0.306f, 0.01f), 0.31f, 1e-7f);
    EXPECT_EQ(brinmote_editor::snapped(0.0f, 0.01f), 0.0f);
}

TEST(GraphMath, TheCaptionShowsBothValuesWithThreeDecimals) {
    EXPECT_EQ(brinmote_editor::key_caption("t", "size", {0.25f, 0.3f}), "t 0.250  size 0.300");
    EXPECT_EQ(brinmote_editor::key_caption("t", "Größe", {1.0f, 12.0f}), "t 1.000  Größe 12.000");
}

TEST(GraphMath, StripColumnsSampleTheirMiddle) {
    // The middle of column 0 of 4 is 0.5 / 4. Zero columns must not divide by zero and give 0.5.
    EXPECT_EQ(brinmote_editor::column_time(0, 4), 0.125f);
    EXPECT_EQ(brinmote_editor::column_time(3, 4), 0.875f);
    EXPECT_EQ(brinmote_editor::column_time(0, 0), 0.5f);
}

// A curve of more keys than pixel columns is drawn column by column as the range it covers:
// each range holds every value the curve takes in its column (found here by sampling densely,
// keys included) and nothing beyond them.
TEST(GraphMath, ColumnRangesHoldEveryValueOfTheirColumn) {
    // About 54 keys fall into each of the 37 columns, so a few samples per column would miss
    // peaks.
    std::vector<CurveKey> zigzag;
    for (int i = 0; i < 2000; ++i) {
        zigzag.push_back({static_cast<float>(i) / 1999.0f, static_cast<float>(i % 7) * 0.5f});
    }
    // The keys are out of order, one value is NaN and one key lies before the visible range.
    std::vector<CurveKey> with_nan = {{0.3f, k_nan}, {0.31f, 5.0f}, {-1.0f, 4.0f}};
    const struct {
        const char* name;
        brinmote::Curve curve;
        std::size_t columns;
    } cases[] = {
        {"zigzag, 37 columns", brinmote::Curve::from_keys(zigzag), 37},
        {"two keys, 5 columns", brinmote::Curve::linear(0.0f, 2.0f), 5},
        {"a NaN value and a key before 0", brinmote::Curve::from_keys(with_nan), 10},
    };
    for (const auto& c : cases) {
        const auto ranges = brinmote_editor::column_ranges(c.curve, c.columns);
        ASSERT_EQ(ranges.size(), c.columns) << c.name;
        for (std::size_t column = 0; column < c.columns; ++column) {
            const float from = static_cast<float>(column) / static_cast<float>(c.columns);
            const float to = static_cast<float>(column + 1) / static_cast<float>(c.columns);
            std::vector<float> ages;
            // Takes 65 evenly spaced ages, both column edges included.
            for (int i = 0; i <= 64; ++i) {
                ages.push_back(from + (to - from) * static_cast<float>(i) / 64.0f);
            }
            // A column's extremes can lie at a key between two samples. The next float after the
            // key is added because the curve may jump there and take another value just to its
            // right.
            for (const CurveKey& key : c.curve.keys) {
                if (key.x > from && key.x < to) {
                    ages.push_back(key.x);
                    ages.push_back(std::nextafter(key.x, 1.0f));
                }
            }
            float low = k_inf;
            float high = -k_inf;
            for (const float age : ages) {
                // Rounding can put the last age slightly past the column's end, so it is held at
                // that end.
                const float value = c.curve.sample(std::min(age, to));
                // A NaN sample counts as 0. Without this std::min and std::max would quietly skip
                // it, as comparisons with NaN are false.
                low = std::min(low, std::isnan(value) ? 0.0f : value);
                high = std::max(high, std::isnan(value) ? 0.0f : value);
            }
            // Exact equality can be asked for because the extremes are expected at column edges
            // and keys, which are among the ages.
            EXPECT_EQ(ranges[column].low, low) << c.name << ", column " << column;
            EXPECT_EQ(ranges[column].high, high) << c.name << ", column " << column;
        }
    }
}

TEST(GraphMath, EntriesAreCountedInTheirColumn) {
    // Of ten columns, the first gets 0, 0.05 and -3, the last gets 0.99, 1 and 7, and 0.1 and 0.5
    // open columns 1 and 5. The NaN is counted nowhere, so the counts add up to 8 of 9 entries.
    const std::vector<float> times = {0.0f, 0.05f, 0.1f, 0.5f, 0.99f, 1.0f, -3.0f, 7.0f, k_nan};
    EXPECT_EQ(brinmote_editor::entries_per_column(times, 10),
              (std::vector<std::size_t>{3, 1, 0, 0, 0, 1, 0, 0, 0, 3}));
    EXPECT_TRUE(brinmote_editor::entries_per_column(times, 0).empty());
}

}  // namespace
