#include "editor/src/ui/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>

#include "editor/src/locale/locale.h"
#include "editor_panels/fonts.h"
#include "math/srgb.h"

namespace brinmote_editor {
namespace {

// Sliders and float fields show three decimals but store what the pointer gives: no step. No
// clamp flag: ImGui keeps a drag inside the range by itself, and a typed value is bounded here.
constexpr ImGuiSliderFlags k_float_flags = ImGuiSliderFlags_NoRoundToFormat;
// The part of the line a slider takes; its label gets the rest.
constexpr float k_slider_share = 0.5f;
// One unit per four points of drag.
constexpr float k_whole_speed = 0.25f;
// How long the pointer rests on a field before its tooltip says how to edit it.
constexpr float k_hint_delay = 0.5f;

// The frame of a field whose stored value lies outside its drag range: amber, so the user sees
// that the number is not where the grab or the drag range says.
const ImVec4 k_warning_frame{0.55f, 0.33f, 0.05f, 0.85f};
const ImVec4 k_warning_frame_hovered{0.66f, 0.41f, 0.08f, 0.90f};
const ImVec4 k_warning_frame_active{0.75f, 0.47f, 0.10f, 1.00f};

template <typename T>
bool clamp_whole(T& value, T min, T max) {
    const T clamped = std::clamp(value, min, max);
    if (clamped == value) {
        return false;
    }
    value = clamped;
    return true;
}

bool same_bits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// NaN lies in no range.
bool in_drag_range(double value, const FieldRange& range) {
    return value >= range.drag_min && value <= range.drag_max;
}

// A number as short as it reads: "0", "0.05", "400", "100000".
std::string short_number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// `text` with each '%' doubled, for use inside a printf format.
std::string escaped_for_format(std::string_view text) {
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '%') {
            out += '%';
        }
    }
    return out;
}

// printf format showing `prefix` before the number; a '%' in the prefix is shown as itself.
std::string prefixed_format(std::string_view prefix, std::string_view number_format) {
    std::string format = escaped_for_format(prefix);
    format += ' ';
    format += number_format;
    return format;
}

// Sized to the widest of `texts`, so the field keeps its width while dragged; never wider than
// the rest of the line.
void set_field_width(std::initializer_list<std::string_view> texts) {
    float widest = 0.0f;
    for (const std::string_view text : texts) {
        widest = std::max(widest, ImGui::CalcTextSize(text.data(), text.data() + text.size()).x);
    }
    const float width = widest + 2.0f * ImGui::GetStyle().FramePadding.x;
    ImGui::SetNextItemWidth(std::min(width, std::max(ImGui::GetContentRegionAvail().x, 1.0f)));
}

template <typename T>
std::string formatted(const std::string& format, T value) {
    char text[128];
    std::snprintf(text, sizeof text, format.c_str(), value);
    return text;
}

// The look and the tooltip of a field around the ImGui widget drawn by `draw`: tinted while its
// stored value is outside the drag range. Hovered for a moment, or at once while outside, it
// says how to change it and shows the range. Returns what `draw` returns. Also tells whether the
// field is taking typed text (its own, before or after `draw`).
template <typename Draw>
bool draw_field(ImGuiID id, bool outside, const FieldRange& range, bool& typed, Draw draw) {
    typed = ImGui::TempInputIsActive(id);
    if (outside) {
        ImGui::PushStyleColor(ImGuiCol_FrameBg, k_warning_frame);
        ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, k_warning_frame_hovered);
        ImGui::PushStyleColor(ImGuiCol_FrameBgActive, k_warning_frame_active);
    }
    const bool edited = draw();
    if (outside) {
        ImGui::PopStyleColor(3);
    }
    typed = typed || ImGui::TempInputIsActive(id);
    const bool hovered_long = GImGui->HoveredIdTimer >= k_hint_delay;
    if (!typed && ImGui::IsItemHovered() && !ImGui::IsItemActive() && (outside || hovered_long)) {
        ImGui::SetTooltip("%s", field_hint(range).c_str());
    }
    return edited;
}

// Whether the button is held and the pointer has moved no further than `distance` since the
// press.
bool pressed_within(float distance) {
    const ImGuiIO& io = ImGui::GetIO();
    return io.MouseDown[0] && io.MouseDragMaxDistanceSqr[0] <= distance * distance;
}

// A slider puts its value under the pointer on the press itself: it is no edit until the pointer
// has moved past ImGui's drag threshold, so a plain click, or the first click of the double click
// that opens the text field, moves nothing.
bool slider_held_still() {
    return pressed_within(ImGui::GetIO().MouseDragThreshold);
}

// A drag field moves only once the pointer moves, but a press alone pulls a value outside its
// drag range into it.
bool drag_held_still(bool outside) {
    return outside && pressed_within(0.0f);
}

// What the user did to `shown`, the widget's copy of `value`, taken into `value`: a typed value
// within the valid bounds (text that is no number changes nothing), a dragged one within the
// drag range. True when `value` changed.
bool take_float(float& value, float shown, const FieldRange& range, bool typed, bool held_still) {
    if (typed) {
        if (std::isnan(shown)) {
            return false;
        }
        shown = std::clamp(shown, static_cast<float>(range.valid_min),
                           static_cast<float>(range.valid_max));
    } else {
        if (held_still) {
            return false;
        }
        shown = std::isnan(shown) ? static_cast<float>(range.drag_min)
                                  : std::clamp(shown, static_cast<float>(range.drag_min),
                                               static_cast<float>(range.drag_max));
    }
    if (same_bits(shown, value)) {
        return false;
    }
    value = shown;
    return true;
}

// The widget's copy of a float and the printf format of its number: a NaN cannot sit on a
// slider, so the copy starts at the bottom of the range while the text says "nan".
struct ShownFloat {
    float value;
    const char* number_format;
};

ShownFloat shown_float(float value, const FieldRange& range) {
    if (std::isnan(value)) {
        return {static_cast<float>(range.drag_min), "nan"};
    }
    return {value, "%.3f"};
}

// A bound of the table as a whole number; "any float" becomes the widest whole number.
std::int64_t whole_bound(double bound) {
    constexpr double widest = 9.0e18;  // below the largest std::int64_t
    return static_cast<std::int64_t>(std::clamp(bound, -widest, widest));
}

// Whole numbers are edited as signed 64-bit numbers, so that typed "-5" reads as below the
// range rather than as a huge unsigned number.
template <typename T>
bool edit_whole(std::string_view key, T& value, const FieldRange& range) {
    const std::int64_t drag_min = whole_bound(range.drag_min);
    const std::int64_t drag_max = whole_bound(range.drag_max);
    // A stored number beyond what the widget holds is shown in the text only.
    const bool fits = value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::int64_t shown = fits ? static_cast<std::int64_t>(value) : drag_max;
    const bool outside = !fits || shown < drag_min || shown > drag_max;
    const std::string prefix(t(key));
    const std::string format =
        fits ? prefixed_format(prefix, "%lld")
             : prefixed_format(prefix, escaped_for_format(std::to_string(value)));

    const std::string id_text = "##" + std::string(key);
    const ImGuiID id = ImGui::GetID(id_text.c_str());
    set_field_width({formatted(format, static_cast<long long>(drag_max)),
                     formatted(format, static_cast<long long>(shown))});
    bool typed = false;
    const bool edited = draw_field(id, outside, range, typed, [&] {
        return ImGui::DragScalar(id_text.c_str(), ImGuiDataType_S64, &shown, k_whole_speed,
                                 &drag_min, &drag_max, format.c_str());
    });
    if (!edited) {
        return false;
    }
    if (typed) {
        shown = std::clamp(shown, whole_bound(range.valid_min), whole_bound(range.valid_max));
    } else {
        if (drag_held_still(outside)) {
            return false;
        }
        shown = std::clamp(shown, drag_min, drag_max);
    }
    const auto taken = static_cast<T>(std::clamp<std::int64_t>(
        shown, 0, whole_bound(static_cast<double>(std::numeric_limits<T>::max()))));
    if (taken == value) {
        return false;
    }
    value = taken;
    return true;
}

}  // namespace

bool clamp_into_range(float& value, float min, float max) {
    const float clamped = std::isnan(value) ? min : std::clamp(value, min, max);
    if (clamped == value) {
        return false;
    }
    value = clamped;
    return true;
}

bool clamp_into_range(std::uint32_t& value, std::uint32_t min, std::uint32_t max) {
    return clamp_whole(value, min, max);
}

bool clamp_into_range(std::uint64_t& value, std::uint64_t min, std::uint64_t max) {
    return clamp_whole(value, min, max);
}

std::string stable_label(std::string_view visible, std::string_view key) {
    std::string label(visible);
    label += "###";
    label += key;
    return label;
}

std::string localised_label(std::string_view key) {
    return stable_label(t(key), key);
}

std::string range_text(const FieldRange& range) {
    std::string text(t("range"));
    text += ' ';
    text += short_number(range.drag_min);
    text += " \xE2\x80\x93 ";  // U+2013 EN DASH
    text += short_number(range.drag_max);
    return text;
}

std::string field_hint(const FieldRange& range) {
    std::string text(t("field_hint"));
    text += '\n';
    text += range_text(range);
    return text;
}

bool slider(std::string_view key, float& value, const FieldRange& range) {
    const bool outside = !in_drag_range(value, range);
    ShownFloat shown = shown_float(value, range);
    const std::string label = localised_label(key);
    const ImGuiID id = ImGui::GetID(label.c_str());
    // Half the line, so that the label beside it stays readable in the narrow panel.
    ImGui::SetNextItemWidth(std::floor(ImGui::GetContentRegionAvail().x * k_slider_share));
    bool typed = false;
    const bool edited = draw_field(id, outside, range, typed, [&] {
        // ImGui's slider opens its text field on Ctrl+click only; a double click is the same
        // gesture here as on every other numeric field. Ctrl is read by the slider only together
        // with a click on itself, so holding it for the call touches no other widget.
        ImGuiIO& io = ImGui::GetIO();
        const bool ctrl = io.KeyCtrl;
        io.KeyCtrl = ctrl || io.MouseDoubleClicked[0];
        const bool slid = ImGui::SliderFloat(
            label.c_str(), &shown.value, static_cast<float>(range.drag_min),
            static_cast<float>(range.drag_max), shown.number_format, k_float_flags);
        io.KeyCtrl = ctrl;
        return slid;
    });
    return edited && take_float(value, shown.value, range, typed, slider_held_still());
}

bool drag_value(std::string_view key, float& value, float speed, const FieldRange& range) {
    const bool outside = !in_drag_range(value, range);
    ShownFloat shown = shown_float(value, range);
    const std::string format = prefixed_format(t(key), shown.number_format);
    const std::string id_text = "##" + std::string(key);
    const ImGuiID id = ImGui::GetID(id_text.c_str());
    set_field_width(
        {formatted(format, range.drag_max), formatted(format, static_cast<double>(shown.value))});
    bool typed = false;
    const bool edited = draw_field(id, outside, range, typed, [&] {
        return ImGui::DragFloat(id_text.c_str(), &shown.value, speed,
                                static_cast<float>(range.drag_min),
                                static_cast<float>(range.drag_max), format.c_str(), k_float_flags);
    });
    return edited && take_float(value, shown.value, range, typed, drag_held_still(outside));
}

bool drag_whole(std::string_view key, std::uint32_t& value, const FieldRange& range) {
    return edit_whole(key, value, range);
}

bool drag_whole(std::string_view key, std::uint64_t& value, const FieldRange& range) {
    return edit_whole(key, value, range);
}

namespace {

// The picker's number fields hold 8-bit channels and write all of them back when one is edited;
// a channel that moved by no more than that rounding was not touched by the user.
constexpr float k_untouched_channel = 0.5f / 255.0f + 1e-6f;

// Shows `channels` (linear; a fourth channel is alpha and passes unchanged) through ImGui's
// colour button, and writes back only the channels the user changed, so an idle frame, or an
// edit of another channel, leaves a channel's stored number bit for bit.
template <std::size_t N>
bool edit_linear_color(const char* id, std::array<float, N>& channels, ImGuiColorEditFlags flags) {
    std::array<float, N> before = channels;
    for (std::size_t i = 0; i < 3; ++i) {
        before[i] = srgb::encode(channels[i]);
    }
    std::array<float, N> shown = before;
    const bool edited = N == 4 ? ImGui::ColorEdit4(id, shown.data(), flags)
                               : ImGui::ColorEdit3(id, shown.data(), flags);
    if (!edited) {
        return false;
    }
    bool changed = false;
    for (std::size_t i = 0; i < N; ++i) {
        const bool touched = std::isnan(before[i])
                                 ? !std::isnan(shown[i])
                                 : std::abs(shown[i] - before[i]) > k_untouched_channel;
        if (!touched) {
            continue;
        }
        const float taken = i < 3 ? srgb::decode(shown[i]) : shown[i];
        changed |= !same_bits(taken, channels[i]);
        channels[i] = taken;
    }
    return changed;
}

constexpr ImGuiColorEditFlags k_color_button_flags =
    ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel;

}  // namespace

bool linear_color_button(const char* id, std::array<float, 3>& rgb) {
    return edit_linear_color(id, rgb, k_color_button_flags);
}

bool linear_color_button(const char* id, std::array<float, 4>& rgba) {
    return edit_linear_color(
        id, rgba,
        k_color_button_flags | ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_AlphaPreviewHalf);
}

bool checkbox(std::string_view key, bool& value) {
    return ImGui::Checkbox(localised_label(key).c_str(), &value);
}

bool button(std::string_view key) {
    return ImGui::Button(localised_label(key).c_str());
}

void heading(std::string_view key) {
    const std::string_view text = t(key);
    ImGui::PushFont(editor_panels::font(editor_panels::TextStyle::Heading));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopFont();
}

void row_label(std::string_view key) {
    ImGui::AlignTextToFramePadding();
    label(key);
}

void label(std::string_view key) {
    const std::string_view text = t(key);
    // Wrapped at the panel's edge: a hint may be longer in one language than the panel is wide.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
}

}  // namespace brinmote_editor
