/*
 * Drives the editor's panel with simulated mouse and keyboard input and checks what reaches the
 * undo history and what undo, redo and save do. Each harness frame runs build_ui on the fixture's
 * editor; the tests find widgets by id in the drawn panel, act on them and then compare the effect
 * and the number of history steps. An edit that spans several frames, such as a drag, typing or an
 * open colour picker, has to become one step when it ends. Many tests therefore draw a frame
 * first, so that widgets have a place, and check the count both during and after an edit.
 */
#include "editor/src/ui/history_controls.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "editor/src/app/editor.h"
#include "editor/src/locale/locale.h"
#include "editor/src/ui/build_ui.h"
#include "tests/test_files.h"
#include "tests/ui_harness.h"

namespace {

using brinmote::EmitterShape;
using brinmote_editor::Editor;
using brinmote_editor::Language;

// Undo gives back the effect as its text reads (colours with 8 bits per channel).
std::string text_of(const brinmote::ParticleEffect& effect) {
    return brinmote_editor::effect_text(effect);
}

// Key codes as the shell's GLFW backend puts them into io.KeysDown.
constexpr int k_key_y = 'Y';
constexpr int k_key_z = 'Z';
constexpr int k_key_enter = 257;  // GLFW_KEY_ENTER
constexpr int k_key_end = 269;    // GLFW_KEY_END

// The default is Ctrl alone, so press(k_key_z) means Ctrl+Z, {.shift = true} means Ctrl+Shift+Z
// and {.ctrl = false} the plain key.
struct Chord {
    bool ctrl = true;
    bool shift = false;
};

// The whole panel, as the editor draws it, with the undo history recorded at the end of each
// frame.
class HistoryControlsTest : public ::testing::Test {
  protected:
    HistoryControlsTest() {
        // The language is global state, and the tests look for English labels and messages. The
        // destructor sets it again for whatever test runs next.
        brinmote_editor::set(Language::English);
        ImGuiIO& io = ImGui::GetIO();
        // ImGui looks up its named keys through this map; an entry left unmapped never counts as
        // pressed. The ui member is already built when this body runs.
        io.KeyMap[ImGuiKey_Z] = k_key_z;
        io.KeyMap[ImGuiKey_Y] = k_key_y;
        io.KeyMap[ImGuiKey_Enter] = k_key_enter;
        io.KeyMap[ImGuiKey_End] = k_key_end;
    }
    ~HistoryControlsTest() override { brinmote_editor::set(Language::English); }

    static ImGuiWindow* panel() {
        return UiHarness::child(UiHarness::host(),
                                UiHarness::id_in(UiHarness::host(), {"controls"}));
    }
    // The path lists the id scopes from the panel inwards, so {"size_keys", 0, ...} is a widget in
    // the first row of that list. The result is empty when nothing is found.
    std::optional<ImRect> find(std::initializer_list<IdPart> path) {
        return ui.find(panel(), UiHarness::id_in(panel(), path));
    }
    void click(std::initializer_list<IdPart> path) {
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        const auto rect = find(path);
        ASSERT_TRUE(rect.has_value());
        ui.click(*rect);
    }

    // One frame with `key` held under `chord`, then one with everything released.
    void press(int key, Chord chord = {}) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = chord.ctrl;
        io.KeyShift = chord.shift;
        io.KeysDown[key] = true;
        // The key is down for exactly one frame. The released frame after it is needed so that a
        // second press of the same key counts as a new one.
        ui.frame();
        io.KeysDown[key] = false;
        io.KeyCtrl = false;
        io.KeyShift = false;
        ui.frame();
    }

    // The most opaque vertex the panel drew inside `rect` in the last frame.
    static int strongest_alpha(const ImRect& rect) {
        // Frame and text vertices count alike, each with the alpha byte of its packed colour. The
        // result is 0 if no vertex lies inside.
        const ImDrawList* list = panel()->DrawList;
        int alpha = 0;
        for (int i = 0; i < list->VtxBuffer.Size; ++i) {
            const ImDrawVert& vertex = list->VtxBuffer[i];
            if (rect.Contains(vertex.pos)) {
                alpha = std::max(alpha, int((vertex.col >> IM_COL32_A_SHIFT) & 0xFF));
            }
        }
        return alpha;
    }

    const brinmote::ParticleEffect& effect() const { return selected_emitter(editor); }
    // Counts the starting state too: a fresh editor has 1 and the first edit makes it 2. Undo does
    // not lower it, because the undone steps are kept for redo.
    std::size_t steps() const { return editor.history.steps.size(); }

    // Declared before ui, whose callback uses editor and changed. Members are built in this order
    // and destroyed in reverse, so both outlive the callback.
    Editor editor;
    // Holds only the last frame's result, as each frame overwrites it.
    bool changed = false;
    UiHarness ui{[this] { changed = brinmote_editor::build_ui(editor); }, ImVec2(900, 2600)};
};

TEST_F(HistoryControlsTest, DrawingThePanelRecordsNothing) {
    // Several frames without input show that merely drawing the widgets does not write altered
    // values back into the effect.
    for (int i = 0; i < 3; ++i) {
        ui.frame();
    }
    EXPECT_EQ(steps(), 1u);
    EXPECT_FALSE(brinmote_editor::unsaved(editor));
}

TEST_F(HistoryControlsTest, AWholeSliderDragIsOneStep) {
    ui.frame();
    const auto rate = find({"###rate"});
    ASSERT_TRUE(rate.has_value());
    ui.drag(rate->GetCenter(), ImVec2(rate->Max.x - 10.0f, rate->GetCenter().y), 6);
    const float dragged = effect().rate;
    ASSERT_NE(dragged, 80.0f);
    // The slider changes the rate while the mouse moves, yet the history gains one step beside the
    // starting state.
    EXPECT_EQ(steps(), 2u);

    press(k_key_z);
    EXPECT_EQ(effect().rate, 80.0f);
    press(k_key_z, {.shift = true});
    // The comparison is exact, so the rate has to come through the history without losing
    // precision.
    EXPECT_EQ(effect().rate, dragged);
}

TEST_F(HistoryControlsTest, ATypedValueIsOneStepFromTheClickToEnterOrFocusLoss) {
    ui.frame();
    const auto field = find({"##max_particles"});
    ASSERT_TRUE(field.has_value());
    const std::uint32_t before = effect().max_particles;

    // A double click turns the field into a text field with its text selected; the value follows
    // every typed character.
    ui.double_click(field->GetCenter());
    // One character per frame makes the value pass through 1 and 12 before 123; none of these may
    // become a step of its own.
    for (const char c : {'1', '2', '3'}) {
        ImGui::GetIO().AddInputCharacter(c);
        ui.frame();
    }
    EXPECT_EQ(effect().max_particles, 123u);
    EXPECT_EQ(steps(), 1u);  // still typing
    press(k_key_enter, {.ctrl = false});
    EXPECT_EQ(steps(), 2u);

    ui.double_click(field->GetCenter());
    for (const char c : {'4', '5'}) {
        ImGui::GetIO().AddInputCharacter(c);
        ui.frame();
    }
    EXPECT_EQ(steps(), 2u);
    // The click lands 200 points right of the field at the same height, which ends the editing
    // without Enter.
    ui.click(ImVec2(field->Max.x + 200.0f, field->GetCenter().y));  // focus goes elsewhere
    EXPECT_EQ(effect().max_particles, 45u);
    EXPECT_EQ(steps(), 3u);

    // Two undos walk back through the three states: from 45 to 123, then to the value before any
    // typing.
    press(k_key_z);
    EXPECT_EQ(effect().max_particles, 123u);
    press(k_key_z);
    EXPECT_EQ(effect().max_particles, before);
}

TEST_F(HistoryControlsTest, AddingOrRemovingAKeyAndSwitchingShapeOrTextureAreOneStepEach) {
    ui.frame();
    const std::size_t keys = effect().size.keys.size();
    click({"size_keys", "###add_key"});
    EXPECT_EQ(effect().size.keys.size(), keys + 1);
    EXPECT_EQ(steps(), 2u);

    // The count returns to its old value, but this is a new edit and not an undo, so the history
    // grows to three steps.
    click({"size_keys", 0, "\xE2\x88\x92"});
    EXPECT_EQ(effect().size.keys.size(), keys);
    EXPECT_EQ(steps(), 3u);

    ASSERT_TRUE(ui.choose(panel(), UiHarness::id_in(panel(), {"##shape"}), "###sphere"));
    // The extra frame gives the history a frame end at which to record the choice.
    ui.frame();
    EXPECT_TRUE(std::holds_alternative<EmitterShape::Sphere>(effect().shape.value));
    EXPECT_EQ(steps(), 4u);

    ASSERT_TRUE(ui.choose(panel(), UiHarness::id_in(panel(), {"##texture"}), "grid"));
    ui.frame();
    EXPECT_EQ(effect().texture, "grid");
    EXPECT_EQ(steps(), 5u);

    // Four edits on top of the starting state are undone in reverse order: texture, shape, the
    // removed key, the added key.
    press(k_key_z);
    EXPECT_EQ(effect().texture, "circle");
    press(k_key_z);
    EXPECT_EQ(effect().shape, brinmote_editor::default_effect().shape);
    press(k_key_z);
    EXPECT_EQ(effect().size.keys.size(), keys + 1);
    press(k_key_z);
    EXPECT_EQ(text_of(effect()), text_of(brinmote_editor::default_effect()));
}

TEST_F(HistoryControlsTest, EverythingDoneInOneOpeningOfTheColourPickerIsOneStep) {
    ui.frame();
    click({"color_stops", 0, "##color", "##ColorButton"});
    // The picker is a popup with a window of its own, so it is reached through ImGui's popup stack
    // and not through panel().
    ImGuiContext& g = *GImGui;
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    ImGuiWindow* picker = g.OpenPopupStack[0].Window;
    ASSERT_NE(picker, nullptr);
    const auto square = ui.find(picker, UiHarness::id_in(picker, {"##picker", "sv"}));
    ASSERT_TRUE(square.has_value());
    const auto before = effect().color;

    // Two drags in the picker's square.
    ui.drag(square->GetCenter(), ImVec2(square->Min.x + 5.0f, square->Max.y - 5.0f), 3);
    // The second drag starts after the mouse was released, so a release inside the picker must not
    // end the step.
    ui.drag(square->GetCenter(), ImVec2(square->Max.x - 5.0f, square->Min.y + 5.0f), 3);
    EXPECT_NE(effect().color, before);
    EXPECT_EQ(steps(), 1u);  // the picker is still open

    // A click outside closes it.
    ui.click(ImVec2(880.0f, 2500.0f));
    ASSERT_EQ(g.OpenPopupStack.Size, 0);
    EXPECT_EQ(steps(), 2u);
    // One undo takes back both drags. The texts are compared because undo restores colours with 8
    // bits per channel.
    press(k_key_z);
    EXPECT_EQ(brinmote::to_text(effect().color), brinmote::to_text(before));
}

TEST_F(HistoryControlsTest, ANewEditClearsRedo) {
    ui.frame();
    // The default blend is additive. This click makes it alpha and the undo brings additive back,
    // leaving one step to redo.
    click({"###additive_blend"});
    press(k_key_z);
    ASSERT_TRUE(brinmote_editor::can_redo(editor.history));
    click({"###looping"});
    EXPECT_FALSE(brinmote_editor::can_redo(editor.history));
    // Had the redo survived the looping edit, this would bring alpha blending back.
    press(k_key_y);  // nothing to redo
    EXPECT_EQ(effect().blend, brinmote::BlendMode::Additive);
    EXPECT_FALSE(effect().looping);
}

TEST_F(HistoryControlsTest, CtrlYAndCtrlShiftZRedoAndPlainKeysDoNothing) {
    ui.frame();
    click({"###additive_blend"});
    click({"###looping"});
    // Without Ctrl the letters must neither undo nor redo, so both edits stay in place.
    press(k_key_z, {.ctrl = false});
    press(k_key_y, {.ctrl = false});
    EXPECT_EQ(steps(), 3u);
    EXPECT_FALSE(effect().looping);

    press(k_key_z);
    press(k_key_z);
    EXPECT_EQ(text_of(effect()), text_of(brinmote_editor::default_effect()));
    EXPECT_FALSE(changed);  // the keys ask through effect_changed, not the section
    EXPECT_TRUE(editor.effect_changed);
    // Both redo shortcuts are used in turn: Ctrl+Y brings back the blend change and Ctrl+Shift+Z
    // the looping change.
    press(k_key_y);
    EXPECT_EQ(effect().blend, brinmote::BlendMode::Alpha);
    press(k_key_z, {.shift = true});
    EXPECT_FALSE(effect().looping);
}

TEST_F(HistoryControlsTest, KeysLeaveTheEffectAloneWhileATextFieldIsBeingTypedInto) {
    ui.frame();
    click({"###additive_blend"});
    ASSERT_EQ(steps(), 2u);
    // The path field sits in the panel too; typing into it keeps the keyboard.
    const auto path = find({"##path"});
    ASSERT_TRUE(path.has_value());
    // Clicks just inside the right edge of the field to make it active. The path is not part of
    // the effect, so no step is added.
    ui.click(ImVec2(path->Max.x - 4.0f, path->GetCenter().y));
    ASSERT_TRUE(ImGui::IsAnyItemActive());
    press(k_key_z);
    EXPECT_EQ(effect().blend, brinmote::BlendMode::Alpha);
    EXPECT_EQ(steps(), 2u);
}

TEST_F(HistoryControlsTest, TheButtonsUndoAndRedoAndTakeNoClickWithNothingToDo) {
    ui.frame();
    // Greyed buttons take no click.
    click({"###undo"});
    click({"###redo"});
    EXPECT_EQ(effect(), brinmote_editor::default_effect());  // untouched, not even re-read
    EXPECT_EQ(steps(), 1u);

    click({"###additive_blend"});
    click({"###undo"});
    EXPECT_EQ(effect().blend, brinmote::BlendMode::Additive);
    EXPECT_TRUE(editor.effect_changed);
    // The history is back at its first state, so this click does nothing, and the count stays at 2
    // because the undone step is still there for redo.
    click({"###undo"});  // greyed again
    EXPECT_EQ(steps(), 2u);
    click({"###redo"});
    EXPECT_EQ(effect().blend, brinmote::BlendMode::Alpha);
    ui.frame();
    EXPECT_TRUE(ui.shows("Undo"));
    EXPECT_TRUE(ui.shows("Redo"));
}

TEST_F(HistoryControlsTest, TheButtonsShowGreyedOutWhileThereIsNothingToDo) {
    ui.frame();
    // Both rectangles are reused after the later clicks, which relies on the buttons keeping their
    // place.
    const auto undo = find({"###undo"});
    const auto redo = find({"###redo"});
    ASSERT_TRUE(undo.has_value() && redo.has_value());
    ui.frame();
    // Disabled widgets draw at the style's disabled alpha, their text included.
    EXPECT_LT(strongest_alpha(*undo), 200);
    EXPECT_LT(strongest_alpha(*redo), 200);

    click({"###additive_blend"});
    // Another frame is drawn so that the buttons show the history as it stands after the click.
    ui.frame();
    // A usable button has fully opaque vertices (255), a greyed one stays below 200.
    EXPECT_EQ(strongest_alpha(*undo), 255);
    EXPECT_LT(strongest_alpha(*redo), 200);

    click({"###undo"});
    ui.frame();
    EXPECT_LT(strongest_alpha(*undo), 200);
    EXPECT_EQ(strongest_alpha(*redo), 255);
}

TEST_F(HistoryControlsTest, CtrlSSavesAlsoWithThePanelHiddenAndWhileTheFieldIsTypedInto) {
    // Files go into a temporary folder, and XDG_DATA_HOME points there too, so the test stays out
    // of the user's own data folder.
    const std::filesystem::path root = test_files::make_temp_folder("ui-history");
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    editor.path = (root / "effect.particle").string();

    ui.frame();
    const auto path = find({"##path"});
    ASSERT_TRUE(path.has_value());
    ui.click(path->GetCenter());
    // End puts the caret behind the last character, so the typed 2 is appended and the file
    // becomes effect.particle2.
    press(k_key_end, {.ctrl = false});
    ImGui::GetIO().AddInputCharacter('2');
    ui.frame();
    ASSERT_TRUE(ImGui::IsAnyItemActive());
    // The field is still active here, so the save has to use the path as typed so far.
    press(brinmote_editor::key_code_s);
    EXPECT_EQ(editor.status, "Saved: " + editor.path);
    EXPECT_TRUE(std::filesystem::exists(root / "effect.particle2"));

    editor.show_controls = false;
    // With the panel hidden there is no slider to drag, so the rate is changed directly and a
    // frame is run before saving.
    selected_emitter_mut(editor).rate = 5.0f;
    ui.frame();
    press(brinmote_editor::key_code_s);
    EXPECT_FALSE(brinmote_editor::unsaved(editor));
    std::filesystem::remove_all(root);
}

}  // namespace
