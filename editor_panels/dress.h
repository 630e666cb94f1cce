#pragma once

#include <imgui.h>

namespace editor_panels {

enum class Theme { Dark, Light };

// Drop shadow under windows and popups. Dear ImGui 1.86 draws no blurred shadows, so only the
// colour reaches the style (as the border shadow); the record keeps the whole look in one place.
struct Shadow {
    ImVec2 offset{0.0f, 2.0f};
    float blur = 8.0f;
    float spread = 0.0f;
    ImVec4 colour{0.0f, 0.0f, 0.0f, 48.0f / 255.0f};
};

// Sizes of the dressed look that Dear ImGui's style has no field for.
struct DressExtras {
    float interact_height = 24.0f;  // frames and buttons are at least this tall
    float icon_width = 18.0f;       // checkbox and radio box
    float icon_width_inner = 10.8f;
    float transition_seconds = 0.12f;  // animated transitions (ImGui 1.86 animates none)
    Shadow window_shadow;
    Shadow popup_shadow;
};

// Both dressed styles; the context holds only the one for the current theme.
struct Dress {
    ImGuiStyle dark;
    ImGuiStyle light;
    DressExtras extras;
};

// The brightness the warm tint starts from, on the sRGB-encoded channels as Dear ImGui stores
// them: the Rec. 709 luma, which for a grey is exactly its HSV value. ImGui's standard styles
// fill widgets with saturated blues whose HSV value is near 1; tinting that value would turn a
// hovered button near-white under white text, while the luma keeps it a mid grey.
float tint_value(ImVec4 colour);

// Warm tint: hue 0.08 of a turn, the given saturation, value = tint_value shifted and clamped
// to 0..1; alpha kept.
ImVec4 tint(ImVec4 colour, float saturation, float value_shift);

// Tint saturation for a strength (clamped to 0..1): 0.03 at strength 0, 0.08 at strength 1.
float tint_saturation(float strength);

// Dear ImGui's standard style for the theme, warm-tinted with more room and rounder corners.
ImGuiStyle dressed_style(Theme theme, float strength);

// Dresses both themes and installs the one for `theme` in the context (the current one when
// null). Returns both so a later theme switch needs no second dressing.
Dress dress(ImGuiContext* context, float strength, Theme theme);

// Same, following the desktop: dark unless the desktop asks for light.
Dress dress(ImGuiContext* context, float strength);

// The desktop's wish, read from GTK_THEME ("Adwaita" asks for light, "Adwaita:dark" for dark).
Theme desktop_theme();
Theme theme_for_gtk_theme(const char* gtk_theme);

}  // namespace editor_panels
