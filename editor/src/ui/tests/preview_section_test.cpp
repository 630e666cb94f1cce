/*
 * Drives the preview section through ImGui frames and checks what it shows and what it writes into
 * the editor. A test sets editor fields, draws a frame and then clicks or types, finding widgets
 * by their ids in the host window. Drawing a slider clamps its value, so a clamped number also
 * proves that the slider was drawn. Several tests check that the document stays untouched, since
 * these settings belong to the editor and not to the effect. The background is stored as linear
 * colour but edited as sRGB, which is why its tests compare exact values or bits.
 */
#include "editor/src/ui/preview_section.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "editor/src/ui/widgets.h"

#include "editor/src/app/editor.h"
#include "editor/src/locale/locale.h"
#include "math/srgb.h"
#include "tests/ui_harness.h"

namespace {

using brinmote_editor::Editor;
using brinmote_editor::Language;
using brinmote_editor::PreviewMotion;

// The constructor sets English for each test, whichever language the one before it left behind.
class PreviewSectionTest : public ::testing::Test {
  protected:
    PreviewSectionTest() { brinmote_editor::set(Language::English); }

    static ImGuiID id(const char* key) { return UiHarness::id_in(UiHarness::host(), {key}); }
    // This looks for the widget itself by id, whereas ui.shows() looks for drawn text; the motion
    // test uses both, so a caption without its control would fail.
    bool present(const char* key) { return ui.find(UiHarness::host(), id(key)).has_value(); }
    // The path names nested ids from the outside in, as for a button inside a colour field.
    void click(std::initializer_list<IdPart> path) {
        const auto rect = ui.find(UiHarness::host(), UiHarness::id_in(UiHarness::host(), path));
        ASSERT_TRUE(rect.has_value());
        ui.click(*rect);
    }

    Editor editor;
    // The body reads editor through this, so editor must stay declared before ui.
    UiHarness ui{[this] { brinmote_editor::preview_section(editor); }};
};

TEST_F(PreviewSectionTest, TheMotionDecidesWhichSlidersAndCameraControlsAreShown) {
    struct Case {
        PreviewMotion motion;
        bool follow_delay, path_speed, orbit;
    };
    const std::vector<Case> cases = {
        {PreviewMotion::Static, false, false, true},
        {PreviewMotion::Circle, false, true, true},
        {PreviewMotion::Line, false, true, true},
        {PreviewMotion::Figure8, false, true, true},
        {PreviewMotion::MouseFollow, true, false, false},
    };
    // The same editor runs through the motions in turn, so controls drawn for one motion must also
    // disappear again for the next.
    for (const Case& c : cases) {
        editor.motion = c.motion;
        ui.frame();
        // The motion's number goes into the failure message to tell the cases apart.
        const int code = int(c.motion);
        EXPECT_EQ(ui.shows("Follow delay"), c.follow_delay) << code;
        EXPECT_EQ(ui.shows("Path speed"), c.path_speed) << code;
        EXPECT_EQ(ui.shows("Drag the preview to orbit."), c.orbit) << code;
        EXPECT_EQ(present("###reset_view"), c.orbit) << code;
        EXPECT_EQ(present("###follow_delay"), c.follow_delay) << code;
        EXPECT_EQ(present("###path_speed"), c.path_speed) << code;
        // Always there.
        EXPECT_TRUE(present("###wind_x") && present("###wind_y") && present("###wind_z"));
        EXPECT_TRUE(present("###show_axes"));
        // The escaped bytes are an em dash in UTF-8.
        EXPECT_TRUE(ui.shows("Editor only \xE2\x80\x94 not saved."));
    }
}

TEST_F(PreviewSectionTest, ChoosingAMotionShowsItsSliderInTheSameFrame) {
    // Both numbers lie outside their sliders' ranges, so each one stays as it is until its slider
    // is drawn: 0 would become 0.01, and 9 would become 4.
    editor.follow_delay = 0.0f;
    editor.path_speed = 9.0f;
    ui.frame();
    // Not drawn while Static, so not clamped.
    EXPECT_EQ(editor.follow_delay, 0.0f);
    EXPECT_EQ(editor.path_speed, 9.0f);
    EXPECT_TRUE(ui.shows("Static"));

    ASSERT_TRUE(ui.choose(UiHarness::host(), id("##motion"), "###motion_mouse_follow"));
    EXPECT_EQ(editor.motion, PreviewMotion::MouseFollow);
    EXPECT_EQ(editor.follow_delay, 0.01f);  // the slider was drawn in the choosing frame
    // Path speed has no slider under MouseFollow, so its 9 survives this choice.
    EXPECT_EQ(editor.path_speed, 9.0f);
    ui.frame();
    EXPECT_TRUE(ui.shows("Follow delay"));

    ASSERT_TRUE(ui.choose(UiHarness::host(), id("##motion"), "###motion_figure8"));
    EXPECT_EQ(editor.motion, PreviewMotion::Figure8);
    // Figure8 draws the path speed slider, which pulls the 9 down to 4.
    EXPECT_EQ(editor.path_speed, 4.0f);
    ui.frame();
    EXPECT_TRUE(ui.shows("Figure-8"));
}

TEST_F(PreviewSectionTest, WindIsClampedAsSoonAsTheSectionIsDrawn) {
    // X and y lie beyond the limit of 8 on either side and are pulled to it; z is within range and
    // must keep its value.
    editor.wind = {10.0f, -10.0f, 3.0f};
    ui.frame();
    EXPECT_EQ(editor.wind, (std::array<float, 3>{8.0f, -8.0f, 3.0f}));
}

TEST_F(PreviewSectionTest, ResetViewRestoresTheStartAngles) {
    // The second pair already equals the start angles, so a reset from there must change nothing.
    for (const auto& [yaw, pitch] :
         std::vector<std::pair<float, float>>{{1.0f, -1.2f}, {0.0f, 0.35f}}) {
        editor.yaw = yaw;
        editor.pitch = pitch;
        ui.frame();
        click({"###reset_view"});
        EXPECT_EQ(editor.yaw, 0.0f);
        EXPECT_EQ(editor.pitch, 0.35f);
    }
}

TEST_F(PreviewSectionTest, ResetViewAlsoBringsBackTheDistanceAndTarget) {
    editor.distance = 17.0f;
    editor.target = {1.0f, -2.0f, 3.0f};
    ui.frame();
    EXPECT_TRUE(ui.shows("Wheel: zoom. Shift+drag: pan. F: frame."));
    click({"###reset_view"});
    EXPECT_EQ(editor.distance, 5.0f);
    EXPECT_EQ(editor.target, (simple_vectors::Vector{0.0f, 0.5f, 0.0f}));
}

TEST_F(PreviewSectionTest, TheBackgroundPickerIsOpaqueRgb) {
    ui.frame();
    // The colour button is hashed below the id of its field, hence the two-part path. The click
    // opens the picker as a popup, which is a window of its own and is taken from ImGui's popup
    // stack.
    click({"##background", "##ColorButton"});
    ImGuiContext& g = *GImGui;
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    ImGuiWindow* picker = g.OpenPopupStack[0].Window;
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(ui.find(picker, UiHarness::id_in(picker, {"##picker", "sv"})).has_value());
    EXPECT_FALSE(ui.find(picker, UiHarness::id_in(picker, {"##picker", "alpha"})).has_value());

    // The saturation-value square edits the colour in place.
    const auto sv = ui.find(picker, UiHarness::id_in(picker, {"##picker", "sv"}));
    ASSERT_TRUE(sv.has_value());
    // Saturation grows to the right and value grows upwards. One point in from the corner keeps
    // the click inside the square.
    ui.click(ImVec2(sv->Max.x - 1.0f, sv->Min.y + 1.0f));  // full saturation and value
    // Whatever the hue, full value brings at least one channel close to 1, so the largest of the
    // three is tested.
    EXPECT_GT(std::max({editor.background[0], editor.background[1], editor.background[2]}), 0.9f);
}

TEST_F(PreviewSectionTest, TheBackgroundButtonShowsTheColourThePreviewDraws) {
    // The preview clears its sRGB target with the linear background; the picker must open on
    // the encoded colour, and idle frames must leave the stored numbers exactly as they were.
    const std::array<float, 3> start = editor.background;
    ui.frame();
    ui.frame();
    // The comparison is exact on purpose: encoding and decoding the colour on each idle frame
    // could shift its last digits.
    EXPECT_EQ(editor.background, start);
    click({"##background", "##ColorButton"});
    // ImGui keeps here the colour the button held when it opened the picker, so this is the value
    // the user starts from.
    const ImVec4 shown = GImGui->ColorPickerRef;
    EXPECT_NEAR(shown.x, srgb::encode(start[0]), 1e-6f);
    EXPECT_NEAR(shown.y, srgb::encode(start[1]), 1e-6f);
    EXPECT_NEAR(shown.z, srgb::encode(start[2]), 1e-6f);
    // Passing the stored 0.04 on without encoding it would fail this check.
    EXPECT_GT(shown.x, 0.2f);  // 0.04 linear is about 0.22 encoded
}

TEST_F(PreviewSectionTest, PreviewControlsNeverTouchTheDocument) {
    editor.wind = {10.0f, 0.0f, 0.0f};
    editor.motion = PreviewMotion::MouseFollow;
    editor.follow_delay = 5.0f;
    ui.frame();
    click({"###show_axes"});
    EXPECT_FALSE(editor.show_axes);
    EXPECT_EQ(editor.follow_delay, 1.0f);
    // Drawing has just clamped the wind and the follow delay, and a click has changed the axes;
    // none of that may count as an edit of the effect.
    EXPECT_FALSE(editor.document.edited());
    EXPECT_EQ(editor.document.value(), brinmote_editor::default_effect());
}

TEST_F(PreviewSectionTest, TypingOneChannelOfTheBackgroundKeepsTheOthersToTheBit) {
    const std::array<float, 3> start = {0.04f, 0.05f, 0.08f};
    editor.background = start;
    ui.frame();
    click({"##background", "##ColorButton"});
    ImGuiContext& g = *GImGui;
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    ImGuiWindow* picker = g.OpenPopupStack[0].Window;
    ASSERT_NE(picker, nullptr);
    // The picker's red field: its number fields hold 8-bit channels.
    const auto red = ui.find(picker, UiHarness::id_in(picker, {"##picker", "##rgb", "##X"}));
    ASSERT_TRUE(red.has_value());
    // The double click turns the number field into a text field, so the typed digits replace the
    // old number.
    ui.double_click(red->GetCenter());
    ASSERT_NE(g.TempInputId, 0u);
    // The digits arrive one per frame, so the channel passes through 2 and 20 before it reaches
    // 200, with a write to the background on the way.
    for (const char c : {'2', '0', '0'}) {
        ImGui::GetIO().AddInputCharacter(c);
        ui.frame();
    }
    // 200 / 255 is about 0.784 encoded, which decodes to about 0.578 linear.
    EXPECT_NEAR(editor.background[0], srgb::decode(200.0f / 255.0f), 1e-6f);
    for (int i = 1; i < 3; ++i) {
        // Comparing bits leaves no tolerance: green and blue must keep their stored numbers and
        // not come back from the picker's encoded or 8-bit values.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(editor.background[i]),
                  std::bit_cast<std::uint32_t>(start[i]))
            << "channel " << i << ": " << editor.background[i];
    }
}

}  // namespace

TEST_F(PreviewSectionTest, GridOutlineAndResolutionAreEditorSettings) {
    ui.frame();
    EXPECT_TRUE(ui.shows("Show grid"));
    EXPECT_TRUE(ui.shows("Show emitter shape"));
    EXPECT_TRUE(ui.shows("Full"));
    EXPECT_FALSE(editor.show_grid);
    EXPECT_FALSE(editor.show_outline);

    click({"###show_grid"});
    EXPECT_TRUE(editor.show_grid);
    click({"###show_outline"});
    EXPECT_TRUE(editor.show_outline);
    // The combo box is opened by its own id and the entry is picked by its key, so the choice does
    // not depend on the translated labels.
    ASSERT_TRUE(ui.choose(UiHarness::host(), id("##preview_resolution"), "###resolution_quarter"));
    EXPECT_EQ(editor.resolution, brinmote_editor::PreviewResolution::Quarter);
    ASSERT_TRUE(ui.choose(UiHarness::host(), id("##preview_resolution"), "###resolution_auto"));
    EXPECT_EQ(editor.resolution, brinmote_editor::PreviewResolution::Auto);
    ui.frame();
    EXPECT_TRUE(ui.shows("Auto"));

    // The flag and the value are both checked, as an edit could show up in either one.
    EXPECT_FALSE(editor.document.edited());
    EXPECT_EQ(editor.document.value(), brinmote_editor::default_effect());
}

TEST_F(PreviewSectionTest, TheResolutionsReadInGerman) {
    // This overrides the English set by the constructor, and must come before the frame whose
    // labels are checked.
    brinmote_editor::set(Language::German);
    editor.resolution = brinmote_editor::PreviewResolution::Eighth;
    ui.frame();
    EXPECT_TRUE(ui.shows("Bodengitter zeigen"));
    EXPECT_TRUE(ui.shows("Emitterform zeigen"));
    EXPECT_TRUE(ui.shows("Achtel"));
}
