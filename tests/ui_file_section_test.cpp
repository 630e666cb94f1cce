/*
 * Drives the editor's file section through the UI harness and checks the files on disk, the
 * Editor's state and the text drawn. The fixture gives each test its own folder, an Editor whose
 * path points into it, and a harness that draws the section for that Editor. Tests draw a frame,
 * look up a widget by its ID and click its rectangle; text that follows from a changed status or
 * language is checked after a further frame.
 */
#include "editor/src/ui/file_section.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "editor/src/app/editor.h"
#include "editor/src/locale/locale.h"
#include "ui_harness.h"

namespace {

using brinmote_editor::Editor;
using brinmote_editor::Language;

// A file that cannot be opened reads as an empty string, not as an error.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Each test gets a folder of its own, which also takes the backups (XDG_DATA_HOME).
class FileSectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        brinmote_editor::set(Language::English);
        std::string pattern = (std::filesystem::temp_directory_path() / "ui-file-XXXXXX").string();
        // mkdtemp fills in the X's in place, so root can be taken from pattern only after it
        // succeeds. On failure the assertion leaves SetUp and GoogleTest skips the test body.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        editor.path = (root / "effect.particle").string();
    }
    void TearDown() override {
        // The language is not part of the Editor and outlives the fixture, so a test that ends in
        // German must not hand it on.
        brinmote_editor::set(Language::English);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Dear ImGui derives the ID only from "###" onwards, so "###save" finds the button whatever
    // its visible label says.
    static ImGuiID id(const char* key) { return UiHarness::id_in(UiHarness::host(), {key}); }
    std::optional<ImRect> find(const char* key) { return ui.find(UiHarness::host(), id(key)); }
    // A failed assertion returns from this helper only: the failure is recorded, but the calling
    // test carries on.
    void click(const char* key) {
        const auto rect = find(key);
        ASSERT_TRUE(rect.has_value()) << key;
        ui.click(*rect);
    }

    std::filesystem::path root;
    Editor editor;
    // Declared after editor, which the lambda reaches through this, so the harness is destroyed
    // first.
    UiHarness ui{[this] { brinmote_editor::file_section(editor); }};
};

TEST_F(FileSectionTest, SaveWritesTheEffectAndReportsItOnTheStatusLine) {
    ui.frame();
    EXPECT_FALSE(ui.shows("Saved"));
    click("###save");
    EXPECT_EQ(read_text(editor.path), brinmote::to_text(brinmote_editor::default_effect()));
    EXPECT_EQ(editor.status, "Saved: " + editor.path);
    ui.frame();
    EXPECT_TRUE(ui.shows("Saved: " + editor.path));
}

TEST_F(FileSectionTest, LoadReplacesTheDocumentFromThePath) {
    brinmote::ParticleEffect on_disk = brinmote_editor::default_effect();
    on_disk.rate = 123.0f;
    on_disk.texture = "grid";
    const std::string text = brinmote::to_text(on_disk);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // click loads it.
    std::ofstream(editor.path, std::ios::binary) << text;
    ui.frame();
    click("###load");
    // Colours travel as 8-bit channels, so compare with what the text reads as.
    EXPECT_EQ(editor.document.value(), brinmote::ParticleEffect::parse(text));
    EXPECT_EQ(editor.document.value().rate, 123.0f);
    EXPECT_TRUE(editor.effect_changed);
    EXPECT_EQ(editor.status, "Loaded: " + editor.path);
}

TEST_F(FileSectionTest, FailuresAppearOnTheStatusLineAndKeepTheDocument) {
    // The folder "missing" is not created, so reading and writing both fail.
    editor.path = (root / "missing" / "effect.particle").string();
    ui.frame();
    click("###load");
    EXPECT_TRUE(editor.status.starts_with("Load failed: ")) << editor.status;
    EXPECT_EQ(editor.document.value(), brinmote_editor::default_effect());
    click("###save");
    EXPECT_TRUE(editor.status.starts_with("Save failed: ")) << editor.status;
    ui.frame();
    EXPECT_TRUE(ui.shows(editor.status));
}

TEST_F(FileSectionTest, AnEmptyStatusTakesNoLine) {
    ui.frame();
    const auto without = find("##language");
    editor.status = "Saved: x";
    ui.frame();
    const auto with = find("##language");
    ASSERT_TRUE(without.has_value() && with.has_value());
    // The language combo serves as a marker: a status line above it pushes it down.
    EXPECT_GT(with->Min.y, without->Min.y);
    // Directly below the Save and Load row when there is no status.
    const auto save = find("###save");
    ASSERT_TRUE(save.has_value());
    // Leaves room for ordinary spacing, but not for another row as tall as the button.
    EXPECT_LT(without->Min.y - save->Max.y, save->GetHeight());
}

TEST_F(FileSectionTest, CloseHidesThePanelButTheFrameIsDrawnToTheEnd) {
    ui.frame();
    ASSERT_TRUE(editor.show_controls);
    // The UTF-8 bytes of the multiplication sign, which labels the close button.
    click("\xC3\x97");
    EXPECT_FALSE(editor.show_controls);
    EXPECT_TRUE(ui.shows("Language"));
    EXPECT_TRUE(ui.shows("English"));
}

TEST_F(FileSectionTest, TheLanguageComboSwitchesEveryTextFromTheNextFrame) {
    ui.frame();
    EXPECT_TRUE(ui.shows("File"));
    EXPECT_TRUE(ui.shows("English"));
    EXPECT_FALSE(ui.shows("Deutsch"));

    // "##language" holds no translated text, so the same lookup works after the switch.
    ASSERT_TRUE(ui.choose(UiHarness::host(), id("##language"), "Deutsch"));
    EXPECT_EQ(brinmote_editor::current(), Language::German);
    ui.frame();
    for (const char* text : {"Datei", "Pfad", "Speichern", "Laden", "Sprache", "Deutsch"}) {
        EXPECT_TRUE(ui.shows(text)) << text;
    }
    EXPECT_FALSE(ui.shows("English"));

    // Picking the current language again keeps it.
    ASSERT_TRUE(ui.choose(UiHarness::host(), id("##language"), "Deutsch"));
    EXPECT_EQ(brinmote_editor::current(), Language::German);
    ui.frame();
    EXPECT_TRUE(ui.shows("Datei"));

    ASSERT_TRUE(ui.choose(UiHarness::host(), id("##language"), "English"));
    EXPECT_EQ(brinmote_editor::current(), Language::English);
}

TEST_F(FileSectionTest, ThePathFieldEditsThePath) {
    editor.path = "effect.particle";
    ui.frame();
    const auto field = find("##path");
    ASSERT_TRUE(field.has_value());
    // A click right of the text puts the cursor at its end.
    ui.click(ImVec2(field->Max.x - 4.0f, field->GetCenter().y));
    // The character is queued until the next frame hands it to the field that the click made
    // active.
    ImGui::GetIO().AddInputCharactersUTF8("2");
    ui.frame();
    EXPECT_EQ(editor.path, "effect.particle2");
}

TEST_F(FileSectionTest, TheSectionLeavesTheEffectAlone) {
    // Several frames, so that a widget writing its value back while merely being drawn would show
    // up as an edit.
    for (int i = 0; i < 3; ++i) {
        ui.frame();
    }
    EXPECT_FALSE(editor.document.edited());
    EXPECT_FALSE(editor.effect_changed);
}

}  // namespace
