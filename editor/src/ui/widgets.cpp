#include "editor/src/ui/widgets.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/src/locale/locale.h"
#include "editor_panels/fonts.h"

namespace brinmote_editor {
namespace {

// Sliders and float fields show three decimals but store what the pointer gives: no step.
constexpr ImGuiSliderFlags k_float_flags =
    ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoRoundToFormat;
// Typed text is clamped too, so a field never leaves its range.
constexpr ImGuiSliderFlags k_whole_flags = ImGuiSliderFlags_AlwaysClamp;
// The part of the line a slider takes; its label gets the rest.
constexpr float k_slider_share = 0.5f;
// One unit per four points of drag.
constexpr float k_whole_speed = 0.25f;

template <typename T>
bool clamp_whole(T& value, T min, T max) {
    const T clamped = std::clamp(value, min, max);
    if (clamped == value) {
        return false;
    }
    value = clamped;
    return true;
}

// printf format showing `prefix` before the number; a '%' in the prefix is shown as itself.
std::string prefixed_format(std::string_view prefix, const char* number_format) {
    std::string format;
    for (const char c : prefix) {
        format += c;
        if (c == '%') {
            format += '%';
        }
    }
    format += ' ';
    format += number_format;
    return format;
}

// Sized to the widest text the field can show, so the field keeps its width while dragged.
template <typename T>
void set_field_width(const std::string& format, T widest) {
    char text[128];
    std::snprintf(text, sizeof text, format.c_str(), widest);
    ImGui::SetNextItemWidth(ImGui::CalcTextSize(text).x + 2.0f * ImGui::GetStyle().FramePadding.x);
}

template <typename T>
bool drag_whole_as(std::string_view key, T& value, T min, T max, ImGuiDataType type,
                   const char* number_format) {
    bool changed = clamp_whole(value, min, max);
    const std::string format = prefixed_format(t(key), number_format);
    if constexpr (sizeof(T) == sizeof(unsigned long long)) {
        set_field_width(format, static_cast<unsigned long long>(max));
    } else {
        set_field_width(format, static_cast<unsigned>(max));
    }
    const std::string id = "##" + std::string(key);
    changed |= ImGui::DragScalar(id.c_str(), type, &value, k_whole_speed, &min, &max,
                                 format.c_str(), k_whole_flags);
    return changed;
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

bool slider(std::string_view key, float& value, float min, float max) {
    bool changed = clamp_into_range(value, min, max);
    // Half the line, so that the label beside it stays readable in the narrow panel.
    ImGui::SetNextItemWidth(std::floor(ImGui::GetContentRegionAvail().x * k_slider_share));
    changed |=
        ImGui::SliderFloat(localised_label(key).c_str(), &value, min, max, "%.3f", k_float_flags);
    return changed;
}

bool drag_value(std::string_view key, float& value, float speed, float min, float max) {
    bool changed = clamp_into_range(value, min, max);
    const std::string format = prefixed_format(t(key), "%.3f");
    set_field_width(format, double(max));
    const std::string id = "##" + std::string(key);
    changed |= ImGui::DragFloat(id.c_str(), &value, speed, min, max, format.c_str(), k_float_flags);
    return changed;
}

bool drag_whole(std::string_view key, std::uint32_t& value, std::uint32_t min, std::uint32_t max) {
    return drag_whole_as(key, value, min, max, ImGuiDataType_U32, "%u");
}

bool drag_whole(std::string_view key, std::uint64_t& value, std::uint64_t min, std::uint64_t max) {
    return drag_whole_as(key, value, min, max, ImGuiDataType_U64, "%llu");
}

float linear_to_srgb(float linear) {
    if (!(linear > 0.0031308f)) {
        return linear * 12.92f;
    }
    return 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

float srgb_to_linear(float encoded) {
    if (!(encoded > 0.04045f)) {
        return encoded / 12.92f;
    }
    return std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

namespace {

// Shows `channels` (linear; a fourth channel is alpha and passes unchanged) through ImGui's
// colour button, and writes back only when the user changed it, so an idle frame leaves the
// stored numbers bit for bit.
template <std::size_t N>
bool edit_linear_color(const char* id, std::array<float, N>& channels, ImGuiColorEditFlags flags) {
    std::array<float, N> shown = channels;
    for (std::size_t i = 0; i < 3; ++i) {
        shown[i] = linear_to_srgb(channels[i]);
    }
    const bool changed = N == 4 ? ImGui::ColorEdit4(id, shown.data(), flags)
                                : ImGui::ColorEdit3(id, shown.data(), flags);
    if (changed) {
        for (std::size_t i = 0; i < 3; ++i) {
            channels[i] = srgb_to_linear(shown[i]);
        }
        if constexpr (N == 4) {
            channels[3] = shown[3];
        }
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
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

}  // namespace brinmote_editor
