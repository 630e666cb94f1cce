/*
 * Checks the warm tint, the styles built from it, the choice of theme and the embedded fonts. The
 * style tests take ImGui's standard style as their baseline and compare in HSV, where the tint
 * sets hue and saturation outright and moves only the value. Building a style needs no ImGui
 * context; the tests that install one, lay out widgets or look into the font atlas create a
 * HeadlessImGui first.
 */
#include "editor_panels/dress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editor_panels/fonts.h"
#include "tests/headless_imgui.h"

namespace {

using editor_panels::Theme;

struct Hsv {
    float h, s, v;
};

// Black carries neither hue nor saturation and a grey no hue, so a check of those parts needs a
// colour that has them.
Hsv hsv(ImVec4 c) {
    Hsv out{};
    ImGui::ColorConvertRGBtoHSV(c.x, c.y, c.z, out.h, out.s, out.v);
    return out;
}

// The baseline for dressed_style, filled by the same ImGui function, so a difference between the
// two comes from the dressing alone.
ImGuiStyle standard(Theme theme) {
    ImGuiStyle style;
    if (theme == Theme::Dark) {
        ImGui::StyleColorsDark(&style);
    } else {
        ImGui::StyleColorsLight(&style);
    }
    return style;
}

// Tolerance for an HSV value after the trip through RGB floats. Hue and saturation are quotients
// of small channel differences, so the tests allow them 1e-4 instead.
constexpr float k_eps = 1e-5f;

// Tints single colours and reads the result back in HSV. For the blue (0.26, 0.59, 0.98) the luma
// is 0.2126 x 0.26 + 0.7152 x 0.59 + 0.0722 x 0.98 = 0.548, which is the expected value at zero
// shift.
TEST(Tint, SetsWarmHueSaturationAndShiftedValueKeepingAlpha) {
    struct Case {
        ImVec4 colour;
        float saturation, shift, want_value;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 1}, 0.08f, 0.05f, 0.05f},           // black panel, dark theme
        {{1, 1, 1, 1}, 0.08f, -0.02f, 0.98f},          // white, light theme
        {{1, 1, 1, 0.06f}, 0.08f, 0.05f, 1.0f},        // translucent, value capped at 1
        {{0, 0, 0, 0.5f}, 0.03f, -0.02f, 0.0f},        // value floored at 0
        {{0.5f, 0.5f, 0.5f, 1}, 0.08f, 0.05f, 0.55f},  // a grey's value is its level
        // A saturated colour starts from its luma, not its top channel (0.98).
        {{0.26f, 0.59f, 0.98f, 0.4f}, 0.03f, 0.0f, 0.548f},
        {{0.0f, 0.0f, 1.0f, 1}, 0.08f, 0.0f, 0.0722f},
    };
    for (const Case& c : cases) {
        const ImVec4 out = editor_panels::tint(c.colour, c.saturation, c.shift);
        const Hsv got = hsv(out);
        EXPECT_NEAR(got.v, c.want_value, k_eps);
        // At value 0 the result is black whatever hue and saturation went in, so the case floored
        // at 0 can be checked only by its value and alpha.
        if (c.want_value > 0.0f) {
            EXPECT_NEAR(got.h, 0.08f, 1e-4f);
            EXPECT_NEAR(got.s, c.saturation, 1e-4f);
        }
        EXPECT_EQ(out.w, c.colour.w) << "alpha must survive the tint";
    }
    // For greys the starting brightness is their HSV value.
    for (float level : {0.0f, 0.06f, 0.5f, 0.94f, 1.0f}) {
        // The luma weights add up to 1, so equal channels come back as their own level, up to
        // rounding.
        EXPECT_NEAR(editor_panels::tint_value({level, level, level, 1}), level, 1e-6f);
    }
    // Warm: red above green above blue.
    const ImVec4 warm = editor_panels::tint({0.5f, 0.5f, 0.5f, 1}, 0.08f, 0.0f);
    // Hue 0.08 lies between red (0) and yellow (1/6 of a turn), which puts the channels in this
    // order.
    EXPECT_GT(warm.x, warm.y);
    EXPECT_GT(warm.y, warm.z);
}

// Saturation is 0.03 + 0.05 x strength, so 0.5 gives 0.055. Strengths outside 0..1 take the nearer
// end, infinity included, and NaN counts as 0, so that it cannot spread into the colours.
TEST(Tint, SaturationFollowsClampedStrength) {
    const std::vector<std::pair<float, float>> cases = {
        {0.0f, 0.03f},  {1.0f, 0.08f},     {0.5f, 0.055f}, {2.0f, 0.08f},
        {-1.0f, 0.03f}, {INFINITY, 0.08f}, {NAN, 0.03f},
    };
    for (auto [strength, want] : cases) {
        EXPECT_NEAR(editor_panels::tint_saturation(strength), want, 1e-7f) << strength;
    }
}

// Pairs a colour index with a label for SCOPED_TRACE, because an ImGuiCol alone prints as a bare
// number.
struct Mapped {
    ImGuiCol colour;
    const char* name;
};

// Every background and widget fill that the warm look touches.
const std::vector<Mapped> k_tinted = {
    {ImGuiCol_WindowBg, "WindowBg"},       {ImGuiCol_PopupBg, "PopupBg"},
    {ImGuiCol_TableRowBgAlt, "RowBgAlt"},  {ImGuiCol_ScrollbarBg, "ScrollbarBg"},
    {ImGuiCol_MenuBarBg, "MenuBarBg"},     {ImGuiCol_TitleBg, "TitleBg"},
    {ImGuiCol_Button, "Button"},           {ImGuiCol_FrameBg, "FrameBg"},
    {ImGuiCol_ButtonHovered, "ButtonHov"}, {ImGuiCol_FrameBgHovered, "FrameBgHov"},
    {ImGuiCol_ButtonActive, "ButtonAct"},  {ImGuiCol_FrameBgActive, "FrameBgAct"},
    {ImGuiCol_Header, "Header"},           {ImGuiCol_TitleBgActive, "TitleBgActive"},
};
// Kept apart from k_tinted because these colours keep their hue and saturation: only their HSV
// value moves, and only in the dark theme.
const std::vector<Mapped> k_strokes = {
    {ImGuiCol_Text, "Text"},
    {ImGuiCol_SliderGrab, "SliderGrab"},
    {ImGuiCol_CheckMark, "CheckMark"},
    {ImGuiCol_SliderGrabActive, "SliderGrabActive"},
};

// Runs both themes at both ends of the strength range. The theme decides the shift of the value
// and the strength decides the saturation: a grey of 0.06 in the dark theme must come out at 0.11,
// with saturation 0.03 or 0.08.
TEST(DressedStyle, TintsBackgroundsAndWidgetFillsOfBothThemes) {
    for (Theme theme : {Theme::Dark, Theme::Light}) {
        for (float strength : {0.0f, 1.0f}) {
            const ImGuiStyle base = standard(theme);
            const ImGuiStyle style = editor_panels::dressed_style(theme, strength);
            const float shift = theme == Theme::Dark ? 0.05f : -0.02f;
            const float saturation = strength == 0.0f ? 0.03f : 0.08f;
            for (const Mapped& m : k_tinted) {
                SCOPED_TRACE(m.name);
                const Hsv got = hsv(style.Colors[m.colour]);
                // Uses tint_value itself for the expectation, so a wrong luma weight would not
                // show here; the Tint tests pin the weights with literal numbers.
                const float want_v = std::clamp(
                    editor_panels::tint_value(base.Colors[m.colour]) + shift, 0.0f, 1.0f);
                EXPECT_NEAR(got.v, want_v, k_eps);
                EXPECT_NEAR(got.h, 0.08f, 1e-4f);
                EXPECT_NEAR(got.s, saturation, 1e-4f);
                EXPECT_EQ(style.Colors[m.colour].w, base.Colors[m.colour].w);
            }
            // Colours outside the look keep ImGui's standard value.
            for (ImGuiCol untouched : {ImGuiCol_PlotHistogram, ImGuiCol_TextSelectedBg,
                                       ImGuiCol_Border, ImGuiCol_ResizeGrip}) {
                // Compared without tolerance, since dressed_style does not write these entries.
                const ImVec4 a = style.Colors[untouched], b = base.Colors[untouched];
                EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) << untouched;
            }
        }
    }
}

// The lift adds 0.2 to the HSV value and stops at 1: a stroke at 0.5 would reach 0.7, while white
// text is at the cap already and stays white.
TEST(DressedStyle, DarkThemeBrightensWidgetStrokesLightThemeKeepsThem) {
    for (Theme theme : {Theme::Dark, Theme::Light}) {
        const ImGuiStyle base = standard(theme);
        const ImGuiStyle style = editor_panels::dressed_style(theme, 1.0f);
        for (const Mapped& m : k_strokes) {
            SCOPED_TRACE(m.name);
            const Hsv before = hsv(base.Colors[m.colour]);
            const Hsv after = hsv(style.Colors[m.colour]);
            const float want = theme == Theme::Dark ? std::min(before.v + 0.2f, 1.0f) : before.v;
            EXPECT_NEAR(after.v, want, k_eps);
            EXPECT_LE(after.v, 1.0f);
            // White or black text has saturation 0 and no hue to preserve, so only coloured
            // strokes are compared.
            if (before.s > 0.0f) {
                EXPECT_NEAR(after.h, before.h, 1e-4f);
                EXPECT_NEAR(after.s, before.s, 1e-4f);
            }
        }
    }
}

TEST(DressedStyle, WidgetFillsKeepTheTextReadable) {
    // Every tinted widget fill, as seen over the panel fill, stays dark enough for the dark
    // theme's white text and light enough for the light theme's black text.
    const std::vector<ImGuiCol> fills = {
        ImGuiCol_Button,         ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive, ImGuiCol_FrameBg,
        ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive, ImGuiCol_Header};
    for (Theme theme : {Theme::Dark, Theme::Light}) {
        const ImGuiStyle style = editor_panels::dressed_style(theme, 1.0f);
        const float panel = hsv(style.Colors[ImGuiCol_WindowBg]).v;
        for (ImGuiCol fill : fills) {
            const ImVec4 c = style.Colors[fill];
            // Fill and panel share hue and saturation, so their channels scale with the value and
            // blending the values equals blending the colours. A fill of 0.6 at alpha 0.4 over a
            // panel of 0.11 is seen at 0.24 + 0.066 = 0.306.
            const float seen = c.w * hsv(c).v + (1.0f - c.w) * panel;
            if (theme == Theme::Dark) {
                EXPECT_LT(seen, 0.7f) << "dark fill " << fill;
            } else {
                EXPECT_GT(seen, 0.4f) << "light fill " << fill;
            }
        }
    }
}

TEST(DressedStyle, ShapesAndSpacing) {
    for (Theme theme : {Theme::Dark, Theme::Light}) {
        const ImGuiStyle s = editor_panels::dressed_style(theme, 1.0f);
        EXPECT_EQ(s.FrameRounding, 6.0f);
        EXPECT_EQ(s.GrabRounding, 6.0f);
        EXPECT_EQ(s.TabRounding, 6.0f);
        EXPECT_EQ(s.WindowRounding, 7.0f);
        EXPECT_EQ(s.PopupRounding, 6.0f);
        EXPECT_EQ(s.ItemSpacing.x, 8.0f);
        EXPECT_EQ(s.ItemSpacing.y, 4.0f);
        // Only the horizontal padding is pinned here. The vertical part is derived from the body
        // text size, and the button height test measures its effect.
        EXPECT_EQ(s.FramePadding.x, 7.0f);
        EXPECT_EQ(s.WindowPadding.x, 10.0f);
        EXPECT_EQ(s.WindowPadding.y, 10.0f);
        EXPECT_EQ(s.IndentSpacing, 18.0f);
        const ImVec4 shadow = s.Colors[ImGuiCol_BorderShadow];
        EXPECT_EQ(shadow.x + shadow.y + shadow.z, 0.0f);
        EXPECT_NEAR(shadow.w, 48.0f / 255.0f, 1e-6f);
    }
}

// Dark follows light in the same context, so the second pass would fail if dress built on the
// style left by the first instead of replacing it. Equal inputs give equal floats, hence the exact
// comparisons.
TEST(Dress, InstallsTheRequestedTheme) {
    HeadlessImGui gui;
    const ImGuiStyle dark = editor_panels::dressed_style(Theme::Dark, 1.0f);
    const ImGuiStyle light = editor_panels::dressed_style(Theme::Light, 1.0f);
    for (Theme theme : {Theme::Light, Theme::Dark}) {
        editor_panels::dress(gui.context(), 1.0f, theme);
        const ImGuiStyle& want = theme == Theme::Dark ? dark : light;
        const ImVec4 got = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
        const ImVec4 expected = want.Colors[ImGuiCol_WindowBg];
        EXPECT_EQ(got.x, expected.x);
        EXPECT_EQ(got.w, expected.w);
    }
    // Dark and light really differ.
    EXPECT_LT(hsv(dark.Colors[ImGuiCol_WindowBg]).v, hsv(light.Colors[ImGuiCol_WindowBg]).v);
}

// Passes names straight to theme_for_gtk_theme, so the result does not depend on the GTK_THEME of
// the machine running the test. The search ignores ASCII case and finds "dark" anywhere in the
// name, its very end included, as in Yaru-DARK; a name without it means light.
TEST(Dress, DesktopThemeIsDarkUnlessGtkAsksForLight) {
    const std::vector<std::pair<const char*, Theme>> cases = {
        {nullptr, Theme::Dark},         {"", Theme::Dark},
        {"Adwaita", Theme::Light},      {"Adwaita:dark", Theme::Dark},
        {"Breeze-Dark", Theme::Dark},   {"Adwaita:light", Theme::Light},
        {"HighContrast", Theme::Light}, {"Yaru-DARK", Theme::Dark},
    };
    for (auto [name, want] : cases) {
        EXPECT_EQ(editor_panels::theme_for_gtk_theme(name), want) << (name ? name : "(unset)");
    }
}

// The padding is (24 - 14) / 2 = 5 above and below the body text. A larger body size would still
// give 24 up to 18 points; beyond that the minimum padding of 3 takes over and buttons grow.
TEST(Dress, ButtonsAreAsTallAsTheInteractionHeight) {
    HeadlessImGui gui;
    editor_panels::dress(gui.context(), 1.0f, Theme::Dark);
    // Starting from zero makes the checks below fail if the frame callback never runs.
    float button_height = 0.0f, frame_height = 0.0f;
    gui.frame([&] {
        ImGui::Button("Save");
        button_height = ImGui::GetItemRectSize().y;
        frame_height = ImGui::GetFrameHeight();
    });
    EXPECT_EQ(button_height, 24.0f);
    EXPECT_EQ(frame_height, 24.0f);
}

// FontSize is the size in the atlas, while GetFontSize also applies FontGlobalScale, which
// load_fonts sets to 1 / scale. At scale 1.5 the body face has 14 x 1.5 = 21 pixels and is laid
// out at 21 / 1.5 = 14 points.
TEST(Fonts, TextSizesInPointsAtEveryContentScale) {
    using editor_panels::TextStyle;
    for (float scale : {1.0f, 2.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        HeadlessImGui gui(scale);
        const std::vector<std::pair<TextStyle, float>> sizes = {
            {TextStyle::Body, 14.0f},
            {TextStyle::Heading, 18.0f},
            {TextStyle::Small, 11.5f},
            {TextStyle::Monospace, 13.0f},
        };
        gui.frame([&] {
            // Holds before any PushFont because load_fonts makes the first face in the atlas the
            // default, and Body is index 0.
            EXPECT_EQ(ImGui::GetFont(), editor_panels::font(TextStyle::Body));
            for (auto [style, points] : sizes) {
                // Rasterised in physical pixels, laid out in points.
                EXPECT_NEAR(editor_panels::font(style)->FontSize, points * scale, 1e-4f);
                ImGui::PushFont(editor_panels::font(style));
                EXPECT_NEAR(ImGui::GetFontSize(), points, 1e-4f);
                ImGui::PopFont();
            }
        });
    }
}

// FindGlyphNoFallback returns null for a missing code point, where FindGlyph would hide the gap
// behind the fallback glyph. To pass, a character must lie in k_glyph_ranges and also have an
// outline in the embedded face.
TEST(Fonts, GlyphsCoverGermanTextAndTheEditorsSymbols) {
    HeadlessImGui gui;
    const std::vector<ImWchar> glyphs = {u'ä', u'ö', u'ü', u'Ä', u'Ö', u'Ü',
                                         u'ß', u'—', u'×', u'−', u'☰', u'é'};
    for (auto style : {editor_panels::TextStyle::Body, editor_panels::TextStyle::Heading,
                       editor_panels::TextStyle::Small}) {
        for (ImWchar c : glyphs) {
            EXPECT_NE(editor_panels::font(style)->FindGlyphNoFallback(c), nullptr)
                << "U+" << std::hex << int(c);
        }
    }
    // The monospace face is held to a smaller set without ☰, so this test gives no assurance for
    // that symbol in monospace text.
    for (ImWchar c : {u'ä', u'ß', u'—', u'×', u'−'}) {
        EXPECT_NE(editor_panels::font(editor_panels::TextStyle::Monospace)->FindGlyphNoFallback(c),
                  nullptr)
            << "U+" << std::hex << int(c);
    }
}

}  // namespace
