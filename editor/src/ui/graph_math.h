#pragma once
// The arithmetic of the size graph and the colour strip, without ImGui: where a value sits on
// screen and back, the graph's rounded scale, snapping, which handle the pointer is over, and
// where a dragged handle goes.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "src/effect/curve.h"

namespace brinmote_editor {

struct ScreenPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// A plot on screen: x is the normalised age 0..1 from `left` to `right`, y runs from 0 at
// `bottom` to `y_max` at `top` (the strip uses x only).
struct PlotArea {
    float left = 0.0f;
    float top = 0.0f;
    float right = 1.0f;
    float bottom = 1.0f;
    float y_max = 1.0f;
};

float screen_x(const PlotArea& area, float x);
float screen_y(const PlotArea& area, float y);
float value_x(const PlotArea& area, float screen);
float value_y(const PlotArea& area, float screen);

// The graph's top: the largest finite key value rounded up to 1, 2, 3, 4, 5, 6 or 8 times a
// power of ten, and at least 1.
float graph_y_max(std::span<const brinmote::CurveKey> keys);

// The step Ctrl snaps ages, times and sizes to.
inline constexpr float k_snap_step = 0.01f;

// `value` rounded to the nearest multiple of `step`.
float snapped(float value, float step);

// The age or time a double click at `screen` adds an entry at: within 0..1, and snapped to
// `k_snap_step` when `snap`.
float added_x(const PlotArea& area, float screen, bool snap);

// Where a handle at (x, y) is drawn and grabbed: inside the plot even for values beyond it;
// nothing for a NaN, which has no place.
std::optional<ScreenPoint> handle_position(const PlotArea& area, float x, float y);

// The handle nearest to `pointer` within `radius` points; the first of equally near ones.
std::optional<std::size_t> nearest_handle(std::span<const std::optional<ScreenPoint>> handles,
                                          ScreenPoint pointer, float radius);

// How the pointer moves a grabbed handle.
struct DragInput {
    float start_x = 0.0f;  // the values when grabbed
    float start_y = 0.0f;
    ScreenPoint press;      // where the pointer went down
    ScreenPoint pointer;    // where it is now
    bool one_axis = false;  // only along the axis the pointer moved furthest (Shift)
    bool snap = false;      // values to multiples of 0.01 (Ctrl)
};

// The dragged key: the values when grabbed moved by the pointer's travel, x kept in 0..1 and y
// in 0..`y_limit`. With `one_axis`, the other value stays exactly as it was.
brinmote::CurveKey dragged_key(const PlotArea& area, const DragInput& input, float y_limit);

// The dragged stop's time, in 0..1.
float dragged_time(const PlotArea& area, const DragInput& input);

// The hover caption of a key, e.g. "t 0.250  size 0.300", from the texts of its two fields.
std::string key_caption(std::string_view time_label, std::string_view size_label,
                        const brinmote::CurveKey& key);

// The normalised age at the middle of pixel column `column` of `columns` across the strip.
float column_time(std::size_t column, std::size_t columns);

// The lowest and highest value a curve takes across one pixel column.
struct ColumnRange {
    float low = 0.0f;
    float high = 0.0f;
};

// For each of `columns` equal columns across the ages 0..1, the range of `curve` (keys sorted)
// over the column: the values at its two edges and of every key inside it, which is where a
// piecewise-linear curve has its extremes. A NaN value counts as 0, where the graph draws it.
// One pass over the keys: how a curve of more keys than columns is drawn.
std::vector<ColumnRange> column_ranges(const brinmote::Curve& curve, std::size_t columns);

// How many of `times` fall into each of `columns` equal columns across 0..1: times outside are
// counted at the nearer end, NaN times not at all. How entries too many to draw one by one are
// shown.
std::vector<std::size_t> entries_per_column(std::span<const float> times, std::size_t columns);

}  // namespace brinmote_editor
