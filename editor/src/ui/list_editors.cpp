#include "editor/src/ui/list_editors.h"

#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include "editor/src/ui/field_ranges.h"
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
// A new entry sits this far after the last one, never past the end of the particle's life.
constexpr float k_add_step = 0.25f;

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

// Entries alike to the bit, so that a NaN read from a file does not make rows look stale.
template <typename Entry>
bool same_entries(const std::vector<Entry>& a, const std::vector<Entry>& b) {
    static_assert(std::is_trivially_copyable_v<Entry>);
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Entry)) == 0);
}

// The rows to show: those held from the last frame while sorting them still gives what the model
// holds (nothing else changed it meanwhile), else the model's own order.
template <typename Entry, typename Sort>
std::vector<Entry> working_rows(const std::vector<Entry>& held, const std::vector<Entry>& model,
                                Sort sort) {
    if (!held.empty() && same_entries(sort(held), model)) {
        return held;
    }
    return model;
}

}  // namespace

bool curve_editor(brinmote::Curve& curve, std::vector<CurveKey>& held_rows) {
    const auto sorted = [](std::vector<CurveKey> keys) {
        return brinmote::Curve::from_keys(std::move(keys)).keys;
    };
    std::vector<CurveKey> keys = working_rows(held_rows, curve.keys, sorted);
    const std::size_t count = keys.size();
    bool changed = false;
    std::optional<std::size_t> remove;
    bool held = false;

    // Both editors sit in the same panel and share row keys ("time"), so each has its own scope.
    ImGui::PushID("size_keys");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        changed |= drag_value("time", keys[i].x, k_time_speed, k_key_time);
        held |= ImGui::IsItemActive();
        ImGui::SameLine();
        changed |= drag_value("size", keys[i].y, k_value_speed, k_key_size);
        held |= ImGui::IsItemActive();
        remove_button(count, i, remove);
        ImGui::PopID();
    }
    if (remove) {
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(*remove));
        changed = true;
    } else if (button("add_key")) {
        const CurveKey added =
            keys.empty() ? CurveKey{k_add_step, 1.0f}
                         : CurveKey{std::min(keys.back().x + k_add_step, 1.0f), keys.back().y};
        keys.push_back(added);
        changed = true;
    }
    ImGui::PopID();

    if (changed) {
        curve = brinmote::Curve::from_keys(keys);
    }
    held_rows = held ? std::move(keys) : std::vector<CurveKey>{};
    return changed;
}

bool gradient_editor(brinmote::Gradient& gradient, std::vector<GradientStop>& held_rows) {
    const auto sorted = [](std::vector<GradientStop> stops) {
        return brinmote::Gradient::from_stops(std::move(stops)).stops;
    };
    std::vector<GradientStop> stops = working_rows(held_rows, gradient.stops, sorted);
    const std::size_t count = stops.size();
    bool changed = false;
    std::optional<std::size_t> remove;
    bool held = false;

    ImGui::PushID("color_stops");
    for (std::size_t i = 0; i < stops.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        changed |= drag_value("time", stops[i].t, k_time_speed, k_stop_time);
        held |= ImGui::IsItemActive();
        ImGui::SameLine();
        changed |= linear_color_button("##color", stops[i].color);
        remove_button(count, i, remove);
        ImGui::PopID();
    }
    if (remove) {
        stops.erase(stops.begin() + static_cast<std::ptrdiff_t>(*remove));
        changed = true;
    } else if (button("add_stop")) {
        const GradientStop added =
            stops.empty()
                ? GradientStop{k_add_step, brinmote::opaque_white}
                : GradientStop{std::min(stops.back().t + k_add_step, 1.0f), stops.back().color};
        stops.push_back(added);
        changed = true;
    }
    ImGui::PopID();

    if (changed) {
        gradient = brinmote::Gradient::from_stops(stops);
    }
    held_rows = held ? std::move(stops) : std::vector<GradientStop>{};
    return changed;
}

}  // namespace brinmote_editor
