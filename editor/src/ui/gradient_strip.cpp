/*
 * Lays out, edits and draws a colour gradient as a strip with draggable markers under it.
 * `gradient_strip` reserves one ImGui item, reads its input through `pointer_input`, then applies
 * a running drag, a new press and `finish_gesture` before it draws, so the picture shows the list
 * as this frame left it. One layout serves both hit testing and drawing, so a marker is grabbed
 * where it is seen. The drag and the selection live in the caller's `state` as indices into
 * `stops`; the drag lasts across frames, so the list must keep its order and length while a marker
 * is held.
 */
#include "editor/src/ui/gradient_strip.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "editor/src/ui/graph_input.h"
#include "editor/src/ui/graph_math.h"
#include "editor/src/ui/list_rows.h"
#include "editor/src/ui/widgets.h"
#include "math/srgb.h"

namespace brinmote_editor {
namespace {

using brinmote::GradientStop;

constexpr float k_strip_height = 22.0f;
constexpr float k_marker_height = 13.0f;
constexpr float k_marker_half_width = 5.0f;
constexpr float k_grab_half_width = 6.0f;
constexpr float k_checker = 6.0f;
// Markers take about thirty vertices each and one draw list holds 65,536.
constexpr std::size_t k_drawn_markers = 256;

}  // namespace

// For a frame from x 100 to 300 the strip runs from 106 to 294. Flooring puts its edges on whole
// points, and the strip is kept at least 1 wide, so a very narrow frame does not turn it inside
// out.
StripLayout gradient_strip_layout(const ImRect& frame) {
    const float left = std::floor(frame.Min.x + k_marker_half_width + 1.0f);
    const float right = std::floor(frame.Max.x - k_marker_half_width - 1.0f);
    const float top = std::floor(frame.Min.y);
    const ImRect strip(left, top, std::max(right, left + 1.0f), top + k_strip_height);
    const ImRect markers(frame.Min.x, strip.Max.y, frame.Max.x, frame.Max.y);
    return {
        strip, markers,
        PlotArea{
            .left = strip.Min.x, .top = strip.Min.y, .right = strip.Max.x, .bottom = strip.Max.y}};
}

namespace {

// Fills the strip light, then paints the cells with an odd row plus column dark. Cells are cut at
// the strip's edge: with a height of 22 and cells of 6, the fourth row is 4 high.
void draw_checkerboard(ImDrawList* list, const ImRect& strip) {
    const ImU32 light = IM_COL32(204, 204, 204, 255);
    const ImU32 dark = IM_COL32(128, 128, 128, 255);
    list->AddRectFilled(strip.Min, strip.Max, light);
    int row = 0;
    for (float y = strip.Min.y; y < strip.Max.y; y += k_checker, ++row) {
        int column = 0;
        for (float x = strip.Min.x; x < strip.Max.x; x += k_checker, ++column) {
            if ((row + column) % 2 == 1) {
                list->AddRectFilled(ImVec2(x, y),
                                    ImVec2(std::min(x + k_checker, strip.Max.x),
                                           std::min(y + k_checker, strip.Max.y)),
                                    dark);
            }
        }
    }
}

// One rectangle per pixel column, each the gradient sampled at the middle of its column.
void draw_gradient(ImDrawList* list, const ImRect& strip, const brinmote::Gradient& gradient) {
    // Columns are counted in framebuffer pixels, not ImGui points: at a scale of 2, a strip 188
    // wide gets 376 columns, each half a point wide.
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
    const float pixel = 1.0f / scale;
    const auto columns =
        static_cast<std::size_t>(std::max(1.0f, std::round(strip.GetWidth() * scale)));
    for (std::size_t column = 0; column < columns; ++column) {
        const float left = strip.Min.x + static_cast<float>(column) * pixel;
        const brinmote::Color color = gradient.sample(column_time(column, columns));
        list->AddRectFilled(ImVec2(left, strip.Min.y), ImVec2(left + pixel, strip.Max.y),
                            strip_color(color));
    }
}

// A time outside 0..1 is placed at the nearer end, so a stop at 1.3 can still be seen and grabbed
// at the right end. NaN needs its own check because `std::clamp` passes it through.
std::optional<float> marker_x(const PlotArea& area, float t) {
    if (std::isnan(t)) {
        return std::nullopt;
    }
    return screen_x(area, std::clamp(t, 0.0f, 1.0f));
}

// The marker whose column the pointer is in, over the strip's height and the markers' band,
// nearest first: a stop is grabbed where its colour is seen, not only on its small marker.
std::optional<std::size_t> marker_under(const StripLayout& layout,
                                        const std::vector<GradientStop>& stops,
                                        ScreenPoint pointer) {
    const ImRect columns(layout.markers.Min.x, layout.strip.Min.y, layout.markers.Max.x,
                         layout.markers.Max.y);
    if (!columns.Contains(ImVec2(pointer.x, pointer.y))) {
        return std::nullopt;
    }
    // One slot for each stop, empty for a NaN time, keeps handle indices equal to stop indices.
    // Each handle takes the pointer's own y, so only the horizontal distance counts.
    std::vector<std::optional<ScreenPoint>> handles;
    for (const GradientStop& stop : stops) {
        const auto x = marker_x(layout.area, stop.t);
        handles.push_back(x ? std::optional(ScreenPoint{*x, pointer.y}) : std::nullopt);
    }
    return nearest_handle(handles, pointer, k_grab_half_width);
}

void draw_marker(ImDrawList* list, const StripLayout& layout, const GradientStop& stop,
                 bool marked) {
    const auto x = marker_x(layout.area, stop.t);
    if (!x) {
        return;
    }
    const float top = layout.markers.Min.y;
    const ImVec2 tip(std::round(*x), top);
    const ImVec2 box_min(tip.x - k_marker_half_width, top + 4.0f);
    const ImVec2 box_max(tip.x + k_marker_half_width, top + k_marker_height - 1.0f);
    const ImU32 outline = ImGui::GetColorU32(marked ? ImGuiCol_CheckMark : ImGuiCol_Text);
    brinmote::Color opaque = stop.color;
    opaque[3] = 1.0f;
    list->AddTriangleFilled(tip, ImVec2(tip.x - 4.0f, top + 4.0f), ImVec2(tip.x + 4.0f, top + 4.0f),
                            outline);
    list->AddRectFilled(box_min, box_max, strip_color(opaque));
    list->AddRect(box_min, box_max, outline, 0.0f, 0, marked ? 2.0f : 1.0f);
}

// Each stop a marker; past `k_drawn_markers` stops, which could not be told apart anyway, a
// tick under each pixel column that has stops, stronger the more it has, and a marker only for
// the stop marked. Either way the vertices stay within what one draw list holds.
void draw_markers(ImDrawList* list, const StripLayout& layout,
                  const std::vector<GradientStop>& stops, std::optional<std::size_t> hovered,
                  std::optional<std::size_t> selected) {
    if (stops.size() <= k_drawn_markers) {
        for (std::size_t i = 0; i < stops.size(); ++i) {
            draw_marker(list, layout, stops[i], hovered == i || selected == i);
        }
        return;
    }
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
    const auto columns =
        static_cast<std::size_t>(std::max(1.0f, std::round(layout.strip.GetWidth() * scale)));
    std::vector<float> times(stops.size());
    std::ranges::transform(stops, times.begin(), [](const GradientStop& stop) { return stop.t; });
    const std::vector<std::size_t> counts = entries_per_column(times, columns);
    const float step = layout.strip.GetWidth() / static_cast<float>(columns);
    const float top = layout.markers.Min.y;
    for (std::size_t c = 0; c < columns; ++c) {
        if (counts[c] == 0) {
            continue;
        }
        // One stop gives 0.3, eight give 0.6, and from 128 on the strength stays at 1. Empty
        // columns are skipped above, so the logarithm never sees 0.
        const float strength =
            std::min(1.0f, 0.3f + 0.1f * std::log2(static_cast<float>(counts[c])));
        const float x = layout.strip.Min.x + static_cast<float>(c) * step;
        list->AddRectFilled(ImVec2(x, top + 1.0f), ImVec2(x + step, top + k_marker_height - 1.0f),
                            ImGui::GetColorU32(ImGuiCol_Text, strength));
    }
    // The hovered marker is drawn last and so lies over the selected one; an index past the end of
    // the list is passed over.
    for (const std::optional<std::size_t> marked : {selected, hovered}) {
        if (marked && *marked < stops.size()) {
            draw_marker(list, layout, stops[*marked], true);
        }
    }
}

}  // namespace

ImU32 strip_color(const brinmote::Color& color) {
    return ImGui::ColorConvertFloat4ToU32(
        ImVec4(srgb::encode(color[0]), srgb::encode(color[1]), srgb::encode(color[2]), color[3]));
}

GraphEdit gradient_strip(std::vector<GradientStop>& stops, ListEdit<GradientStop>& state,
                         std::optional<std::size_t>& open_picker) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiID id = window->GetID("##color_strip");
    const ImVec2 corner = window->DC.CursorPos;
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImRect frame(corner,
                       ImVec2(corner.x + width, corner.y + k_strip_height + k_marker_height));
    ImGui::ItemSize(frame);
    if (!ImGui::ItemAdd(frame, id)) {
        return {};
    }
    const StripLayout layout = gradient_strip_layout(frame);

    GraphEdit edit;
    const PointerInput input = pointer_input(frame, id);
    edit.hovered = input.hovered;
    // No search while a drag is on, so passing over other markers cannot switch the one being
    // moved.
    const std::optional<std::size_t> under =
        input.hovered && !state.drag ? marker_under(layout, stops, input.pointer) : std::nullopt;

    // A press sets the drag further down, so movement starts in the frame after it. The time is
    // worked out from the values at the press, not from the last frame, so clamping and snapping
    // do not add up during a drag.
    if (input.held && state.drag) {
        const float t =
            dragged_time(layout.area, {.start_x = state.drag->start_x,
                                       .press = {state.drag->press_x, state.drag->press_y},
                                       .pointer = input.pointer,
                                       .snap = ImGui::GetIO().KeyCtrl});
        GradientStop& stop = stops[state.drag->index];
        if (!same_entry(GradientStop{t, stop.color}, stop)) {
            stop.t = t;
            edit.changed = true;
        }
    }
    if (input.pressed) {
        // A marker within reach wins over the strip: a double click close to one opens its picker
        // and adds no stop. That second press starts no drag, so the marker stays put.
        if (under) {
            state.selected = under;
            if (input.double_clicked) {
                open_picker = under;
            } else {
                state.drag = HandleDrag{.index = *under,
                                        .start_x = stops[*under].t,
                                        .press_x = input.pointer.x,
                                        .press_y = input.pointer.y};
            }
        } else if (input.double_clicked &&
                   layout.strip.Contains(ImVec2(input.pointer.x, input.pointer.y))) {
            const float t = added_x(layout.area, input.pointer.x, ImGui::GetIO().KeyCtrl);
            // Sampled before the new stop goes in, so the stop takes the colour the gradient
            // already has at that time. It is appended, which makes its index the last one, and no
            // drag is started for it.
            const brinmote::Color color = brinmote::Gradient{sorted_entries(stops)}.sample(t);
            stops.push_back({t, color});
            state.selected = stops.size() - 1;
            edit.changed = true;
        } else {
            state.selected.reset();
        }
    }
    // Has to come after the press and before the drawing: a removal here changes `stops` and may
    // change the selection, and both are read below.
    const std::optional<std::size_t> shown = finish_gesture(input, under, stops, state, edit);

    ImDrawList* list = window->DrawList;
    list->PushClipRect(frame.Min, frame.Max, true);
    // Around the strip, drawn first so that its soft edge stays off the strip's end columns.
    list->AddRect(ImVec2(layout.strip.Min.x - 1.0f, layout.strip.Min.y - 1.0f),
                  ImVec2(layout.strip.Max.x + 1.0f, layout.strip.Max.y + 1.0f),
                  ImGui::GetColorU32(ImGuiCol_Border));
    draw_checkerboard(list, layout.strip);
    draw_gradient(list, layout.strip, brinmote::Gradient{sorted_entries(stops)});
    draw_markers(list, layout, stops, shown, state.selected);
    list->PopClipRect();
    return edit;
}

}  // namespace brinmote_editor
