#pragma once

#include <imgui.h>

namespace editor_panels {

// Text sizes of the dressed look, in points. Buttons use the body size.
struct TextSizes {
    float heading = 18.0f;
    float body = 14.0f;
    float button = 14.0f;
    float small = 11.5f;
    float monospace = 13.0f;
};
inline constexpr TextSizes k_text_sizes{};

// The faces in the atlas, in atlas order; Body is the default font.
enum class TextStyle { Body, Heading, Small, Monospace };

// Replaces the atlas's fonts with DejaVu Sans (body, heading, small) and DejaVu Sans Mono
// (monospace), rasterised at `content_scale` physical pixels per point so text stays sharp on
// high-density screens, and sets io.FontGlobalScale so sizes stay in points. The glyphs cover
// Latin-1 (umlauts, ß, ×), general punctuation (—), − and ☰. The renderer must upload the atlas
// again afterwards (its texture id is cleared).
void load_fonts(ImGuiIO& io, float content_scale);

// The face for a text style from the current context's atlas (built by load_fonts).
ImFont* font(TextStyle style);

}  // namespace editor_panels
