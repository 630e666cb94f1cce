/*
 * Drives the layer list of the editor's panel through simulated clicks, drags and key presses,
 * then checks the document, the selection, the undo history and the saved file. A test usually
 * starts from three known layers, finds a control by its ImGui id, acts on it, and reads the
 * result from the shared `editor`, which the harness redraws each frame. Positions come from what
 * was last drawn, so a frame must have run before a control can be found. Undo and redo go through
 * the keyboard, so the shortcuts are tested along with the history.
 */
#include "editor/src/ui/layer_section.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "editor/src/app/editor.h"
#include "editor/src/app/layer_ops.h"
#include "editor/src/locale/locale.h"
#include "editor/src/ui/build_ui.h"
#include "tests/test_files.h"
#include "tests/ui_harness.h"

namespace {

using brinmote_editor::Editor;
using brinmote_editor::Language;
using test_files::read_text;
using test_files::write_text;

// Key codes as the shell's GLFW backend puts them into io.KeysDown.
constexpr int k_key_c = 'C';
constexpr int k_key_v = 'V';
constexpr int k_key_z = 'Z';
constexpr int k_key_enter = 257;  // GLFW_KEY_ENTER

// The whole panel as the editor draws it, with the undo history recorded after each frame, in a
// folder of its own (which also takes the backups).
class LayerSectionTest : public ::testing::Test {
  protected:
    // The language is fixed because several tests compare whole English messages. `ui` is a member
    // and so exists before this runs, which matters since `ImGui::GetIO()` needs a current
    // context. The closing frame lays out the panel, so a test can look up controls at once.
    void SetUp() override {
        brinmote_editor::set(Language::English);
        root = test_files::make_temp_folder("ui-layers");
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        editor.path = (root / "effect.particle").string();
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Z] = k_key_z;
        io.KeyMap[ImGuiKey_Enter] = k_key_enter;
        ui.frame();
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a folder that can't be removed won't
        // fail a test.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    static ImGuiWindow* panel() {
        return UiHarness::child(UiHarness::host(),
                                UiHarness::id_in(UiHarness::host(), {"controls"}));
    }
    // Empty when the panel has no such item, so tests also use it to check that a control is
    // absent. ImGui hashes an id from its "###" on, so these lookups hold whatever label stands
    // before it.
    std::optional<ImRect> find(std::initializer_list<IdPart> path) {
        return ui.find(panel(), UiHarness::id_in(panel(), path));
    }
    // A failed ASSERT leaves only this helper: the test is marked failed but goes on with its next
    // line.
    void click(std::initializer_list<IdPart> path) {
        const auto rect = find(path);
        ASSERT_TRUE(rect.has_value());
        ui.click(*rect);
    }
    // A row's name, for a click or a drag.
    ImRect row(int index) {
        const auto rect = find({"layers", index, "###name"});
        // EXPECT rather than ASSERT, which can't be used in a function that returns a value. After
        // a failure the caller gets an empty rect at the origin.
        EXPECT_TRUE(rect.has_value()) << "row " << index;
        return rect.value_or(ImRect());
    }
    // Ctrl+Z; the last argument holds Ctrl.
    void undo() { ui.press_key(ImGuiKey_Z, k_key_z, true); }
    void redo() {
        // Shift is set by hand around the press and cleared afterwards, or later input would count
        // as shifted too.
        ImGui::GetIO().KeyShift = true;
        ui.press_key(ImGuiKey_Z, k_key_z, true);
        ImGui::GetIO().KeyShift = false;
    }
    // Queues the characters and runs the frame that hands them to the active text field, so a
    // field must already be open. Each byte goes in as one character, which suits ASCII text only.
    void type(std::string_view text) {
        for (const char c : text) {
            ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(c));
        }
        ui.frame();
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const brinmote::EffectLayer& layer : editor.document.value().layers) {
            out.push_back(layer.name);
        }
        return out;
    }
    // The starting state counts as a step, so an untouched document has 1.
    std::size_t steps() const { return editor.history.steps.size(); }
    std::string text() const { return brinmote_editor::effect_text(editor.document.value()); }

    // Three layers "a", "b", "c" with rates 1, 2, 3, as the history's first step.
    void three_layers() {
        brinmote::LayeredEffect effect;
        effect.layers.clear();
        for (const auto& [name, rate] : {std::pair{"a", 1.0f}, {"b", 2.0f}, {"c", 3.0f}}) {
            brinmote::EffectLayer layer;
            layer.name = name;
            // Seeds follow from the names, so a test can work out the seed a layer should still
            // have after it is renamed.
            layer.seed = brinmote::layer_name_seed(name);
            layer.emitter = brinmote_editor::default_effect();
            // The rates differ so that a test can tell from the emitter alone which layer it is
            // looking at.
            layer.emitter.rate = rate;
            layer.emitter.looping = true;
            effect.layers.push_back(layer);
        }
        editor.start(brinmote_editor::EffectDocument::create(effect), editor.path);
        ui.frame();
    }

    std::filesystem::path root;
    Editor editor;
    // Declared last, so it is destroyed before the `editor` its callback draws.
    UiHarness ui{[this] { brinmote_editor::build_ui(editor); }, ImVec2(900, 2600)};
};

TEST_F(LayerSectionTest, OneLayerShowsItsRowAndThePanelAsBefore) {
    EXPECT_TRUE(ui.shows("(unnamed)"));
    EXPECT_TRUE(find({"###rate"}).has_value());
    // A lone layer's own settings show once there are more layers.
    EXPECT_FALSE(find({"###delay"}).has_value());
    EXPECT_FALSE(find({"###reroll"}).has_value());
    EXPECT_FALSE(find({"layers", 1, "###name"}).has_value());
    EXPECT_EQ(steps(), 1u);
    EXPECT_FALSE(brinmote_editor::unsaved(editor));
}

TEST_F(LayerSectionTest, AddLayerAddsADefaultLayerWithAFreshSeedAsOneStep) {
    // Adding a second layer also names the first, unnamed one "layer 1". Comparing the whole text
    // after the undo shows that the naming is part of the same step.
    const std::string before = text();
    click({"###add_layer"});
    ASSERT_EQ(names(), (std::vector<std::string>{"layer 1", "layer 2"}));
    // A reference into the live document, so it is read before the undo changes that document.
    const auto& layers = editor.document.value().layers;
    EXPECT_EQ(editor.layer, 1u);
    EXPECT_EQ(layers[1].emitter, brinmote::ParticleEffect(brinmote_editor::default_effect()));
    EXPECT_NE(layers[1].seed, 0u);
    EXPECT_EQ(layers[0].seed, 0u) << "the first layer keeps drawing what it drew";
    EXPECT_EQ(steps(), 2u);
    EXPECT_TRUE(brinmote_editor::unsaved(editor));

    undo();
    EXPECT_EQ(text(), before);
    EXPECT_EQ(editor.layer, 0u);
    redo();
    EXPECT_EQ(names().size(), 2u);
    EXPECT_EQ(editor.layer, 1u);
}

TEST_F(LayerSectionTest, DuplicateCopiesTheSelectedLayerWithAFreshSeed) {
    three_layers();
    ui.click(row(1));
    click({"###duplicate_layer"});
    // The copy goes in right after its source at index 1, which pushes "c" from 2 to 3.
    ASSERT_EQ(names(), (std::vector<std::string>{"a", "b", "b copy", "c"}));
    const auto& layers = editor.document.value().layers;
    EXPECT_EQ(layers[2].emitter, layers[1].emitter);
    EXPECT_NE(layers[2].seed, layers[1].seed);
    EXPECT_EQ(editor.layer, 2u);
    undo();
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(editor.layer, 1u);
}

TEST_F(LayerSectionTest, RemovingTheSelectedLayerSelectsItsNeighbourAndUndoBringsItBack) {
    three_layers();
    ui.click(row(1));
    ASSERT_EQ(editor.layer, 1u);
    click({"###remove_layer"});
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "c"}));
    // The index stays 1 but now means "c", which moved up. Removing "c" in turn leaves no layer at
    // 1, so the selection falls back to 0.
    EXPECT_EQ(editor.layer, 1u);
    ui.frame();
    EXPECT_EQ(brinmote_editor::selected_emitter(editor).rate, 3.0f);  // the panel shows "c"

    click({"###remove_layer"});
    EXPECT_EQ(names(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(editor.layer, 0u);
    click({"###remove_layer"});  // never the last one
    EXPECT_EQ(names(), (std::vector<std::string>{"a"}));

    // The refused removal recorded no step, so the first undo already brings "c" back.
    undo();
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(editor.layer, 1u) << "selection follows undo to the layer brought back";
    undo();
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(editor.layer, 1u);
    redo();
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "c"}));
}

TEST_F(LayerSectionTest, UpDownAndDraggingARowReorderAsOneStepEach) {
    three_layers();
    ui.click(row(2));
    click({"###layer_up"});
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(editor.layer, 1u);
    click({"###layer_down"});
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(editor.layer, 2u);
    const std::size_t before = steps();

    // Both places are read before the drag, since the rows change order under it.
    const ImRect from = row(0);
    const ImRect to = row(2);
    ui.drag(from.GetCenter(), to.GetCenter(), 8);
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(editor.layer, 2u);
    // The drag runs over several frames, with the history recorded after each, yet it adds a
    // single step.
    EXPECT_EQ(steps(), before + 1);

    undo();
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(editor.layer, 0u) << "the dragged layer, back in its place";
    undo();
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(editor.layer, 1u) << "the layer moved down, back in its place";
}

TEST_F(LayerSectionTest, DoubleClickRenamesInPlaceAndEmptyOrTakenNamesAreRefused) {
    three_layers();
    ui.double_click(row(1).GetCenter());
    ASSERT_TRUE(editor.layer_list.renaming.has_value());
    // Gives the row a frame to show its text field before characters arrive. The typed text
    // replaces the old name: the result is "smoke", not "bsmoke".
    ui.frame();
    type("smoke");
    ui.press_key(ImGuiKey_Enter, k_key_enter);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "smoke", "c"}));
    const std::uint32_t seed = editor.document.value().layers[1].seed;
    EXPECT_EQ(seed, brinmote::layer_name_seed("b")) << "a renamed layer draws what it drew";

    // A name of blanks alone counts as empty. Both attempts must leave the list as it was and say
    // why on the status line.
    for (const auto& [typed, status] :
         {std::pair{"c", "Not renamed: another layer has the name: c"},
          {"   ", "Not renamed: a layer needs a name"}}) {
        ui.double_click(row(1).GetCenter());
        ui.frame();
        type(typed);
        ui.press_key(ImGuiKey_Enter, k_key_enter);
        EXPECT_EQ(names(), (std::vector<std::string>{"a", "smoke", "c"})) << typed;
        EXPECT_EQ(editor.status, status);
    }

    // Selecting another row first shows that undo itself moves the selection back to 1. One undo
    // reaches "b" again because the refused names left no steps.
    ui.click(row(0));
    undo();
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(editor.layer, 1u);
    redo();
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "smoke", "c"}));
}

TEST_F(LayerSectionTest, TheEyeTogglesEnabledWhichIsSavedAndUndone) {
    three_layers();
    click({"layers", 2, "##enabled"});
    EXPECT_FALSE(editor.document.value().layers[2].enabled);
    EXPECT_EQ(editor.layer, 2u);
    editor.save();
    // The text sought includes the header, so the line is known to stand in the block of "c" and
    // not in another layer's.
    EXPECT_NE(read_text(editor.path).find("# layer c\nenabled false\n"), std::string::npos);
    undo();
    EXPECT_TRUE(editor.document.value().layers[2].enabled);
}

TEST_F(LayerSectionTest, SoloPlaysOnlyInThePreviewAndNeverReachesTheFileOrTheHistory) {
    three_layers();
    // Saving first gives a file to compare with, and a document with no unsaved changes before
    // solo is switched on.
    editor.save();
    const std::string saved = read_text(editor.path);
    const std::size_t before = steps();
    click({"layers", 1, "###solo"});
    EXPECT_TRUE(brinmote_editor::soloed(editor, 1));
    EXPECT_TRUE(editor.effect_changed);
    EXPECT_EQ(steps(), before);
    EXPECT_FALSE(brinmote_editor::unsaved(editor));
    editor.save();
    EXPECT_EQ(read_text(editor.path), saved);
    click({"layers", 1, "###solo"});
    EXPECT_FALSE(brinmote_editor::soloed(editor, 1));
}

TEST_F(LayerSectionTest, RerollGivesTheSelectedLayerANewSeedAsOneStep) {
    three_layers();
    ui.click(row(2));
    const std::uint32_t seed = editor.document.value().layers[2].seed;
    click({"###reroll"});
    EXPECT_NE(editor.document.value().layers[2].seed, seed);
    // Moves the selection away, so that the check for 2 at the end proves undo brought it back.
    // The click adds no step of its own, or the undo would not reach the seed.
    ui.click(row(0));
    undo();
    EXPECT_EQ(editor.document.value().layers[2].seed, seed);
    EXPECT_EQ(editor.layer, 2u);
}

TEST_F(LayerSectionTest, TheSelectedLayersOffsetDelayAndParametersAreItsOwn) {
    three_layers();
    ui.click(row(1));
    const auto rate = find({"###rate"});
    ASSERT_TRUE(rate.has_value());
    ui.drag(rate->GetCenter(), ImVec2(rate->Max.x - 5.0f, rate->GetCenter().y), 4);
    const auto delay = find({"###delay"});
    ASSERT_TRUE(delay.has_value());
    ui.drag(delay->GetCenter(), ImVec2(delay->Max.x - 5.0f, delay->GetCenter().y), 4);
    const auto& layers = editor.document.value().layers;
    EXPECT_NE(layers[1].emitter.rate, 2.0f);
    EXPECT_GT(layers[1].delay, 0.0f);
    EXPECT_EQ(layers[0].emitter.rate, 1.0f);
    EXPECT_EQ(layers[2].emitter.rate, 3.0f);
    EXPECT_EQ(layers[0].delay, 0.0f);

    ui.click(row(0));
    // Takes back the delay alone, as the later of the two drags.
    undo();
    EXPECT_EQ(editor.layer, 1u) << "undo shows the layer whose setting it took back";
    EXPECT_EQ(editor.document.value().layers[1].delay, 0.0f);
}

TEST_F(LayerSectionTest, CopyAndPasteMoveAWholeLayerAsItsFileBlock) {
    three_layers();
    ui.click(row(0));
    const ImVec2 over = row(0).GetCenter();
    // Puts the pointer over the list without pressing, so that the shortcut goes to the layers.
    ui.frame(over, false);
    ui.press_key(ImGuiKey_C, k_key_c, true);
    ASSERT_NE(ImGui::GetClipboardText(), nullptr);
    // Copied into a string, since ImGui owns the buffer and may reuse it.
    const std::string copied = ImGui::GetClipboardText();
    EXPECT_TRUE(copied.starts_with("# layer a\n")) << copied;

    ui.click(row(1));
    // The pointer is over row 0 while row 1 is selected: the paste lands after the selected row,
    // and "a", being taken, becomes "a 2".
    ui.frame(over, false);
    ui.press_key(ImGuiKey_V, k_key_v, true);
    ASSERT_EQ(names(), (std::vector<std::string>{"a", "b", "a 2", "c"}));
    const auto& layers = editor.document.value().layers;
    // As the file reads it (colours with 8 bits per channel).
    EXPECT_EQ(brinmote::to_text(layers[2].emitter), brinmote::to_text(layers[0].emitter));
    // A paste keeps the seed, whereas Duplicate gives a fresh one.
    EXPECT_EQ(layers[2].seed, layers[0].seed);
    EXPECT_EQ(editor.layer, 2u);
    undo();
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));

    // Effect text without a layer header is refused, and the list stays as it was.
    ImGui::SetClipboardText("rate 5\n");
    ui.frame(over, false);
    ui.press_key(ImGuiKey_V, k_key_v, true);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(editor.status, "Nothing pasted: the clipboard holds no \"# layer\" block");
}

TEST_F(LayerSectionTest, ImportAddsTheFilesLayersAfterTheSelectionWithTheirSeeds) {
    three_layers();
    // The first layer has no seed line and a name already in use; the second has its own seed and
    // a free name.
    const std::string other = brinmote::to_text(
        brinmote::LayeredEffect::parse("# layer a\n# emit\nrate 9\n\n# layer smoke\nseed 7\n"));
    write_text(root / "other.particle", other);
    ui.click(row(0));
    click({"###import_layers"});
    EXPECT_EQ(editor.layer_list.import_path, editor.path) << "starts where Load reads";
    editor.layer_list.import_path = (root / "other.particle").string();
    click({"###import"});
    EXPECT_FALSE(editor.layer_list.import_open);
    ASSERT_EQ(names(), (std::vector<std::string>{"a", "a 2", "smoke", "b", "c"}));
    const auto& layers = editor.document.value().layers;
    EXPECT_EQ(layers[1].emitter.rate, 9.0f);
    // The seed comes from the name in the file, "a", not from "a 2", which the layer is called
    // after the import.
    EXPECT_EQ(layers[1].seed, brinmote::layer_name_seed("a"));
    EXPECT_EQ(layers[2].seed, 7u);
    // One undo takes out both imported layers.
    undo();
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));

    click({"###import_layers"});
    // No such file was written, so the import must fail with a message and add nothing.
    editor.layer_list.import_path = (root / "missing.particle").string();
    click({"###import"});
    EXPECT_TRUE(editor.status.starts_with("Load failed")) << editor.status;
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
