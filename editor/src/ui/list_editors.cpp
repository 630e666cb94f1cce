#include "editor/src/ui/list_editors.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "editor/src/ui/field_ranges.h"
#include "editor/src/ui/list_rows.h"
#include "editor/src/ui/widgets.h"

namespace brinmote_editor {
namespace {

using brinmote::CurveKey;
using brinmote::GradientStop;

constexpr const char* k_minus = "\xE2\x88\x92";  // U+2212 MINUS SIGN
constexpr float k_time_speed = 0.01f;
constexpr float k_value_speed = 0.01f;
constexpr FieldRange k_key_time = field_range("key_time");
constexpr FieldRange k_key_size = field_range("key_size");
constexpr FieldRange k_stop_time = field_range("stop_time");
constexpr float k_outline_rounding = 3.0f;
constexpr float k_outline_thickness = 1.5f;

// The "−" of row `index` when rows may be removed; a click stores the row (a later click in the
// same frame wins).
void remove_button(std::size_t count, std::size_t index, std::optional<std::size_t>& remove) {
    if (count < 2) {
        return;
    }
    ImGui::SameLine();
    if (ImGui::Button(k_minus)) {
        remove = index;
    }
}

// The selected row gets an outline in the accent colour around all of its widgets.
void outline_row(const ImVec2& first_min, bool selected) {
    if (!selected) {
        return;
    }
    const ImVec2 pad = ImGui::GetStyle().ItemSpacing;
    ImGui::GetWindowDrawList()->AddRect(
        ImVec2(first_min.x - pad.x * 0.5f, first_min.y - pad.y * 0.5f),
        ImVec2(ImGui::GetItemRectMax().x + pad.x * 0.5f, ImGui::GetItemRectMax().y + pad.y * 0.5f),
        ImGui::GetColorU32(ImGuiCol_CheckMark), k_outline_rounding, 0, k_outline_thickness);
}

// A field of row `index`: held while active, and pressing it selects the row.
void track_field(std::size_t index, bool& held, std::optional<std::size_t>& selected) {
    held |= ImGui::IsItemActive();
    if (ImGui::IsItemActivated()) {
        selected = index;
    }
}

// Opens the colour picker of the `##color` button drawn next, as its own click would.
void open_color_picker() {
    ImGui::PushID("##color");
    ImGui::OpenPopup("picker");
    ImGui::PopID();
}

// Runs `row(i)` for the rows of `count` that are in view, and for `kept` whether in view or
// not (the selected row, whose field may be held while it scrolls away, and a row whose picker
// opens). A file may hold a million keys: rows out of view cost no time.
template <typename Row>
void visible_rows(std::size_t count, std::initializer_list<std::optional<std::size_t>> kept,
                  Row row) {
    const int rows = static_cast<int>(std::min<std::size_t>(count, INT_MAX));
    ImGuiListClipper clipper;
    clipper.Begin(rows);
    for (const std::optional<std::size_t>& index : kept) {
        if (index && *index < static_cast<std::size_t>(rows)) {
            const int at = static_cast<int>(*index);
            clipper.ForceDisplayRangeByIndices(at, at + 1);
        }
    }
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            row(static_cast<std::size_t>(i));
        }
    }
}

}  // namespace

RowsEdit curve_rows(std::vector<CurveKey>& keys, std::optional<std::size_t>& selected) {
    const std::size_t count = keys.size();
    RowsEdit edit;
    std::optional<std::size_t> remove;

    // Both lists sit in the same panel and share row keys ("time"), so each has its own scope.
    ImGui::PushID("size_keys");
    const std::optional<std::size_t> shown_selected = selected;
    visible_rows(keys.size(), {shown_selected}, [&](std::size_t i) {
        ImGui::PushID(static_cast<int>(i));
        edit.changed |= drag_value("time", keys[i].x, k_time_speed, k_key_time);
        const ImVec2 first = ImGui::GetItemRectMin();
        track_field(i, edit.held, selected);
        ImGui::SameLine();
        edit.changed |= drag_value("size", keys[i].y, k_value_speed, k_key_size);
        track_field(i, edit.held, selected);
        remove_button(count, i, remove);
        outline_row(first, selected == i);
        ImGui::PopID();
    });
    if (remove) {
        remove_entry(keys, selected, *remove);
        edit.changed = true;
    } else if (button("add_key")) {
        // On the curve as it is, so adding a key changes nothing until the key is moved.
        const float x = added_time(keys, selected);
        const float y = keys.empty() ? 1.0f : brinmote::Curve::from_keys(keys).sample(x);
        keys.push_back(CurveKey{x, y});
        selected = keys.size() - 1;
        edit.changed = true;
    }
    ImGui::PopID();
    return edit;
}

RowsEdit gradient_rows(std::vector<GradientStop>& stops, std::optional<std::size_t>& selected,
                       std::optional<std::size_t>& open_picker) {
    const std::size_t count = stops.size();
    RowsEdit edit;
    std::optional<std::size_t> remove;

    ImGui::PushID("color_stops");
    const std::optional<std::size_t> shown_selected = selected;
    visible_rows(stops.size(), {shown_selected, open_picker}, [&](std::size_t i) {
        ImGui::PushID(static_cast<int>(i));
        edit.changed |= drag_value("time", stops[i].t, k_time_speed, k_stop_time);
        const ImVec2 first = ImGui::GetItemRectMin();
        track_field(i, edit.held, selected);
        ImGui::SameLine();
        if (open_picker == i) {
            open_color_picker();
            open_picker.reset();
        }
        edit.changed |= linear_color_button("##color", stops[i].color);
        if (ImGui::IsItemActivated()) {
            selected = i;
        }
        remove_button(count, i, remove);
        outline_row(first, selected == i);
        ImGui::PopID();
    });
    open_picker.reset();  // a request for a row that is gone
    if (remove) {
        remove_entry(stops, selected, *remove);
        edit.changed = true;
    } else if (button("add_stop")) {
        const float t = added_time(stops, selected);
        const brinmote::Color color = stops.empty()
                                          ? brinmote::opaque_white
                                          : brinmote::Gradient::from_stops(stops).sample(t);
        stops.push_back(GradientStop{t, color});
        selected = stops.size() - 1;
        edit.changed = true;
    }
    ImGui::PopID();
    return edit;
}

bool curve_editor(brinmote::Curve& curve, std::vector<CurveKey>& held_rows) {
    ListEdit<CurveKey> state;
    state.held_rows = std::move(held_rows);
    std::vector<CurveKey> keys = begin_list(state, curve.keys);
    const RowsEdit edit = curve_rows(keys, state.selected);
    if (edit.changed) {
        curve = brinmote::Curve::from_keys(keys);
    }
    end_list(state, std::move(keys), edit.held);
    held_rows = std::move(state.held_rows);
    return edit.changed;
}

bool gradient_editor(brinmote::Gradient& gradient, std::vector<GradientStop>& held_rows) {
    ListEdit<GradientStop> state;
    state.held_rows = std::move(held_rows);
    std::vector<GradientStop> stops = begin_list(state, gradient.stops);
    std::optional<std::size_t> open_picker;
    const RowsEdit edit = gradient_rows(stops, state.selected, open_picker);
    if (edit.changed) {
        gradient = brinmote::Gradient::from_stops(stops);
    }
    end_list(state, std::move(stops), edit.held);
    held_rows = std::move(state.held_rows);
    return edit.changed;
}

}  // namespace brinmote_editor
