/*
 * Draws a curve of sizes over age as an ImGui item and edits its keys with the pointer. Each frame
 * runs in a fixed order: reserve the frame, map the keys to the screen, find the handle under the
 * pointer, apply the drag or press, then draw from the edited list. What must outlast a frame, the
 * selected key and the drag in progress, lives in the caller's list state as indices into the key
 * list. Drawing and hit testing share one plot area, so a handle is grabbed where it is seen.
 */
#include "editor/src/ui/size_graph.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "editor/src/locale/locale.h"
#include "editor/src/ui/field_ranges.h"
#include "editor/src/ui/graph_input.h"
#include "editor/src/ui/graph_math.h"
#include "editor/src/ui/list_rows.h"
#include "editor_panels/fonts.h"

namespace brinmote_editor {
namespace {

using brinmote::CurveKey;

constexpr float k_graph_height = 90.0f;
constexpr float k_handle_radius = 4.0f;
// Wider than the drawn handle, so a press up to three points outside its edge still takes it.
constexpr float k_grab_radius = 7.0f;
constexpr float k_live_radius = 2.0f;
constexpr float k_density_tick = 5.0f;
// Handles take about fifty vertices each and one draw list holds 65,536.
constexpr std::size_t k_drawn_handles = 256;
// The upper size limit handed to `dragged_key`. It is read from the "key_size" range instead of
// being a number of its own, so a change of that range reaches the graph too.
constexpr float k_size_limit = static_cast<float>(field_range("key_size").drag_max);

// The number of an axis, as short as it reads: "0", "0.5", "2.25".
std::string axis_number(float value) {
    char text[32];
    // "%g" drops trailing zeros and keeps six significant digits, so the text stays far below the
    // 32 bytes.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

}  // namespace

PlotArea size_graph_plot(const ImRect& frame, float y_max) {
    ImFont* small = editor_panels::font(editor_panels::TextStyle::Small);
    const float label_width =
        small->CalcTextSizeA(small->FontSize, FLT_MAX, 0.0f, axis_number(y_max * 0.75f).c_str()).x;
    // The number at the top is not always the widest: for a `y_max` of 1 it is "1", while three
    // quarters gives "0.75". The gutter takes the wider of the two, and `draw_grid` sets its
    // numbers right-aligned in it.
    const float gutter = std::max(
        label_width,
        small->CalcTextSizeA(small->FontSize, FLT_MAX, 0.0f, axis_number(y_max).c_str()).x);
    // The margin of radius plus one, 5 points, is the radius of the outer disc `draw_handle`
    // paints for an unmarked key, so such a handle on the top or right edge stays inside the
    // frame. The space below is one line of the small font for the x numbers.
    return PlotArea{
        .left = std::floor(frame.Min.x + gutter + 2.0f * k_handle_radius),
        .top = frame.Min.y + k_handle_radius + 1.0f,
        .right = frame.Max.x - k_handle_radius - 1.0f,
        .bottom = frame.Max.y - small->FontSize - 2.0f,
        .y_max = y_max,
    };
}

namespace {

// Draws lines at each quarter of both axes, with numbers at the start, middle and end. For a
// `y_max` of 3 the y numbers are 0, 1.5 and 3.
void draw_grid(ImDrawList* list, const PlotArea& area, ImFont* small) {
    const ImU32 line = ImGui::GetColorU32(ImGuiCol_Border, 0.5f);
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    for (int quarter = 0; quarter <= 4; ++quarter) {
        const float f = static_cast<float>(quarter) * 0.25f;
        // Whole coordinates keep the thin lines sharp instead of smeared over two pixels.
        const float x = std::round(screen_x(area, f));
        const float y = std::round(screen_y(area, f * area.y_max));
        list->AddLine(ImVec2(x, area.top), ImVec2(x, area.bottom), line);
        list->AddLine(ImVec2(area.left, y), ImVec2(area.right, y), line);
        if (quarter % 2 == 0) {
            const std::string x_number = axis_number(f);
            const float x_width =
                small->CalcTextSizeA(small->FontSize, FLT_MAX, 0.0f, x_number.c_str()).x;
            // Each number is centred under its line, but the outer two are pushed inwards: a
            // centred "0" would begin left of the plot and a centred "1" would run past its right
            // edge.
            const float x_left = std::clamp(x - x_width * 0.5f, area.left, area.right - x_width);
            list->AddText(small, small->FontSize, ImVec2(x_left, area.bottom + 1.0f), text,
                          x_number.c_str());
            const std::string y_number = axis_number(f * area.y_max);
            const ImVec2 y_size =
                small->CalcTextSizeA(small->FontSize, FLT_MAX, 0.0f, y_number.c_str());
            // The lowest number is lifted to end at the plot's bottom edge, which keeps it out of
            // the row of x numbers. The highest may rise above the plot by one handle radius at
            // most.
            const float y_top =
                std::clamp(y - y_size.y * 0.5f, area.top - k_handle_radius, area.bottom - y_size.y);
            list->AddText(small, small->FontSize,
                          ImVec2(area.left - 2.0f * k_handle_radius - y_size.x, y_top), text,
                          y_number.c_str());
        }
    }
}

// The pixel columns across the plot.
std::size_t plot_columns(const PlotArea& area) {
    // The plot is measured in points, the columns in framebuffer pixels: 300 points at a scale of
    // 2 are 600 columns. The lower bound of 1 matters because the callers divide by the result.
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
    return static_cast<std::size_t>(std::max(1.0f, std::round((area.right - area.left) * scale)));
}

// Sizes outside the scale are flattened onto the plot's edge. NaN needs its own case, as
// `std::clamp` would hand it through and the vertex would have no position; it is drawn at the
// bottom.
float curve_y(const PlotArea& area, float value) {
    return std::isnan(value) ? area.bottom : screen_y(area, std::clamp(value, 0.0f, area.y_max));
}

// The curve as the simulation samples it: at every pixel column and at every key inside the
// plot, so corners fall where the keys are. With more keys than columns, each column is drawn as
// the range the curve covers in it, so any number of keys takes the same few vertices.
void draw_curve(ImDrawList* list, const PlotArea& area, const brinmote::Curve& curve) {
    const std::size_t columns = plot_columns(area);
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_PlotLines);
    // Keys at exactly 0 or 1 are left out, because the first and last column samples already fall
    // on those ages.
    const auto inside = static_cast<std::size_t>(std::ranges::count_if(
        curve.keys, [](const CurveKey& key) { return key.x > 0.0f && key.x < 1.0f; }));
    std::vector<float> ages;
    ages.reserve(columns + 1 + (inside > columns ? 0 : inside));
    // One more sample than there are columns, so that both ends, age 0 and age 1, are included.
    for (std::size_t i = 0; i <= columns; ++i) {
        ages.push_back(static_cast<float>(i) / static_cast<float>(columns));
    }
    if (inside > columns) {
        const float step = (area.right - area.left) / static_cast<float>(columns);
        const std::vector<ColumnRange> ranges = column_ranges(curve, columns);
        for (std::size_t c = 0; c < columns; ++c) {
            const float top = curve_y(area, ranges[c].high);
            const float bottom = curve_y(area, ranges[c].low);
            // A range lower than one point needs no line of its own, since the polyline below is
            // two points thick and passes there anyway.
            if (bottom - top >= 1.0f) {
                const float x = area.left + (static_cast<float>(c) + 0.5f) * step;
                list->AddLine(ImVec2(x, top), ImVec2(x, bottom), colour, 2.0f);
            }
        }
    } else {
        for (const CurveKey& key : curve.keys) {
            if (key.x > 0.0f && key.x < 1.0f) {
                ages.push_back(key.x);
            }
        }
        // The key ages were appended behind the column ages. Without the sort the polyline would
        // run to the right edge and then jump back to the first key.
        std::ranges::sort(ages);
    }
    // The polyline is drawn in both cases; with dense keys it joins the vertical ranges drawn
    // above.
    std::vector<ImVec2> points;
    points.reserve(ages.size());
    for (const float age : ages) {
        points.emplace_back(screen_x(area, age), curve_y(area, curve.sample(age)));
    }
    list->AddPolyline(points.data(), static_cast<int>(points.size()), colour, 0, 2.0f);
}

void draw_live(ImDrawList* list, const PlotArea& area, std::span<const CurveKey> live) {
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_PlotHistogram, 0.45f);
    for (const CurveKey& point : live) {
        // A particle for which `handle_position` gives no place is skipped.
        if (const auto at = handle_position(area, point.x, point.y)) {
            list->AddCircleFilled(ImVec2(at->x, at->y), k_live_radius, colour);
        }
    }
}

// Paints two discs, the lower one a point larger and in the background colour, so a thin ring
// separates the handle from the curve beneath it. The radii are 5 and 4, or 6.5 and 5.5 for a
// marked key.
void draw_handle(ImDrawList* list, ScreenPoint at, bool marked) {
    const ImVec2 centre(at.x, at.y);
    const float radius = marked ? k_handle_radius + 1.5f : k_handle_radius;
    list->AddCircleFilled(centre, radius + 1.0f, ImGui::GetColorU32(ImGuiCol_FrameBg));
    list->AddCircleFilled(centre, radius,
                          ImGui::GetColorU32(marked ? ImGuiCol_CheckMark : ImGuiCol_PlotLines));
}

// Each key a handle; past `k_drawn_handles` keys, which could not be told apart anyway, a tick
// along the bottom of each pixel column that has keys, stronger the more it has, and a handle
// only for the key marked. Either way the vertices stay within what one draw list holds.
void draw_handles(ImDrawList* list, const PlotArea& area, std::span<const CurveKey> keys,
                  std::optional<std::size_t> hovered, std::optional<std::size_t> selected) {
    const auto handle = [&](std::size_t i) { return handle_position(area, keys[i].x, keys[i].y); };
    if (keys.size() <= k_drawn_handles) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (const auto at = handle(i)) {
                // An empty optional equals no index, so with nothing hovered or selected no handle
                // is marked.
                draw_handle(list, *at, hovered == i || selected == i);
            }
        }
        return;
    }
    const std::size_t columns = plot_columns(area);
    std::vector<float> times(keys.size());
    std::ranges::transform(keys, times.begin(), [](const CurveKey& key) { return key.x; });
    const std::vector<std::size_t> counts = entries_per_column(times, columns);
    const float step = (area.right - area.left) / static_cast<float>(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        if (counts[c] == 0) {
            continue;
        }
        // One key gives 0.3, two give 0.4, eight give 0.6, and from 128 keys on the tick has full
        // strength. The skip of empty columns above keeps zero out of the logarithm.
        const float strength =
            std::min(1.0f, 0.3f + 0.1f * std::log2(static_cast<float>(counts[c])));
        const float x = area.left + static_cast<float>(c) * step;
        list->AddRectFilled(ImVec2(x, area.bottom - k_density_tick), ImVec2(x + step, area.bottom),
                            ImGui::GetColorU32(ImGuiCol_PlotLines, strength));
    }
    // The hovered key comes last, so it lies on top where the two overlap. The index is checked
    // against the size because it comes from the caller and is used here to read the list
    // directly.
    for (const std::optional<std::size_t> marked : {selected, hovered}) {
        if (marked && *marked < keys.size()) {
            if (const auto at = handle(*marked)) {
                draw_handle(list, *at, true);
            }
        }
    }
}

}  // namespace

GraphEdit size_graph(std::vector<CurveKey>& keys, ListEdit<CurveKey>& state,
                     std::span<const CurveKey> live) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiID id = window->GetID("##size_graph");
    const ImVec2 corner = window->DC.CursorPos;
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImRect frame(corner, ImVec2(corner.x + width, corner.y + k_graph_height));
    // The space is claimed before the visibility test, so the layout below stays the same when the
    // graph is scrolled out of view.
    ImGui::ItemSize(frame);
    if (!ImGui::ItemAdd(frame, id)) {
        return {};
    }
    ImFont* small = editor_panels::font(editor_panels::TextStyle::Small);
    // The scale is taken before this frame's edits and kept for the whole frame. A key that raises
    // the maximum therefore changes the scale from the next frame on.
    const PlotArea area = size_graph_plot(frame, graph_y_max(keys));

    GraphEdit edit;
    const PointerInput input = pointer_input(frame, id);
    edit.hovered = input.hovered;
    std::optional<std::size_t> under;
    // No search during a drag, so handles the pointer passes over do not become the hovered key.
    if (input.hovered && !state.drag) {
        // One entry per key, even for a key with no place on the plot, so that the index
        // `nearest_handle` returns is also the index in `keys`.
        std::vector<std::optional<ScreenPoint>> handles;
        handles.reserve(keys.size());
        for (const CurveKey& key : keys) {
            handles.push_back(handle_position(area, key.x, key.y));
        }
        under = nearest_handle(handles, input.pointer, k_grab_radius);
    }

    if (input.held && state.drag) {
        // Mapped with the scale the graph had when the key was grabbed, so that the scale
        // growing under a rising key does not run away with it.
        PlotArea grabbed = area;
        grabbed.y_max = state.drag->y_max;
        // The position is worked out from the key's values at the grab and the point of the press,
        // not from its current values, so snapping and rounding do not add up over the frames.
        const CurveKey moved = dragged_key(grabbed,
                                           {.start_x = state.drag->start_x,
                                            .start_y = state.drag->start_y,
                                            .press = {state.drag->press_x, state.drag->press_y},
                                            .pointer = input.pointer,
                                            .one_axis = ImGui::GetIO().KeyShift,
                                            .snap = ImGui::GetIO().KeyCtrl},
                                           k_size_limit);
        // The drag holds an index, so the list must keep its order and length while a key is held.
        CurveKey& key = keys[state.drag->index];
        // Holding the key still reports no change; only a real move sets the flag.
        if (!same_entry(moved, key)) {
            key = moved;
            edit.changed = true;
        }
    }
    // This comes after the drag step, so a handle grabbed in this frame starts to move in the next
    // one.
    if (input.pressed) {
        // A handle under the pointer wins over a double click, so double clicking a key does not
        // put a second one on top of it.
        if (under) {
            state.selected = under;
            state.drag = HandleDrag{.index = *under,
                                    .start_x = keys[*under].x,
                                    .start_y = keys[*under].y,
                                    .press_x = input.pointer.x,
                                    .press_y = input.pointer.y,
                                    .y_max = area.y_max};
        } else if (input.double_clicked) {
            const float age = added_x(area, input.pointer.x, ImGui::GetIO().KeyCtrl);
            // Sampled before the key is added, so the new key takes its age from the pointer but
            // its size from the curve. The entries are sorted for this because the list itself may
            // be out of order: a drag can carry a key past its neighbour, and a new key goes to
            // the end.
            const float size = brinmote::Curve{sorted_entries(keys)}.sample(age);
            keys.push_back({age, size});
            state.selected = keys.size() - 1;
            edit.changed = true;
        } else {
            // A single press on empty space drops the selection.
            state.selected.reset();
        }
    }
    // The key under the pointer is marked and captioned, or the one held.
    const std::optional<std::size_t> shown = finish_gesture(input, under, keys, state, edit);

    // Drawing waits until the gestures are finished, so a key moved or added in this frame already
    // shows its new state.
    ImDrawList* list = window->DrawList;
    list->AddRectFilled(frame.Min, frame.Max, ImGui::GetColorU32(ImGuiCol_FrameBg),
                        ImGui::GetStyle().FrameRounding);
    // Keeps marks near the edges from spilling over neighbouring widgets. It must be matched by
    // the pop below, or later drawing in this window stays clipped to the graph.
    list->PushClipRect(frame.Min, frame.Max, true);
    draw_grid(list, area, small);
    draw_curve(list, area, brinmote::Curve{sorted_entries(keys)});
    draw_live(list, area, live);
    // Handles go last, so that neither the curve nor the live dots cover them.
    draw_handles(list, area, keys, shown, state.selected);
    list->PopClipRect();

    if (shown) {
        // The list is read after the gestures, so the index from `finish_gesture` must fit the
        // list as it is then. The caption goes through "%s" so that a percent sign in it is not
        // taken as a format.
        ImGui::SetTooltip("%s", key_caption(t("time"), t("size"), keys[*shown]).c_str());
    }
    return edit;
}

}  // namespace brinmote_editor
