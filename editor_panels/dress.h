#pragma once

#include <imgui.h>

namespace editor_panels {

enum class Theme { Dark, Light };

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

// Installs the dressed style for `theme` in the context (the current one when null).
void dress(ImGuiContext* context, float strength, Theme theme);

// Same, following the desktop: dark unless the desktop asks for light.
void dress(ImGuiContext* context, float strength);

// The desktop's wish, read from GTK_THEME ("Adwaita" asks for light, "Adwaita:dark" for dark).
Theme desktop_theme();
Theme theme_for_gtk_theme(const char* gtk_theme);

}  // namespace editor_panels
