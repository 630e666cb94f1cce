#include "editor_panels/dress.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string_view>

#include "editor_panels/fonts.h"

namespace editor_panels {
namespace {

constexpr float k_hue = 0.08f;
constexpr float k_dark_value_shift = 0.05f;
constexpr float k_light_value_shift = -0.02f;
constexpr float k_dark_stroke_lift = 0.2f;
constexpr float k_widget_rounding = 6.0f;
constexpr float k_window_rounding = 7.0f;
constexpr float k_menu_rounding = 6.0f;
// Frames and buttons are at least this tall.
constexpr float k_interaction_height = 24.0f;
// ImGui 1.86 draws no blurred shadows: only their colour reaches the style.
const ImVec4 k_shadow_colour{0.0f, 0.0f, 0.0f, 48.0f / 255.0f};

// How the warm look lands on Dear ImGui's colours. Every colour not listed keeps the value of
// ImGui's standard style for the theme.
//
//   look element                        | ImGui colour
//   ------------------------------------+--------------------------------------------
//   panel fill                          | WindowBg (the host window and its side panels)
//   window fill                         | PopupBg (floating windows, pop-ups, combos)
//   faint background (translucent)      | TableRowBgAlt
//   extreme background (darkest/bright) | ScrollbarBg
//   non-interactive: weak fill, fill    | MenuBarBg, TitleBg
//   inactive:        weak fill, fill    | Button, FrameBg
//   hovered:         weak fill, fill    | ButtonHovered, FrameBgHovered
//   active:          weak fill, fill    | ButtonActive, FrameBgActive
//   open:            weak fill, fill    | Header, TitleBgActive
//   non-interactive foreground stroke   | Text
//   inactive foreground stroke          | SliderGrab
//   hovered foreground stroke           | CheckMark
//   active foreground stroke            | SliderGrabActive
//   open foreground stroke              | (none: ImGui has one text colour)
//   window and popup shadow colour      | BorderShadow
//
// Sizes: widget corner radius 6 -> FrameRounding, GrabRounding, TabRounding; window corner
// radius 7 -> WindowRounding; menu corner radius 6 -> PopupRounding; item spacing (8, 4) ->
// ItemSpacing; button padding (7, 3) and interaction height 24 -> FramePadding (7, 5), since an
// ImGui frame is its font size plus twice the vertical padding (14 + 2 x 5 = 24); window margin
// 10 -> WindowPadding; indent 18 -> IndentSpacing. Icon widths, the shadow's geometry and
// animated transitions have no ImGui 1.86 field and are left out.
struct WidgetState {
    ImGuiCol weak_fill;
    ImGuiCol fill;
    ImGuiCol stroke;  // ImGuiCol_COUNT when the state has no stroke colour of its own
};

constexpr ImGuiCol k_backgrounds[] = {ImGuiCol_WindowBg, ImGuiCol_PopupBg, ImGuiCol_TableRowBgAlt,
                                      ImGuiCol_ScrollbarBg};

constexpr WidgetState k_widget_states[] = {
    {ImGuiCol_MenuBarBg, ImGuiCol_TitleBg, ImGuiCol_Text},                       // non-interactive
    {ImGuiCol_Button, ImGuiCol_FrameBg, ImGuiCol_SliderGrab},                    // inactive
    {ImGuiCol_ButtonHovered, ImGuiCol_FrameBgHovered, ImGuiCol_CheckMark},       // hovered
    {ImGuiCol_ButtonActive, ImGuiCol_FrameBgActive, ImGuiCol_SliderGrabActive},  // active
    {ImGuiCol_Header, ImGuiCol_TitleBgActive, ImGuiCol_COUNT},                   // open
};

ImVec4 lift_value(ImVec4 colour, float amount) {
    float hue = 0.0f, saturation = 0.0f, value = 0.0f;
    ImGui::ColorConvertRGBtoHSV(colour.x, colour.y, colour.z, hue, saturation, value);
    ImVec4 out = colour;
    ImGui::ColorConvertHSVtoRGB(hue, saturation, std::min(value + amount, 1.0f), out.x, out.y,
                                out.z);
    return out;
}

}  // namespace

float tint_value(ImVec4 colour) {
    return 0.2126f * colour.x + 0.7152f * colour.y + 0.0722f * colour.z;
}

ImVec4 tint(ImVec4 colour, float saturation, float value_shift) {
    ImVec4 out = colour;
    ImGui::ColorConvertHSVtoRGB(k_hue, saturation,
                                std::clamp(tint_value(colour) + value_shift, 0.0f, 1.0f), out.x,
                                out.y, out.z);
    return out;
}

float tint_saturation(float strength) {
    // NaN compares false both ways; treat it as no strength rather than letting it through.
    const float s = std::isnan(strength) ? 0.0f : std::clamp(strength, 0.0f, 1.0f);
    return std::fma(0.05f, s, 0.03f);
}

ImGuiStyle dressed_style(Theme theme, float strength) {
    const float saturation = tint_saturation(strength);
    const bool dark = theme == Theme::Dark;
    const float shift = dark ? k_dark_value_shift : k_light_value_shift;

    ImGuiStyle style;  // ImGui's default sizes
    if (dark) {
        ImGui::StyleColorsDark(&style);
    } else {
        ImGui::StyleColorsLight(&style);
    }
    ImVec4* colours = style.Colors;

    for (ImGuiCol index : k_backgrounds) {
        colours[index] = tint(colours[index], saturation, shift);
    }
    for (const WidgetState& state : k_widget_states) {
        colours[state.weak_fill] = tint(colours[state.weak_fill], saturation, shift);
        colours[state.fill] = tint(colours[state.fill], saturation, shift);
        if (dark && state.stroke != ImGuiCol_COUNT) {
            colours[state.stroke] = lift_value(colours[state.stroke], k_dark_stroke_lift);
        }
    }
    colours[ImGuiCol_BorderShadow] = k_shadow_colour;

    style.FrameRounding = k_widget_rounding;
    style.GrabRounding = k_widget_rounding;
    style.TabRounding = k_widget_rounding;
    style.WindowRounding = k_window_rounding;
    style.PopupRounding = k_menu_rounding;

    style.ItemSpacing = ImVec2(8.0f, 4.0f);
    const float button_padding_y = 3.0f;
    style.FramePadding =
        ImVec2(7.0f, std::max(button_padding_y, (k_interaction_height - k_text_sizes.body) * 0.5f));
    style.WindowPadding = ImVec2(10.0f, 10.0f);
    style.IndentSpacing = 18.0f;
    return style;
}

void dress(ImGuiContext* context, float strength, Theme theme) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    if (context != nullptr) {
        ImGui::SetCurrentContext(context);
    }
    ImGui::GetStyle() = dressed_style(theme, strength);
    ImGui::SetCurrentContext(previous);
}

void dress(ImGuiContext* context, float strength) {
    dress(context, strength, desktop_theme());
}

Theme theme_for_gtk_theme(const char* gtk_theme) {
    if (gtk_theme == nullptr || *gtk_theme == '\0') {
        return Theme::Dark;
    }
    std::string_view name(gtk_theme);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    const std::string_view dark = "dark";
    for (std::size_t i = 0; i + dark.size() <= name.size(); ++i) {
        if (std::equal(dark.begin(), dark.end(), name.begin() + i,
                       [&](char a, char b) { return a == lower(b); })) {
            return Theme::Dark;
        }
    }
    return Theme::Light;
}

Theme desktop_theme() {
    return theme_for_gtk_theme(std::getenv("GTK_THEME"));
}

}  // namespace editor_panels
