#include "editor/src/ui/build_ui.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "editor/src/app/editor.h"
#include "editor/src/app/layer_ops.h"
#include "editor/src/locale/locale.h"
#include "tests/test_files.h"
#include "tests/ui_harness.h"

namespace {

using brinmote_editor::Editor;
using brinmote_editor::Language;

// The editor's region starts here inside the host window, so nothing can pass by assuming the
// region sits at the display's corner.
const ImVec2 k_region(40.0f, 30.0f);
const ImVec2 k_display(900.0f, 2600.0f);

class BuildUiTest : public ::testing::Test {
  protected:
    BuildUiTest() { brinmote_editor::set(Language::English); }
    ~BuildUiTest() override { brinmote_editor::set(Language::English); }

    void draw() {
        ImGui::SetCursorPos(region);
        changed = brinmote_editor::build_ui(editor);
        free_start = ImGui::GetCursorScreenPos();
        free_space = ImGui::GetContentRegionAvail();
    }

    static ImGuiWindow* panel() {
        return UiHarness::child(UiHarness::host(),
                                UiHarness::id_in(UiHarness::host(), {"controls"}));
    }
    static bool panel_shown() { return panel() != nullptr && panel()->Active; }

    static ImGuiWindow* reopen_window() {
        char name[32];
        std::snprintf(name, sizeof name, "##reopen_%08X",
                      UiHarness::id_in(UiHarness::host(), {"reopen"}));
        return UiHarness::window(name);
    }
    static bool reopen_shown() { return reopen_window() != nullptr && reopen_window()->Active; }

    std::optional<ImRect> reopen_button() {
        ImGuiWindow* window = reopen_window();
        return window ? ui.find(window, UiHarness::id_in(window, {"\xE2\x98\xB0"})) : std::nullopt;
    }

    void click_in_panel(std::initializer_list<IdPart> path) {
        const auto rect = ui.find(panel(), UiHarness::id_in(panel(), path));
        ASSERT_TRUE(rect.has_value());
        ui.click(*rect);
    }

    ImVec2 region = k_region;
    Editor editor;
    bool changed = false;
    ImVec2 free_start, free_space;
    UiHarness ui{[this] { draw(); }, k_display};
};

TEST_F(BuildUiTest, ThePanelTakesTheLeftOfTheRegionWithItsSectionsInOrder) {
    ui.frame();
    ASSERT_TRUE(panel_shown());
    EXPECT_FALSE(reopen_shown());
    EXPECT_EQ(panel()->Pos.x, k_region.x);
    EXPECT_EQ(panel()->Size.x, 280.0f);
    // The rest of the region, right of the panel and its edge line, is the caller's.
    EXPECT_GE(free_start.x, k_region.x + 280.0f);
    EXPECT_LE(free_start.x, k_region.x + 282.0f);
    EXPECT_EQ(free_start.y, k_region.y);
    EXPECT_EQ(free_space.x, k_display.x - free_start.x);

    const std::string& text = ui.text();
    const auto file = text.find("File");
    const auto parameters = text.find("Parameters");
    const auto preview = text.find("Preview");
    ASSERT_NE(file, std::string::npos);
    ASSERT_NE(parameters, std::string::npos);
    ASSERT_NE(preview, std::string::npos);
    EXPECT_LT(file, parameters);
    EXPECT_LT(parameters, preview);
    EXPECT_TRUE(ui.shows("Reset view"));
}

TEST_F(BuildUiTest, OnlyTheParameterSectionReportsAChange) {
    // Preview settings out of range are clamped, but they are not the effect.
    editor.wind = {10.0f, 0.0f, 0.0f};
    ui.frame();
    EXPECT_FALSE(changed);
    EXPECT_EQ(editor.wind[0], 8.0f);

    // An effect value out of range is shown as it is: no change either.
    selected_emitter_mut(editor).rate = 1000.0f;
    ui.frame();
    EXPECT_FALSE(changed);
    EXPECT_EQ(selected_emitter(editor).rate, 1000.0f);

    // A click on the additive checkbox is an edit of the effect.
    click_in_panel({"###additive_blend"});
    EXPECT_TRUE(changed);
    ui.frame();
    EXPECT_FALSE(changed);
}

TEST_F(BuildUiTest, DrawingThePanelLeavesTheDocumentUneditedEvenInTheFrameOfASave) {
    const std::filesystem::path root = test_files::make_temp_folder("ui-build");
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    editor.path = (root / "effect.particle").string();

    ui.frame();
    click_in_panel({"###save"});
    EXPECT_FALSE(changed);
    EXPECT_TRUE(std::filesystem::exists(editor.path));
    EXPECT_EQ(editor.status, "Saved: " + editor.path);
    // Drawing the parameter section after the save takes no write access.
    EXPECT_FALSE(editor.document.edited());
    ui.frame();
    EXPECT_FALSE(editor.document.edited());
    std::filesystem::remove_all(root);
}

TEST_F(BuildUiTest, CloseHidesThePanelFromTheNextFrameAndTheReopenButtonBringsItBack) {
    ui.frame();
    click_in_panel({"\xC3\x97"});
    EXPECT_FALSE(editor.show_controls);
    EXPECT_TRUE(panel_shown());  // this frame was drawn to the end
    EXPECT_TRUE(ui.shows("Reset view"));

    ui.frame();
    EXPECT_FALSE(panel_shown());
    ASSERT_TRUE(reopen_shown());
    EXPECT_FALSE(changed);
    // The preview gets the whole region.
    EXPECT_EQ(free_start.x, k_region.x);
    EXPECT_EQ(free_start.y, k_region.y);
    EXPECT_EQ(free_space.x, k_display.x - k_region.x);

    const auto button = reopen_button();
    ASSERT_TRUE(button.has_value());
    EXPECT_EQ(button->Min.x, k_region.x + 8.0f);
    EXPECT_EQ(button->Min.y, k_region.y + 8.0f);

    // Pinned: dragging it moves nothing.
    ui.drag(button->GetCenter(), ImVec2(button->GetCenter().x + 200.0f, button->Max.y + 150.0f), 5);
    EXPECT_FALSE(editor.show_controls);  // a drag away from it is no click
    const auto after_drag = reopen_button();
    ASSERT_TRUE(after_drag.has_value());
    EXPECT_EQ(after_drag->Min.x, button->Min.x);
    EXPECT_EQ(after_drag->Min.y, button->Min.y);

    // It follows the region's corner.
    region = ImVec2(k_region.x + 20.0f, k_region.y + 50.0f);
    ui.frame();
    const auto moved = reopen_button();
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->Min.x, region.x + 8.0f);
    EXPECT_EQ(moved->Min.y, region.y + 8.0f);

    ui.click(*moved);
    EXPECT_TRUE(editor.show_controls);
    ui.frame();
    EXPECT_TRUE(panel_shown());
    EXPECT_FALSE(reopen_shown());
}

TEST_F(BuildUiTest, AHiddenPanelLeavesEveryFieldUntouched) {
    editor.show_controls = false;
    selected_emitter_mut(editor).rate = 1000.0f;
    editor.document = brinmote_editor::EffectDocument::create(editor.document.value());
    editor.wind = {10.0f, 0.0f, 0.0f};
    editor.motion = brinmote_editor::PreviewMotion::MouseFollow;
    editor.follow_delay = 0.0f;
    for (int i = 0; i < 3; ++i) {
        ui.frame();
        EXPECT_FALSE(changed);
    }
    EXPECT_EQ(selected_emitter(editor).rate, 1000.0f);
    EXPECT_FALSE(editor.document.edited());
    EXPECT_EQ(editor.wind[0], 10.0f);
    EXPECT_EQ(editor.follow_delay, 0.0f);
    EXPECT_FALSE(editor.show_controls);
}

TEST_F(BuildUiTest, UndoAndRedoSitAtTheTopOfTheParameters) {
    ui.frame();
    const std::string& text = ui.text();
    const auto parameters = text.find("Parameters");
    const auto undo = text.find("Undo");
    const auto redo = text.find("Redo");
    const auto hint = text.find("These settings are saved with the effect.");
    ASSERT_NE(hint, std::string::npos);
    ASSERT_NE(undo, std::string::npos);
    ASSERT_NE(redo, std::string::npos);
    EXPECT_LT(parameters, undo);
    EXPECT_LT(undo, redo);
    EXPECT_LT(redo, hint);
    brinmote_editor::set(Language::German);
    ui.frame();
    EXPECT_TRUE(ui.shows("Rückgängig"));
    EXPECT_TRUE(ui.shows("Wiederholen"));
}

TEST_F(BuildUiTest, TheKeysWorkWithThePanelHiddenAndAStepIsRecordedThereToo) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Z] = 'Z';
    editor.show_controls = false;
    ui.frame();
    // A change made outside any gesture (as a restored copy would be) becomes a step.
    selected_emitter_mut(editor).rate = 5.0f;
    ui.frame();
    ASSERT_EQ(editor.history.steps.size(), 2u);

    io.KeyCtrl = true;
    io.KeysDown['Z'] = true;
    ui.frame();
    io.KeysDown['Z'] = false;
    io.KeyCtrl = false;
    EXPECT_EQ(selected_emitter(editor).rate, 80.0f);
    EXPECT_TRUE(editor.effect_changed);
    EXPECT_FALSE(changed);  // the panel reports only its own edits
}

TEST_F(BuildUiTest, ThePanelKeepsItsWidthAcrossALanguageSwitch) {
    ui.frame();
    const ImVec2 edge(k_region.x + 280.0f, 300.0f);
    ui.drag(edge, ImVec2(edge.x + 60.0f, edge.y), 6);
    ui.frame();
    EXPECT_EQ(panel()->Size.x, 340.0f);
    brinmote_editor::set(Language::German);
    ui.frame();
    EXPECT_EQ(panel()->Size.x, 340.0f);
    EXPECT_TRUE(ui.shows("Datei"));
}

// Every label, caption and hint of the panel fits the panel's default width in either language:
// a text that runs past the panel's edge is cut off there. The panel is laid out as in a window
// of 1280 x 800, where it scrolls, for each state that shows other fields.
TEST(PanelLabels, EveryLabelFitsThePanelAtItsDefaultWidthInEveryLanguage) {
    struct State {
        const char* name;
        std::function<void(Editor&)> set_up;
    };
    const auto shape = [](brinmote::EmitterShape::Value value) {
        return [value](Editor& editor) {
            brinmote::ParticleEffect effect = brinmote_editor::default_effect();
            effect.shape.value = value;
            editor.document = brinmote_editor::EffectDocument::create(effect);
        };
    };
    std::vector<State> states = {
        {"default", [](Editor&) {}},
        {"not looping, image texture",
         [](Editor& editor) {
             brinmote::ParticleEffect effect = brinmote_editor::default_effect();
             effect.looping = false;
             effect.texture = "smoke_sheet.png";
             editor.document = brinmote_editor::EffectDocument::create(effect);
         }},
        {"layers, one soloed, one renamed in place",
         [](Editor& editor) {
             brinmote_editor::add_layer(editor);
             brinmote_editor::duplicate_layer(editor);
             brinmote_editor::toggle_solo(editor, 1);
             editor.layer_list.renaming = 2;
             editor.layer_list.rename_text = "layer 2 copy";
             editor.layer_list.import_open = true;
         }},
        {"sphere", shape(brinmote::EmitterShape::Sphere{1.0f})},
        {"box", shape(brinmote::EmitterShape::Box{{1.0f, 1.0f, 1.0f}})},
        {"line", shape(brinmote::EmitterShape::Line{1.0f})},
        {"rect", shape(brinmote::EmitterShape::Rect{{1.0f, 1.0f}})},
    };
    for (const brinmote_editor::PreviewMotion motion : brinmote_editor::preview_motions) {
        states.push_back({"motion", [motion](Editor& editor) { editor.motion = motion; }});
    }
    for (const Language language : {Language::English, Language::German}) {
        brinmote_editor::set(language);
        for (const State& state : states) {
            Editor editor;
            state.set_up(editor);
            // The widest line of each window of the panel (the panel and any child inside it)
            // against the window's width, over a few frames: the first frames of a new window
            // lay out differently.
            std::map<std::string, float> over;
            UiHarness ui(
                [&] {
                    brinmote_editor::build_ui(editor);
                    for (ImGuiWindow* window : GImGui->Windows) {
                        if (window->Active && window != GImGui->CurrentWindow &&
                            std::string_view(window->Name).starts_with("host/")) {
                            float& worst = over[window->Name];
                            worst =
                                std::max(worst, window->DC.CursorMaxPos.x - window->WorkRect.Max.x);
                        }
                    }
                },
                ImVec2(1280.0f, 800.0f));
            for (int frame = 0; frame < 4; ++frame) {
                ui.frame();
            }
            for (const auto& [window, points] : over) {
                EXPECT_LE(points, 0.5f)
                    << state.name << " in language " << static_cast<int>(language) << ", " << window
                    << ": " << points << " points too wide";
            }
        }
    }
    brinmote_editor::set(Language::English);
}

}  // namespace
