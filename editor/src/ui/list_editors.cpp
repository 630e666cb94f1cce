#include "editor/src/ui/list_editors.h"

#include <imgui.h>

#include <algorithm>
#include <cstddef>
#include <optional>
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

}  // namespace

bool curve_editor(brinmote::Curve& curve) {
    std::vector<CurveKey> keys = curve.keys;
    const std::size_t count = keys.size();
    bool changed = false;
    std::optional<std::size_t> remove;

    // Both editors sit in the same panel and share row keys ("time"), so each has its own scope.
    ImGui::PushID("size_keys");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        changed |= drag_value("time", keys[i].x, k_time_speed, k_key_time);
        ImGui::SameLine();
        changed |= drag_value("size", keys[i].y, k_value_speed, k_key_size);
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
        curve = brinmote::Curve::from_keys(std::move(keys));
    }
    return changed;
}

bool gradient_editor(brinmote::Gradient& gradient) {
    std::vector<GradientStop> stops = gradient.stops;
    const std::size_t count = stops.size();
    bool changed = false;
    std::optional<std::size_t> remove;

    ImGui::PushID("color_stops");
    for (std::size_t i = 0; i < stops.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        changed |= drag_value("time", stops[i].t, k_time_speed, k_stop_time);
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
        gradient = brinmote::Gradient::from_stops(std::move(stops));
    }
    return changed;
}

}  // namespace brinmote_editor
