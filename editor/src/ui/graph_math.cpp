/*
 * Converts between values and screen positions of a plot, and works out drags, snapping, hit tests
 * and per-column summaries from plain numbers. Nothing is kept between calls: callers pass in the
 * plot area and, for a drag, the values and the pointer position at the press. The conversions and
 * the drag code share `width` and `height`, so a dragged handle follows the pointer at the scale
 * it is drawn at.
 */
#include "editor/src/ui/graph_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace brinmote_editor {
namespace {

// At least 1, as is `height`, so that the divisions by them stay defined for an empty or inverted
// area.
float width(const PlotArea& area) {
    return std::max(area.right - area.left, 1.0f);
}

float height(const PlotArea& area) {
    return std::max(area.bottom - area.top, 1.0f);
}

}  // namespace

float screen_x(const PlotArea& area, float x) {
    return area.left + x * width(area);
}

// Screen y grows downwards, so values are measured up from `bottom`. With top 0, bottom 100 and
// `y_max` 2, a value of 0.5 lands at 75.
float screen_y(const PlotArea& area, float y) {
    return area.bottom - y / area.y_max * height(area);
}

float value_x(const PlotArea& area, float screen) {
    return (screen - area.left) / width(area);
}

float value_y(const PlotArea& area, float screen) {
    return (area.bottom - screen) / height(area) * area.y_max;
}

// For a largest value of 23 the power is 10, and 10 and 20 are too small, so the top is 30; for 85
// the step of 10 gives 100. NaN and infinite values are left out.
float graph_y_max(std::span<const brinmote::CurveKey> keys) {
    float largest = 0.0f;
    for (const brinmote::CurveKey& key : keys) {
        if (std::isfinite(key.y)) {
            largest = std::max(largest, key.y);
        }
    }
    if (largest <= 1.0f) {
        return 1.0f;
    }
    constexpr std::array<float, 8> steps = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f, 10.0f};
    const float power = std::pow(10.0f, std::floor(std::log10(largest)));
    for (const float step : steps) {
        const float top = step * power;
        if (top >= largest && std::isfinite(top)) {
            return top;
        }
    }
    return largest;  // near the largest float, where no rounder top exists
}

float snapped(float value, float step) {
    return std::round(value / step) * step;
}

float added_x(const PlotArea& area, float screen, bool snap) {
    const float x = std::clamp(value_x(area, screen), 0.0f, 1.0f);
    // Clamped again after snapping, because the rounded product may land just outside the range.
    return snap ? std::clamp(snapped(x, k_snap_step), 0.0f, 1.0f) : x;
}

std::optional<ScreenPoint> handle_position(const PlotArea& area, float x, float y) {
    if (std::isnan(x) || std::isnan(y)) {
        return std::nullopt;
    }
    return ScreenPoint{screen_x(area, std::clamp(x, 0.0f, 1.0f)),
                       screen_y(area, std::clamp(y, 0.0f, area.y_max))};
}

std::optional<std::size_t> nearest_handle(std::span<const std::optional<ScreenPoint>> handles,
                                          ScreenPoint pointer, float radius) {
    std::optional<std::size_t> nearest;
    float nearest_distance = radius * radius;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (!handles[i]) {
            continue;
        }
        const float dx = handles[i]->x - pointer.x;
        const float dy = handles[i]->y - pointer.y;
        const float distance = dx * dx + dy * dy;
        // A handle exactly `radius` away still counts while none is found; after that only a
        // strictly nearer one replaces it, so the first of equals wins.
        if (distance <= nearest_distance && (!nearest || distance < nearest_distance)) {
            nearest = i;
            nearest_distance = distance;
        }
    }
    return nearest;
}

brinmote::CurveKey dragged_key(const PlotArea& area, const DragInput& input, float y_limit) {
    float dx = input.pointer.x - input.press.x;
    float dy = input.pointer.y - input.press.y;
    if (input.one_axis) {
        (std::abs(dx) >= std::abs(dy) ? dy : dx) = 0.0f;
    }
    // An axis without travel keeps its value when grabbed, even one out of range. An axis that
    // moves starts from the clamped value, where the handle is drawn: a key at x 1.4 dragged 20
    // left on a plot 200 wide goes to 0.9, not 1.3.
    brinmote::CurveKey key{input.start_x, input.start_y};
    if (dx != 0.0f) {
        key.x = std::clamp(std::clamp(input.start_x, 0.0f, 1.0f) + dx / width(area), 0.0f, 1.0f);
        key.x = input.snap ? std::clamp(snapped(key.x, k_snap_step), 0.0f, 1.0f) : key.x;
    }
    if (dy != 0.0f) {
        const float start = std::clamp(input.start_y, 0.0f, area.y_max);
        key.y = std::clamp(start - dy / height(area) * area.y_max, 0.0f, y_limit);
        key.y = input.snap ? std::clamp(snapped(key.y, k_snap_step), 0.0f, y_limit) : key.y;
    }
    return key;
}

// With the vertical travel set to zero, `dragged_key` never uses its y limit, so the 0 passed for
// it has no effect.
float dragged_time(const PlotArea& area, const DragInput& input) {
    DragInput along = input;
    along.pointer.y = along.press.y;
    along.one_axis = false;
    return dragged_key(area, along, 0.0f).x;
}

std::string key_caption(std::string_view time_label, std::string_view size_label,
                        const brinmote::CurveKey& key) {
    char text[128];
    std::snprintf(text, sizeof text, "%.*s %.3f  %.*s %.3f", static_cast<int>(time_label.size()),
                  time_label.data(), static_cast<double>(key.x),
                  static_cast<int>(size_label.size()), size_label.data(),
                  static_cast<double>(key.y));
    return text;
}

float column_time(std::size_t column, std::size_t columns) {
    return (static_cast<float>(column) + 0.5f) /
           static_cast<float>(std::max<std::size_t>(columns, 1));
}

std::vector<ColumnRange> column_ranges(const brinmote::Curve& curve, std::size_t columns) {
    const auto value = [](float v) { return std::isnan(v) ? 0.0f : v; };
    const auto edge = [&](std::size_t c) {
        return value(curve.sample(static_cast<float>(c) / static_cast<float>(columns)));
    };
    std::vector<ColumnRange> ranges(columns);
    float left = edge(0);
    for (std::size_t c = 0; c < columns; ++c) {
        const float right = edge(c + 1);
        ranges[c] = {std::min(left, right), std::max(left, right)};
        left = right;
    }
    for (const brinmote::CurveKey& key : curve.keys) {
        // Keys at exactly 0 or 1 are covered by the edge samples, and a NaN x fails this test too,
        // so it never reaches the cast to an index.
        if (columns == 0 || !(key.x > 0.0f && key.x < 1.0f)) {
            continue;
        }
        const auto c =
            std::min(static_cast<std::size_t>(key.x * static_cast<float>(columns)), columns - 1);
        ranges[c].low = std::min(ranges[c].low, value(key.y));
        ranges[c].high = std::max(ranges[c].high, value(key.y));
    }
    return ranges;
}

std::vector<std::size_t> entries_per_column(std::span<const float> times, std::size_t columns) {
    std::vector<std::size_t> counts(columns, 0);
    for (const float time : times) {
        if (columns == 0 || std::isnan(time)) {
            continue;
        }
        // With 4 columns, a time of 0.5 falls into column 2, while 1.0 gives 4 and is brought back
        // to column 3, the last.
        const float along = std::clamp(time, 0.0f, 1.0f) * static_cast<float>(columns);
        ++counts[std::min(static_cast<std::size_t>(along), columns - 1)];
    }
    return counts;
}

}  // namespace brinmote_editor
