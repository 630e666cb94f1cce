#include "editor_panels/fonts.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "embedded/dejavu_sans_mono_ttf.h"
#include "embedded/dejavu_sans_ttf.h"

namespace editor_panels {
namespace {

// Pairs of first and last code point, zero-terminated; ImGui keeps the pointer.
constexpr ImWchar k_glyph_ranges[] = {
    0x0020, 0x00FF,  // Basic Latin and Latin-1: umlauts, ß, ×
    0x0100, 0x017F,  // Latin Extended-A
    0x2000, 0x206F,  // general punctuation: dashes, quotes, ellipsis
    0x2190, 0x21FF,  // arrows
    0x2200, 0x22FF,  // mathematical operators: −
    0x25A0, 0x25FF,  // geometric shapes
    0x2630, 0x2637,  // trigrams: ☰
    0,
};

ImFont* add_face(ImFontAtlas& atlas, std::string_view ttf, float size_pixels, const char* name) {
    ImFontConfig config;
    // The bytes live in the program image: the atlas must neither free nor copy them.
    config.FontDataOwnedByAtlas = false;
    std::snprintf(config.Name, sizeof(config.Name), "%s, %.1fpx", name, size_pixels);
    ImFont* face = atlas.AddFontFromMemoryTTF(const_cast<char*>(ttf.data()), int(ttf.size()),
                                              size_pixels, &config, k_glyph_ranges);
    assert(face != nullptr && "embedded font rejected");
    return face;
}

}  // namespace

void load_fonts(ImGuiIO& io, float content_scale) {
    const float scale = std::isfinite(content_scale) && content_scale > 0.0f ? content_scale : 1.0f;
    ImFontAtlas& atlas = *io.Fonts;
    atlas.Clear();
    // Same order as TextStyle.
    add_face(atlas, dejavu_sans_ttf, k_text_sizes.body * scale, "DejaVu Sans");
    add_face(atlas, dejavu_sans_ttf, k_text_sizes.heading * scale, "DejaVu Sans");
    add_face(atlas, dejavu_sans_ttf, k_text_sizes.small * scale, "DejaVu Sans");
    add_face(atlas, dejavu_sans_mono_ttf, k_text_sizes.monospace * scale, "DejaVu Sans Mono");
    atlas.TexID = nullptr;
    io.FontDefault = atlas.Fonts[0];
    io.FontGlobalScale = 1.0f / scale;
}

ImFont* font(TextStyle style) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    const int index = int(style);
    assert(index < atlas.Fonts.Size && "load_fonts has not filled the atlas");
    return atlas.Fonts[index];
}

}  // namespace editor_panels
