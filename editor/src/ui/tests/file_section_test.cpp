/*
 * Runs the panel's file section in window-less ImGui frames against real files, and checks what it
 * draws as well as what it does to the `Editor`. A button can be clicked only after a frame has
 * drawn it. Its effect on the editor or the file is there right after the click, while new texts
 * are looked for after one more frame. The derived fixtures set up a conflict or a recovery offer
 * by hand on top of a saved file, so the notices are tested apart from the code that detects such
 * cases. Language and environment belong to the whole process, not to a test.
 */
#include "editor/src/ui/file_section.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "document_state/recovery.h"
#include "editor/src/app/editor.h"
#include "editor/src/app/recovery_session.h"
#include "editor/src/locale/locale.h"
#include "tests/test_files.h"
#include "tests/ui_harness.h"

namespace {

using brinmote_editor::Editor;
using brinmote_editor::Language;
using test_files::read_text;

// Each test gets a folder of its own, which also takes the backups (XDG_DATA_HOME).
class FileSectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        brinmote_editor::set(Language::English);
        root = test_files::make_temp_folder("ui-file");
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        // The editor is a member and already built when `SetUp` runs, so its path can only be
        // pointed into the new folder here.
        editor.path = (root / "effect.particle").string();
    }
    void TearDown() override {
        // Several tests end in German; without this the language would carry over to whatever test
        // runs next in the process.
        brinmote_editor::set(Language::English);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    static ImGuiID id(const char* key) { return UiHarness::id_in(UiHarness::host(), {key}); }
    // Looks in the last drawn frame; the result is empty when that frame did not draw the item.
    std::optional<ImRect> find(const char* key) { return ui.find(UiHarness::host(), id(key)); }
    void click(const char* key) {
        const auto rect = find(key);
        // A failed assertion leaves only this helper; the test itself runs on, with the key in its
        // message.
        ASSERT_TRUE(rect.has_value()) << key;
        ui.click(*rect);
    }

    std::filesystem::path root;
    Editor editor;
    // The body reads `editor` anew in each frame, so a test may change its fields directly between
    // frames.
    UiHarness ui{[this] { brinmote_editor::file_section(editor); }};
};

TEST_F(FileSectionTest, SaveWritesTheEffectAndReportsItOnTheStatusLine) {
    ui.frame();
    EXPECT_FALSE(ui.shows("Saved"));
    click("###save");
    // A new editor holds the default effect, so the file must match its text exactly.
    EXPECT_EQ(read_text(editor.path), brinmote::to_text(brinmote_editor::default_effect()));
    EXPECT_EQ(editor.status, "Saved: " + editor.path);
    ui.frame();
    EXPECT_TRUE(ui.shows("Saved: " + editor.path));
}

TEST_F(FileSectionTest, LoadReplacesTheDocumentFromThePath) {
    brinmote::ParticleEffect on_disk = brinmote_editor::default_effect();
    // Rate and texture are set apart from the default effect, so that a load which did nothing
    // cannot pass.
    on_disk.rate = 123.0f;
    on_disk.texture = "grid";
    const std::string text = brinmote::to_text(on_disk);
    test_files::write_text(editor.path, text);
    ui.frame();
    click("###load");
    // Colours travel as 8-bit channels, so compare with what the text reads as.
    EXPECT_EQ(editor.document.value(), brinmote::ParticleEffect::parse(text));
    EXPECT_EQ(selected_emitter(editor).rate, 123.0f);
    EXPECT_TRUE(editor.effect_changed);
    EXPECT_EQ(editor.status, "Loaded: " + editor.path);
}

TEST_F(FileSectionTest, FailuresAppearOnTheStatusLineAndKeepTheDocument) {
    // The folder "missing" does not exist, so this one path makes both reading and writing fail.
    editor.path = (root / "missing" / "effect.particle").string();
    ui.frame();
    click("###load");
    EXPECT_TRUE(editor.status.starts_with("Load failed: ")) << editor.status;
    EXPECT_EQ(brinmote_editor::effect_text(editor.document.value()),
              brinmote_editor::effect_text(brinmote_editor::default_effect()));
    click("###save");
    EXPECT_TRUE(editor.status.starts_with("Save failed: ")) << editor.status;
    ui.frame();
    EXPECT_TRUE(ui.shows(editor.status));
}

// The status line reads in the language of the moment, not in the one it was written in.
TEST_F(FileSectionTest, TheStatusLineIsSaidAgainAfterALanguageSwitch) {
    ui.frame();
    click("###save");
    ASSERT_EQ(editor.status, "Saved: " + editor.path);
    brinmote_editor::set(Language::German);
    ui.frame();
    // The string in the editor is itself rewritten by the frame, not just drawn in translation.
    EXPECT_EQ(editor.status, "Gespeichert: " + editor.path);
    EXPECT_TRUE(ui.shows("Gespeichert: " + editor.path));
    // A failure is said again in the same way. Only the start of the text is compared, as the rest
    // depends on the error.
    editor.path = (root / "missing" / "effect.particle").string();
    click("###load");
    EXPECT_TRUE(editor.status.starts_with("Laden fehlgeschlagen: ")) << editor.status;
    brinmote_editor::set(Language::English);
    ui.frame();
    EXPECT_TRUE(editor.status.starts_with("Load failed: ")) << editor.status;
    // A status written over since is not said again: it is no longer what was said.
    editor.status = "something else";
    brinmote_editor::set(Language::German);
    ui.frame();
    EXPECT_EQ(editor.status, "something else");
}

TEST_F(FileSectionTest, AnEmptyStatusTakesNoLine) {
    ui.frame();
    // The language combo lies below the status line and serves as a ruler: when the status takes
    // up a line, the combo's top edge moves down.
    const auto without = find("##language");
    editor.status = "Saved: x";
    ui.frame();
    const auto with = find("##language");
    ASSERT_TRUE(without.has_value() && with.has_value());
    EXPECT_GT(with->Min.y, without->Min.y);
    // Directly below the Save and Load row when there is no status.
    const auto save = find("###save");
    ASSERT_TRUE(save.has_value());
    // The gap must be smaller than one button. With a button 20 high ending at y = 100, the combo
    // has to start above 120, which leaves no room for an empty line.
    EXPECT_LT(without->Min.y - save->Max.y, save->GetHeight());
}

TEST_F(FileSectionTest, CloseHidesThePanelButTheFrameIsDrawnToTheEnd) {
    ui.frame();
    ASSERT_TRUE(editor.show_controls);
    // The close button has no separate ### id, so its label, spelled as UTF-8 bytes, is the key.
    click("\xC3\x97");
    EXPECT_FALSE(editor.show_controls);
    // No further frame is run before these checks: they read what the click's own frames drew, so
    // the section must not stop halfway when the button is hit.
    EXPECT_TRUE(ui.shows("Language"));
    EXPECT_TRUE(ui.shows("English"));
}

TEST_F(FileSectionTest, TheLanguageComboSwitchesEveryTextFromTheNextFrame) {
    ui.frame();
    EXPECT_TRUE(ui.shows("File"));
    EXPECT_TRUE(ui.shows("English"));
    // A closed combo names only the current language; the other name appears once the list is
    // open.
    EXPECT_FALSE(ui.shows("Deutsch"));

    // The combo's id does not depend on the translated texts, so the same key finds it in both
    // languages.
    ASSERT_TRUE(ui.choose(UiHarness::host(), id("##language"), "Deutsch"));
    EXPECT_EQ(brinmote_editor::current(), Language::German);
    ui.frame();
    for (const char* text : {"Datei", "Pfad", "Speichern", "Laden", "Sprache", "Deutsch"}) {
        EXPECT_TRUE(ui.shows(text)) << text;
    }
    // Also shows that the list has closed again, since the open list would still name English.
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
    // A short path leaves free space in the field to the right of the text, which the click below
    // needs; the long path from `SetUp` might fill the field.
    editor.path = "effect.particle";
    ui.frame();
    const auto field = find("##path");
    ASSERT_TRUE(field.has_value());
    // A click right of the text puts the cursor at its end.
    ui.click(ImVec2(field->Max.x - 4.0f, field->GetCenter().y));
    ImGui::GetIO().AddInputCharactersUTF8("2");
    ui.frame();
    // The path changes with the typing itself; no Enter is needed.
    EXPECT_EQ(editor.path, "effect.particle2");
}

TEST_F(FileSectionTest, UnsavedChangesShowWhileTheTextDiffersFromTheFile) {
    ui.frame();
    // Nothing has been saved to this path yet, but an untouched document counts as clean all the
    // same.
    EXPECT_FALSE(ui.shows("Unsaved changes"));
    editor.document.value_mut();  // write access alone is no change
    ui.frame();
    EXPECT_FALSE(ui.shows("Unsaved changes"));

    // A real change of value makes the effect's text differ, which write access above did not.
    selected_emitter_mut(editor).rate = 5.0f;
    ui.frame();
    EXPECT_TRUE(ui.shows("\xE2\x80\xA2 Unsaved changes"));
    brinmote_editor::set(Language::German);
    ui.frame();
    EXPECT_TRUE(ui.shows("Ungespeicherte Änderungen"));

    click("###save");
    ui.frame();
    EXPECT_FALSE(ui.shows("Ungespeicherte Änderungen"));
}

TEST_F(FileSectionTest, TheUnsavedMarkMovesNothingAndShrinksToTheBulletWhenNarrow) {
    ui.frame();
    const auto clean = find("##language");
    selected_emitter_mut(editor).rate = 5.0f;
    ui.frame();
    const auto edited = find("##language");
    ASSERT_TRUE(clean.has_value() && edited.has_value());
    // The mark must not push the rows below it down, or the panel would jump at the first edit.
    EXPECT_EQ(edited->Min.y, clean->Min.y);

    // In a narrow panel only the bullet shows beside the buttons.
    ui.set_body([this] {
        // The section's items now belong to this child window, so `find` and `click`, which look
        // in the host window, no longer reach them; only drawn texts are checked from here on.
        ImGui::BeginChild("narrow", ImVec2(150.0f, 300.0f));
        brinmote_editor::file_section(editor);
        ImGui::EndChild();
    });
    ui.frame();
    EXPECT_TRUE(ui.shows("\xE2\x80\xA2"));
    EXPECT_FALSE(ui.shows("Unsaved changes"));
}

// Saved, edited, and changed by another program: what `Editor::follow_disk` leaves behind.
class ChangedOnDiskTest : public FileSectionTest {
  protected:
    // The order matters. The base sets the path, the save puts the default effect on disk, and
    // only then do the two sides part: rate 9 in the editor, 7 in the file. A save after the
    // foreign write would wipe out the conflict.
    void SetUp() override {
        FileSectionTest::SetUp();
        editor.save();
        selected_emitter_mut(editor).rate = 9.0f;
        brinmote::ParticleEffect theirs = brinmote_editor::default_effect();
        theirs.rate = 7.0f;
        theirs_text = brinmote::to_text(theirs);
        test_files::write_text(editor.path, theirs_text);
        // No code that watches the file runs in these tests, so the flag is raised by hand.
        editor.changed_on_disk = true;
    }

    // Kept so that a test can prove the file was not written.
    std::string theirs_text;
};

TEST_F(ChangedOnDiskTest, TheNoticeStaysUntilTheUserAnswersIt) {
    // More than one frame, because drawing the notice must not count as answering it.
    for (int i = 0; i < 3; ++i) {
        ui.frame();
        EXPECT_TRUE(ui.shows("Changed on disk"));
        EXPECT_TRUE(ui.shows("Reload"));
        EXPECT_TRUE(ui.shows("Keep mine"));
    }
    brinmote_editor::set(Language::German);
    ui.frame();
    for (const char* text : {"Auf dem Datenträger geändert", "Neu laden", "Meine behalten"}) {
        EXPECT_TRUE(ui.shows(text)) << text;
    }
}

TEST_F(ChangedOnDiskTest, ReloadTakesTheFilesVersionAndUndoBringsTheEditsBack) {
    ui.frame();
    click("###reload");
    EXPECT_EQ(selected_emitter(editor).rate, 7.0f);
    EXPECT_FALSE(editor.changed_on_disk);
    EXPECT_TRUE(editor.effect_changed);
    // The status names the way back, as the reload has just replaced unsaved edits.
    EXPECT_EQ(editor.status,
              "Reloaded: " + editor.path + " (Ctrl+Z brings back the unsaved edits)");
    ui.frame();
    EXPECT_FALSE(ui.shows("Changed on disk"));
    // The document now reads the same as the file, both with rate 7, so nothing is unsaved.
    EXPECT_FALSE(ui.shows("Unsaved changes"));

    editor.undo();
    // The reload is one undo step. Undoing it gives 9 against the file's 7: unsaved again, but the
    // conflict stays answered and its notice does not return.
    EXPECT_EQ(selected_emitter(editor).rate, 9.0f);
    ui.frame();
    EXPECT_TRUE(ui.shows("Unsaved changes"));
    EXPECT_FALSE(ui.shows("Changed on disk"));
}

TEST_F(ChangedOnDiskTest, KeepMineDismissesTheNoticeAndTheNextSaveWritesMine) {
    ui.frame();
    click("###keep_mine");
    // This answer only lowers the flag; document and file still differ, 9 against 7, and the
    // unsaved mark goes on showing.
    EXPECT_FALSE(editor.changed_on_disk);
    EXPECT_EQ(selected_emitter(editor).rate, 9.0f);
    EXPECT_EQ(read_text(editor.path), theirs_text);  // nothing written yet
    ui.frame();
    EXPECT_FALSE(ui.shows("Changed on disk"));
    EXPECT_TRUE(ui.shows("Unsaved changes"));

    click("###save");
    EXPECT_EQ(brinmote::ParticleEffect::parse(read_text(editor.path)).rate, 9.0f);
}

TEST_F(ChangedOnDiskTest, ASaveAnswersTheNoticeToo) {
    ui.frame();
    click("###save");
    // Writing the file settles the conflict in favour of the editor's version, with no separate
    // answer needed.
    EXPECT_FALSE(editor.changed_on_disk);
    ui.frame();
    EXPECT_FALSE(ui.shows("Changed on disk"));
}

// Unsaved changes found for the file after another program changed it: what
// `restore_pending` leaves behind when the copy does not match the file.
class RecoveryOfferTest : public FileSectionTest {
  protected:
    void SetUp() override {
        FileSectionTest::SetUp();
        editor.save();
        brinmote::ParticleEffect mine = brinmote_editor::default_effect();
        mine.rate = 42.0f;
        copy = document_state::recovery_path(editor.path, "00000000deadbeef");
        ASSERT_TRUE(document_state::write_recovery(copy, document_state::RecoverySource{},
                                                   brinmote::to_text(mine)));
        // The id given here differs from the one in the copy's name, and the copy has to be found
        // nonetheless.
        auto found = document_state::find_recoveries(editor.path, "0123456789abcdef");
        // Guards `front()` below, which is undefined on an empty vector. A fatal failure in
        // `SetUp` also makes gtest skip the test body.
        ASSERT_EQ(found.size(), 1u);
        editor.recovery_offer = std::move(found.front());
    }

    std::filesystem::path copy;
};

TEST_F(RecoveryOfferTest, TheOfferStaysUntilTheUserAnswersIt) {
    // Formatted by the editor's own function, so the expected text holds in any time zone.
    const std::string time = brinmote_editor::local_time_text(editor.recovery_offer->written_at);
    for (int i = 0; i < 3; ++i) {
        ui.frame();
        EXPECT_TRUE(ui.shows("Unsaved changes from " + time +
                             " were found for a file that has changed since:"));
        EXPECT_TRUE(ui.shows("Restore mine"));
        EXPECT_TRUE(ui.shows("Keep the file"));
    }
    brinmote_editor::set(Language::German);
    ui.frame();
    for (const char* text : {"Meine wiederherstellen", "Datei behalten"}) {
        EXPECT_TRUE(ui.shows(text)) << text;
    }
    // The offer alone leaves the copy on disk; until the user answers, it may be the only place
    // that holds the changes.
    EXPECT_TRUE(std::filesystem::exists(copy));
}

TEST_F(RecoveryOfferTest, RestoreMineTakesTheChangesAsAnUndoStep) {
    ui.frame();
    click("###restore_mine");
    EXPECT_EQ(selected_emitter(editor).rate, 42.0f);
    EXPECT_TRUE(editor.effect_changed);
    // The editor remembers which copy the restored changes came from.
    EXPECT_EQ(editor.restored_copy, copy);
    EXPECT_TRUE(editor.status.starts_with("Restored unsaved changes from ")) << editor.status;
    ui.frame();
    EXPECT_FALSE(ui.shows("Restore mine"));
    // The state before the restore is one undo away: rate 42 gives way to the default effect.
    editor.undo();
    EXPECT_EQ(brinmote_editor::effect_text(editor.document.value()),
              brinmote_editor::effect_text(brinmote_editor::default_effect()));
}

TEST_F(RecoveryOfferTest, KeepTheFileSetsTheChangesAside) {
    ui.frame();
    click("###keep_the_file");
    EXPECT_EQ(brinmote_editor::effect_text(editor.document.value()),
              brinmote_editor::effect_text(brinmote_editor::default_effect()));
    // The copy leaves its place but is not lost: the status says where it went. Only the folder is
    // compared, not the new file name.
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_TRUE(editor.status.starts_with("Unsaved changes moved to the backups: " +
                                          copy.parent_path().string()))
        << editor.status;
    ui.frame();
    EXPECT_FALSE(ui.shows("Keep the file"));
}

// Save over a file that does not look like an effect asks first; the answer is in the panel.
TEST_F(FileSectionTest, SavingOverAFileThatIsNotAnEffectAsksFirst) {
    const std::string script = "#!/bin/sh\n# life\nset -e\n";
    test_files::write_text(editor.path, script);
    ui.frame();
    click("###save");
    // The first click on Save only raises the question; the script must still be there byte for
    // byte.
    EXPECT_EQ(read_text(editor.path), script);
    // The question stays open across frames and follows a language switch like the other texts.
    for (const brinmote_editor::Language language : {Language::English, Language::German}) {
        brinmote_editor::set(language);
        ui.frame();
        const bool english = language == Language::English;
        EXPECT_TRUE(ui.shows(english ? "This file does not look like an effect. Overwrite it?"
                                     : "Diese Datei sieht nicht wie ein Effekt aus. "
                                       "Überschreiben?"));
        EXPECT_TRUE(ui.shows(english ? "Overwrite" : "Überschreiben"));
        EXPECT_TRUE(ui.shows(english ? "Cancel" : "Abbrechen"));
    }
    brinmote_editor::set(Language::English);
    ui.frame();
    click("###cancel");
    ui.frame();
    EXPECT_FALSE(ui.shows("Overwrite"));
    // Cancel drops the question and leaves the file as it was.
    EXPECT_EQ(read_text(editor.path), script);

    // The cancelled answer is not remembered, so Save asks again; the frame after it draws the
    // button that the next click needs.
    click("###save");
    ui.frame();
    click("###overwrite");
    EXPECT_EQ(read_text(editor.path), brinmote::to_text(brinmote_editor::default_effect()));
    EXPECT_EQ(editor.status, "Saved: " + editor.path);
    ui.frame();
    EXPECT_FALSE(ui.shows("Overwrite"));
}

// Drawing the section must not count as an edit, or an idle panel would leave undo steps and
// change flags behind.
TEST_F(FileSectionTest, TheSectionLeavesTheEffectAlone) {
    for (int i = 0; i < 3; ++i) {
        ui.frame();
    }
    EXPECT_FALSE(editor.document.edited());
    EXPECT_FALSE(editor.effect_changed);
}

}  // namespace
