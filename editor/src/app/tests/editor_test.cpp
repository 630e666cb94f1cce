/*
 * Drives an Editor through save, load, reload, undo and redo and checks what the user would
 * notice: the status line, the window title, the document and the files on disk. A document's
 * value is changed directly through a write accessor; commit, undo or load then turns that change
 * into an undo step. The typed path and the file bound to the document are separate state, and
 * many checks here pin down which of the two an operation uses. Files go to a temporary working
 * folder and backups to a separate data folder. Where a test needs the effect_changed or
 * changed_on_disk flags in a given state, it sets them by hand.
 */
#include "editor/src/app/editor.h"
#include "editor/src/app/layer_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "editor/src/locale/locale.h"
#include "src/effect/particle_effect.h"
#include "tests/app_test_support.h"

namespace brinmote_editor {
namespace {

using app_test::read_text;
using app_test::TempWorkdir;
using app_test::write_text;

// The language is shared by the whole process, so it is set back to English on both sides of a
// test. TearDown also runs when an ASSERT leaves a test early, so a test that stops while in
// German does not change the texts the next one expects.
class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override { set(Language::English); }
    void TearDown() override { set(Language::English); }

    // GoogleTest builds a new fixture object for each test, so files and backups of one test are
    // not seen by another. Relative paths such as "effect.particle" are expected to end up in
    // workdir.work().
    TempWorkdir workdir;
};

TEST_F(EditorTest, FreshEditorShowsTheOrangeConeWithItsStartSettings) {
    const Editor editor;
    // The path field already has a name, while document.path() below is still empty: a name in the
    // field binds no file until a save or load succeeds.
    EXPECT_EQ(editor.path, "effect.particle");
    EXPECT_EQ(editor.status, "");
    EXPECT_EQ(editor.path_speed, 1.0f);
    EXPECT_EQ(editor.follow_delay, 0.15f);
    // The parentheses around the array are needed: the preprocessor does not group by braces, so
    // the commas inside would split the value into several macro arguments.
    EXPECT_EQ(editor.wind, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(editor.background, (std::array<float, 3>{0.04f, 0.05f, 0.08f}));
    EXPECT_EQ(editor.yaw, 0.0f);
    EXPECT_EQ(editor.pitch, 0.35f);
    EXPECT_TRUE(editor.show_controls);
    EXPECT_TRUE(editor.show_axes);
    EXPECT_FALSE(editor.effect_changed);
    EXPECT_EQ(editor.motion, PreviewMotion::Static);
    EXPECT_FALSE(editor.document.path().has_value());
    EXPECT_FALSE(editor.document.edited());
    EXPECT_EQ(editor.document.value(), default_effect());
}

TEST_F(EditorTest, DefaultEffectSetsItsFieldsAndKeepsTheReaderFallbacksForTheRest) {
    const brinmote::ParticleEffect effect = default_effect();
    EXPECT_EQ(effect.texture, "circle");
    EXPECT_EQ(effect.blend, brinmote::BlendMode::Additive);
    EXPECT_TRUE(effect.looping);
    EXPECT_EQ(effect.rate, 80.0f);
    // get_if gives null when the variant holds another shape. The ASSERT then ends the test before
    // the null pointer is read.
    const auto* cone = std::get_if<brinmote::EmitterShape::Cone>(&effect.shape.value);
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->radius, 0.1f);
    EXPECT_EQ(cone->angle, 28.0f);
    EXPECT_EQ(effect.lifetime_min, 0.6f);
    EXPECT_EQ(effect.lifetime_max, 1.0f);
    EXPECT_EQ(effect.speed_min, 2.0f);
    EXPECT_EQ(effect.speed_max, 3.5f);
    EXPECT_EQ(effect.spin_min, -2.0f);
    EXPECT_EQ(effect.spin_max, 2.0f);
    EXPECT_EQ(effect.gravity, (simple_vectors::Vector{0.0f, -2.0f, 0.0f}));
    EXPECT_EQ(effect.drag, 0.1f);
    EXPECT_EQ(effect.size, brinmote::Curve::linear(0.3f, 0.0f));
    EXPECT_EQ(effect.color,
              brinmote::Gradient::linear({1.0f, 0.85f, 0.4f, 1.0f}, {1.0f, 0.3f, 0.1f, 0.0f}));

    // Everything else is what an empty file reads as.
    const brinmote::ParticleEffect empty = brinmote::ParticleEffect::parse("");
    // Comparing with a parsed empty text instead of fixed numbers keeps this test valid when a
    // reader fallback changes, as long as default_effect() follows it.
    EXPECT_EQ(effect.sheet_columns, empty.sheet_columns);
    EXPECT_EQ(effect.sheet_rows, empty.sheet_rows);
    EXPECT_EQ(effect.max_particles, empty.max_particles);
    EXPECT_EQ(effect.duration, empty.duration);
    EXPECT_EQ(effect.rate_distance, empty.rate_distance);
    EXPECT_EQ(effect.burst, empty.burst);

    // Its text is stable: reading it back and writing it again gives the same text (colours are
    // stored with 8 bits per channel, so the value itself may move by a rounding step).
    const std::string text = brinmote::to_text(effect);
    EXPECT_EQ(brinmote::to_text(brinmote::ParticleEffect::parse(text)), text);
}

TEST_F(EditorTest, SavingAFreshEditorWritesEffectParticleInTheWorkingFolder) {
    Editor editor;
    editor.save();
    EXPECT_EQ(editor.status, "Saved: effect.particle");
    const std::filesystem::path file = workdir.work() / "effect.particle";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(read_text(file), brinmote::to_text(default_effect()));
    EXPECT_EQ(editor.document.path(), std::filesystem::path("effect.particle"));
    // A successful save must leave no file beside the target whose name begins with
    // effect.particle.new.
    for (const auto& entry : std::filesystem::directory_iterator(workdir.work())) {
        EXPECT_FALSE(entry.path().filename().native().starts_with("effect.particle.new"))
            << entry.path();
    }
}

TEST_F(EditorTest, SavingOverAnExistingFileKeepsItsOldContentsAsABackup) {
    // This text passes as an effect, so the save below goes ahead without asking to overwrite. It
    // also differs from the default effect, which lets the backup be told apart from the newly
    // saved file.
    write_text(workdir.work() / "effect.particle", "# emit\nrate 3\n");
    Editor editor;
    editor.save();
    EXPECT_EQ(editor.status, "Saved: effect.particle");

    // The search is recursive so that the test depends on the backup's name and not on the folders
    // above it. The flag is needed because a loop that meets no matching file would otherwise pass
    // without checking anything.
    bool found = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(workdir.data_home())) {
        if (entry.is_regular_file() && entry.path().filename() == "effect.particle.1") {
            EXPECT_EQ(read_text(entry.path()), "# emit\nrate 3\n");
            found = true;
        }
    }
    EXPECT_TRUE(found) << "no backup generation 1 under " << workdir.data_home();
}

TEST_F(EditorTest, SaveFailureReportsTheErrorAndLeavesTheDocumentUnbound) {
    Editor editor;
    // The parent folder does not exist, and a save must not create it. Binding happens only on
    // success, so the document still has no file afterwards.
    editor.path = "missing-folder/effect.particle";
    editor.save();
    EXPECT_EQ(editor.status,
              "Save failed: could not write file: cannot open the folder missing-folder: No such "
              "file or directory");
    EXPECT_FALSE(editor.document.path().has_value());
    EXPECT_FALSE(std::filesystem::exists(workdir.work() / "missing-folder"));
}

// A picture opened by mistake reads as an empty effect; saving it must not turn the picture into
// effect text unless the user says so. Files that are not UTF-8 or hold fewer effect keys than
// other lines are asked about; effects and new files are saved at once.
TEST_F(EditorTest, SaveAsksBeforeOverwritingAFileThatIsNotAnEffect) {
    // The length is given because the bytes contain zeros: built from the pointer alone, the
    // string would end after the first 8 bytes. The total is 8 + 4 + 4 + 4 = 20.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01", 20);
    // The two contents reach the question by different ways. The byte 0x89 cannot start a UTF-8
    // character, so the first is not valid text; the script is valid text and is asked about
    // because of what its lines hold.
    for (const std::string& bytes : {png, std::string("#!/bin/sh\n# life\nset -e\n")}) {
        write_text(workdir.work() / "picture.png", bytes);
        Editor editor;
        editor.path = "picture.png";
        editor.load();
        // Clearing the text left by load() makes the later check meaningful: a save that stops to
        // ask must write no status of its own.
        editor.status.clear();
        editor.save();
        EXPECT_EQ(read_text(workdir.work() / "picture.png"), bytes);
        EXPECT_EQ(editor.overwrite_asked, "picture.png");
        EXPECT_EQ(editor.status, "");

        editor.cancel_overwrite();
        EXPECT_EQ(editor.overwrite_asked, "");
        EXPECT_EQ(read_text(workdir.work() / "picture.png"), bytes);

        // Cancelling drops the question without remembering an answer, so the same save asks
        // again. overwrite() is then called with a question pending, which the ASSERT makes sure
        // of.
        editor.save();
        ASSERT_EQ(editor.overwrite_asked, "picture.png");
        editor.overwrite();
        EXPECT_EQ(editor.overwrite_asked, "");
        EXPECT_EQ(editor.status, "Saved: picture.png");
        EXPECT_EQ(read_text(workdir.work() / "picture.png"), effect_text(editor.document.value()));
        // Now it is an effect: the next save asks nothing.
        editor.save();
        EXPECT_EQ(editor.overwrite_asked, "");
    }
}

TEST_F(EditorTest, LoadReplacesTheDocumentAndAsksForRegistration) {
    brinmote::ParticleEffect saved = default_effect();
    saved.rate = 12.0f;
    saved.texture = "grid";
    write_text(workdir.work() / "other.particle", brinmote::to_text(saved));

    Editor editor;
    editor.path = "other.particle";
    editor.load();
    EXPECT_EQ(editor.status, "Loaded: other.particle");
    EXPECT_TRUE(editor.effect_changed);
    // The expected value goes through text as well, because colours lose precision there. A
    // channel of 0.85 is 216.75 steps of 255, which 8 bits cannot hold exactly, so a comparison
    // with `saved` itself could fail.
    EXPECT_EQ(editor.document.value(), brinmote::ParticleEffect::parse(brinmote::to_text(saved)));
    EXPECT_EQ(selected_emitter(editor).rate, 12.0f);
    EXPECT_EQ(selected_emitter(editor).texture, "grid");
    EXPECT_EQ(editor.document.path(), std::filesystem::path("other.particle"));
    EXPECT_FALSE(editor.document.edited());
}

TEST_F(EditorTest, LoadFailureKeepsTheDocumentAndReportsTheError) {
    Editor editor;
    selected_emitter_mut(editor).rate = 5.0f;
    editor.path = "nowhere.particle";
    editor.load();
    EXPECT_EQ(editor.status, "Load failed: could not read file: No such file or directory");
    // Neither the direct edit above nor the failed load raises this flag. A load that raised it
    // before reading the file would fail here.
    EXPECT_FALSE(editor.effect_changed);
    EXPECT_EQ(selected_emitter(editor).rate, 5.0f);
    EXPECT_EQ(editor.path, "nowhere.particle");
}

TEST_F(EditorTest, StatusTextsFollowTheCurrentLanguage) {
    // The operation is a pointer to a member function, so one table can cover both save and load.
    // It is called on a new Editor with only the path set.
    struct Case {
        Language language;
        void (Editor::*operation)();
        const char* path;
        const char* expected;
    };
    // An empty file is a valid effect, so loading it succeeds. The file with mode 0444 has no
    // write permission for anyone and serves the refused save.
    write_text(workdir.work() / "there.particle", "");
    write_text(workdir.work() / "read-only.particle", "");
    ASSERT_EQ(::chmod((workdir.work() / "read-only.particle").c_str(), 0444), 0);
    // Opening a FIFO for reading normally blocks until a writer appears, and no writer comes here.
    // The load has to refuse it by its file type, or the test would hang.
    ASSERT_EQ(::mkfifo((workdir.work() / "fifo.particle").c_str(), 0600), 0);
    // Only the part before the error detail is translated; the detail stays English in the German
    // rows too. The rows share one folder, so absent.particle must not be saved by any of them, or
    // its load failures would turn into successes.
    const Case cases[] = {
        {Language::English, &Editor::save, "effect.particle", "Saved: effect.particle"},
        {Language::German, &Editor::save, "effect.particle", "Gespeichert: effect.particle"},
        {Language::German, &Editor::save, "no/such/dir/a.particle",
         "Speichern fehlgeschlagen: could not write file: cannot open the folder no/such/dir: No "
         "such file or directory"},
        {Language::German, &Editor::load, "there.particle", "Geladen: there.particle"},
        {Language::German, &Editor::load, "absent.particle",
         "Laden fehlgeschlagen: could not read file: No such file or directory"},
        {Language::English, &Editor::load, "absent.particle",
         "Load failed: could not read file: No such file or directory"},
        {Language::English, &Editor::save, "read-only.particle",
         "Save failed: could not write file: file is read-only"},
        {Language::English, &Editor::load, "fifo.particle",
         "Load failed: could not read file: not a regular file"},
        {Language::German, &Editor::load, "fifo.particle",
         "Laden fehlgeschlagen: could not read file: not a regular file"},
    };
    for (const Case& c : cases) {
        set(c.language);
        // A new Editor for each row keeps a status left by an earlier row from satisfying a later
        // one.
        Editor editor;
        editor.path = c.path;
        (editor.*c.operation)();
        EXPECT_EQ(editor.status, c.expected) << c.path;
    }
}

// The file is saved either way; the status line says what is missing.
TEST_F(EditorTest, SaveWithoutABackupSaysWhyInTheCurrentLanguage) {
    // There must be an old file, since a save to a new name has nothing to back up. Replacing the
    // data folder by a plain file then makes creating a folder below it fail with "Not a
    // directory".
    write_text(workdir.work() / "effect.particle", "# emit\nrate 3\n");
    std::filesystem::remove_all(workdir.data_home());
    write_text(workdir.data_home(), "a plain file where the data folder should be");
    const std::string reason = "cannot create the backup folder " +
                               (workdir.data_home() / "document-state").native() +
                               ": Not a directory";
    // The second pass still has something to back up: it saves over the effect the first pass
    // wrote. Both passes therefore meet the same failure and differ only in language.
    for (const auto& [language, expected] :
         {std::pair{Language::English, "Saved: effect.particle (no backup: " + reason + ")"},
          std::pair{Language::German,
                    "Gespeichert: effect.particle (keine Sicherung: " + reason + ")"}}) {
        set(language);
        Editor editor;
        editor.save();
        EXPECT_EQ(editor.status, expected);
        EXPECT_EQ(read_text(workdir.work() / "effect.particle"),
                  brinmote::to_text(default_effect()));
    }
}

TEST_F(EditorTest, StatusKeepsItsTextUntilTheNextEventReplacesIt) {
    // One Editor is used throughout, and its own save creates the file that was missing at first.
    // The last load shows no undo hint because the file holds the same text as the document.
    Editor editor;
    editor.path = "absent.particle";
    editor.load();
    EXPECT_EQ(editor.status, "Load failed: could not read file: No such file or directory");
    editor.save();
    EXPECT_EQ(editor.status, "Saved: absent.particle");
    editor.load();
    EXPECT_EQ(editor.status, "Loaded: absent.particle");
}

// Undo gives back the effect as its text reads (colours with 8 bits per channel).
std::string default_text() {
    return effect_text(default_effect());
}

// An effect that differs from the default one in `rate`, as a file holds it.
std::string effect_file(float rate) {
    brinmote::ParticleEffect effect = default_effect();
    effect.rate = rate;
    return brinmote::to_text(effect);
}

TEST_F(EditorTest, UndoAndRedoWalkTheRecordedEditsAndAskForRegistration) {
    Editor editor;
    // Writing through the accessor changes only the current value; commit() makes it a step. The
    // history becomes default, 10, 20, so two undos reach the default and a third has no effect.
    selected_emitter_mut(editor).rate = 10.0f;
    editor.commit();
    selected_emitter_mut(editor).rate = 20.0f;
    editor.commit();
    editor.commit();  // nothing new: no step

    editor.undo();
    EXPECT_EQ(selected_emitter(editor).rate, 10.0f);
    EXPECT_TRUE(editor.effect_changed);
    editor.undo();
    EXPECT_EQ(effect_text(editor.document.value()), default_text());
    editor.undo();  // nothing left to undo
    EXPECT_EQ(effect_text(editor.document.value()), default_text());

    // The undo calls left the flag set. It is cleared here so that the check after redo() proves
    // that redo raises it by itself.
    editor.effect_changed = false;
    editor.redo();
    EXPECT_EQ(selected_emitter(editor).rate, 10.0f);
    EXPECT_TRUE(editor.effect_changed);

    // A new edit ends the steps redo could bring back.
    selected_emitter_mut(editor).rate = 30.0f;
    // This commit follows 10, so it replaces the undone 20 and the history is now default, 10, 30.
    // The redo finds nothing ahead, and the undo after it lands on 10, not on 20.
    editor.commit();
    editor.redo();
    EXPECT_EQ(selected_emitter(editor).rate, 30.0f);
    editor.undo();
    EXPECT_EQ(selected_emitter(editor).rate, 10.0f);
}

TEST_F(EditorTest, UndoTakesBackAnEditThatWasNotYetRecorded) {
    Editor editor;
    selected_emitter_mut(editor).rate = 10.0f;
    // undo() first records the pending edit as a step and then goes back. Without that, the value
    // 10 would be lost and the redo below would have nothing to return to.
    editor.undo();
    EXPECT_EQ(effect_text(editor.document.value()), default_text());
    editor.redo();
    EXPECT_EQ(selected_emitter(editor).rate, 10.0f);
}

TEST_F(EditorTest, LoadIsAnUndoStepThatBringsBackTheEditsItReplaced) {
    write_text(workdir.work() / "other.particle", effect_file(12.0f));
    Editor editor;
    selected_emitter_mut(editor).rate = 5.0f;  // unsaved, and not yet a step of its own
    editor.path = "other.particle";
    // The load records the pending edit before it adds its own step, giving default, 5, 12. The
    // first undo therefore reaches 5 instead of skipping to the default, and two redos are needed
    // to return to 12.
    editor.load();
    EXPECT_EQ(editor.status, "Loaded: other.particle (Ctrl+Z brings back the unsaved edits)");
    EXPECT_EQ(selected_emitter(editor).rate, 12.0f);
    EXPECT_FALSE(unsaved(editor));

    editor.effect_changed = false;
    editor.undo();
    EXPECT_EQ(selected_emitter(editor).rate, 5.0f);
    EXPECT_TRUE(editor.effect_changed);
    EXPECT_TRUE(unsaved(editor));  // the edits differ from the file now bound
    editor.undo();
    EXPECT_EQ(effect_text(editor.document.value()), default_text());
    editor.redo();
    editor.redo();
    EXPECT_EQ(selected_emitter(editor).rate, 12.0f);
    EXPECT_FALSE(unsaved(editor));
}

// Undoing a Load goes back to the document it replaced, file and all: a save after the undo
// must never write the previous effect into the file that was loaded.
TEST_F(EditorTest, UndoingALoadGoesBackToThePreviousFileAndRedoToTheLoadedOne) {
    // The steps built here are the fresh document, 44 and 45 in smoke.particle, and 12 in
    // sparks.particle. Each carries its file along with its value, so the three undos at the end
    // pass 45 and 44 before they reach the document without a file.
    write_text(workdir.work() / "smoke.particle", effect_file(44.0f));
    write_text(workdir.work() / "sparks.particle", effect_file(12.0f));
    Editor editor;
    editor.path = "smoke.particle";
    editor.load();
    selected_emitter_mut(editor).rate = 45.0f;  // unsaved
    editor.path = "sparks.particle";
    editor.load();
    ASSERT_EQ(selected_emitter(editor).rate, 12.0f);

    editor.undo();
    EXPECT_EQ(selected_emitter(editor).rate, 45.0f);
    EXPECT_EQ(editor.path, "smoke.particle");
    EXPECT_EQ(editor.document.path(), std::filesystem::path("smoke.particle"));
    EXPECT_TRUE(unsaved(editor));
    EXPECT_EQ(window_title(editor), "smoke.particle \u2022 \u2014 brinmote editor");
    // The save goes to the file restored by the undo: smoke.particle gets 45 and sparks.particle
    // keeps 12. It does not drop the step ahead either, as the redo below still finds it.
    editor.save();
    EXPECT_EQ(read_text(workdir.work() / "sparks.particle"), effect_file(12.0f));
    EXPECT_EQ(read_text(workdir.work() / "smoke.particle"), effect_file(45.0f));

    editor.redo();
    EXPECT_EQ(selected_emitter(editor).rate, 12.0f);
    EXPECT_EQ(editor.path, "sparks.particle");
    EXPECT_EQ(editor.document.path(), std::filesystem::path("sparks.particle"));
    EXPECT_EQ(window_title(editor), "sparks.particle \u2014 brinmote editor");

    // Back to the fresh editor's document: no file yet, saved under its own name.
    editor.undo();
    editor.undo();
    editor.undo();
    EXPECT_FALSE(editor.document.path().has_value());
    EXPECT_EQ(editor.path, "effect.particle");
    EXPECT_EQ(effect_text(editor.document.value()), default_text());
    // With no file to compare with, the untouched start document counts as having nothing to save.
    EXPECT_FALSE(unsaved(editor));
}

TEST_F(EditorTest, TheUndoHintOfLoadFollowsTheLanguageAndNeedsUnsavedEdits) {
    write_text(workdir.work() / "there.particle", effect_file(12.0f));
    set(Language::German);
    Editor editor;
    editor.path = "there.particle";
    selected_emitter_mut(editor).rate = 5.0f;
    editor.load();
    EXPECT_EQ(editor.status,
              "Geladen: there.particle (Strg+Z holt die ungespeicherten Änderungen zurück)");
    // Loading over a file's unchanged contents replaces no edits.
    editor.load();
    EXPECT_EQ(editor.status, "Geladen: there.particle");
    // Nor does loading a file that holds exactly the unsaved edits.
    selected_emitter_mut(editor).rate = 13.0f;
    // The edit to 13 differs from what was loaded before, but the file is rewritten to 13 as well.
    // The hint depends on whether the load replaces differing text, so it must not appear.
    write_text(workdir.work() / "there.particle", effect_file(13.0f));
    editor.load();
    EXPECT_EQ(editor.status, "Geladen: there.particle");
}

TEST_F(EditorTest, UnsavedMeansTheTextDiffersFromTheFileNotThatItWasTouched) {
    write_text(workdir.work() / "fountain.particle", effect_file(42.0f));
    Editor editor;
    editor.path = "fountain.particle";
    editor.load();
    editor.document.value_mut();  // write access alone changes nothing
    EXPECT_FALSE(unsaved(editor));
    selected_emitter_mut(editor).rate = 43.0f;
    EXPECT_TRUE(unsaved(editor));
    // The rate goes from 43 back to 42, the text the file holds, so the mark clears without a
    // save. After the redo it is 43 again, and the save makes that the new text to compare with.
    editor.undo();
    EXPECT_FALSE(unsaved(editor));
    editor.redo();
    editor.save();
    EXPECT_FALSE(unsaved(editor));
}

TEST_F(EditorTest, TheWindowTitleNamesTheFileAndMarksUnsavedChanges) {
    write_text(workdir.work() / "fountain.particle", effect_file(42.0f));
    struct Case {
        const char* name;
        std::function<void(Editor&)> setup;
        const char* title;
    };
    // The last two rows differ in a small way: an empty path is shown as untitled, while "fx/" is
    // a path whose file name part is empty, which leaves only the program's name.
    const Case cases[] = {
        {"fresh", [](Editor&) {}, "effect.particle \u2014 brinmote editor"},
        {"fresh, edited", [](Editor& e) { selected_emitter_mut(e).rate = 1.0f; },
         "effect.particle \u2022 \u2014 brinmote editor"},
        {"a layer added", [](Editor& e) { brinmote_editor::add_layer(e); },
         "effect.particle \u2022 \u2014 brinmote editor"},
        {"no file yet: the path field's name", [](Editor& e) { e.path = "dir/smoke.particle"; },
         "smoke.particle \u2014 brinmote editor"},
        {"loaded",
         [](Editor& e) {
             e.path = "fountain.particle";
             e.load();
         },
         "fountain.particle \u2014 brinmote editor"},
        {"loaded, then another path typed",
         [](Editor& e) {
             e.path = "fountain.particle";
             e.load();
             // Once a file is bound, the title names that file and ignores the field. The typed
             // name counts only while the document has no file.
             e.path = "other.particle";
             selected_emitter_mut(e).rate = 1.0f;
         },
         "fountain.particle \u2022 \u2014 brinmote editor"},
        {"loaded, edited and undone",
         [](Editor& e) {
             e.path = "fountain.particle";
             e.load();
             selected_emitter_mut(e).rate = 1.0f;
             e.undo();
         },
         "fountain.particle \u2014 brinmote editor"},
        {"untitled", [](Editor& e) { e.path = ""; }, "untitled \u2014 brinmote editor"},
        {"no name at all", [](Editor& e) { e.path = "fx/"; }, "brinmote editor"},
    };
    for (const Case& c : cases) {
        Editor editor;
        c.setup(editor);
        EXPECT_EQ(window_title(editor), c.title) << c.name;
    }
}

TEST_F(EditorTest, ReloadTakesTheFilesVersionAsAnUndoStepAndNamesTheBoundFile) {
    Editor editor;
    editor.path = "watched.particle";
    editor.save();
    selected_emitter_mut(editor).rate = 9.0f;
    write_text(workdir.work() / "watched.particle", effect_file(7.0f));
    // The flag is set by hand, as nothing in this test watches the file. The disk now holds 7 and
    // the document an unrecorded 9.
    editor.changed_on_disk = true;
    editor.path = "typed.particle";  // typed into the field, neither saved nor loaded

    // reload() reads the bound watched.particle, not the typed name, and leaves the field alone.
    // It records the 9 first, so the undo below brings it back, unsaved against the 7 on disk.
    editor.reload();
    EXPECT_EQ(selected_emitter(editor).rate, 7.0f);
    EXPECT_FALSE(editor.changed_on_disk);
    EXPECT_TRUE(editor.effect_changed);
    EXPECT_FALSE(unsaved(editor));
    EXPECT_EQ(editor.status, "Reloaded: watched.particle (Ctrl+Z brings back the unsaved edits)");
    EXPECT_EQ(editor.path, "typed.particle");

    editor.undo();
    EXPECT_EQ(selected_emitter(editor).rate, 9.0f);
    EXPECT_TRUE(unsaved(editor));
}

// A document of layers loads, reloads and undoes as a single one does; the selection stays on
// a layer that exists and comes back with the step that took its layer away.
TEST_F(EditorTest, LayeredDocumentsLoadAndReloadWithTheSelectionKeptWithinTheLayers) {
    // Parsing the hand-written layers and writing them again gives the text in the writer's own
    // form. The later comparisons with saved and current text are exact, so they need that form.
    const std::string three = brinmote::to_text(brinmote::LayeredEffect::parse(
        "# layer a\n# emit\nrate 1\n\n# layer b\n# emit\nrate 2\n\n# layer c\n# emit\nrate 3\n"));
    write_text(workdir.work() / "fire.particle", three);
    Editor editor;
    editor.path = "fire.particle";
    editor.load();
    ASSERT_EQ(editor.document.value().layers.size(), 3u);
    // The index counts from zero, so 2 selects layer c, the one with rate 3. With a single layer
    // after the reload, 2 would point past the end and must fall back to 0.
    editor.layer = 2;
    toggle_solo(editor, 2);
    EXPECT_EQ(selected_emitter(editor).rate, 3.0f);

    write_text(workdir.work() / "fire.particle", effect_file(7.0f));  // one emitter now
    editor.changed_on_disk = true;
    editor.reload();
    EXPECT_EQ(editor.document.value().layers.size(), 1u);
    EXPECT_EQ(editor.layer, 0u);
    EXPECT_TRUE(editor.soloed.empty()) << "the solo of a layer that is gone";
    EXPECT_EQ(selected_emitter(editor).rate, 7.0f);

    // The step holds the selection along with the layers, so the index returns to 2 and not to the
    // 0 set by the reload.
    editor.undo();
    EXPECT_EQ(editor.document.value().layers.size(), 3u);
    EXPECT_EQ(editor.layer, 2u);
    EXPECT_EQ(effect_text(editor.document.value()), three);
    editor.save();
    EXPECT_EQ(read_text(workdir.work() / "fire.particle"), three);
}

TEST_F(EditorTest, KeepMineLeavesTheEditsAndTheNextSaveKeepsTheOtherVersionAsBackup) {
    Editor editor;
    editor.path = "watched.particle";
    editor.save();
    selected_emitter_mut(editor).rate = 9.0f;
    write_text(workdir.work() / "watched.particle", effect_file(7.0f));
    editor.changed_on_disk = true;

    editor.keep_mine();
    EXPECT_FALSE(editor.changed_on_disk);
    EXPECT_EQ(selected_emitter(editor).rate, 9.0f);

    // keep_mine() has already cleared the flag. It is raised again to show that a save clears it
    // without that call.
    editor.changed_on_disk = true;
    editor.save();
    EXPECT_FALSE(editor.changed_on_disk);  // a save settles the conflict too
    EXPECT_EQ(read_text(workdir.work() / "watched.particle"), effect_file(9.0f));
    // The backup is taken from what is on disk at the moment of saving. Generation 1 must
    // therefore hold the 7 written from outside, not the text this editor saved earlier.
    bool found = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(workdir.data_home())) {
        if (entry.is_regular_file() && entry.path().filename() == "watched.particle.1") {
            EXPECT_EQ(read_text(entry.path()), effect_file(7.0f));
            found = true;
        }
    }
    EXPECT_TRUE(found) << "no backup of the other program's version";
}

TEST_F(EditorTest, ReloadWithoutABoundFileOrWithTheFileGoneKeepsTheEdits) {
    Editor editor;
    selected_emitter_mut(editor).rate = 9.0f;
    // Without a bound file there is nothing to read again, so the edit must survive the call.
    editor.reload();
    EXPECT_EQ(selected_emitter(editor).rate, 9.0f);

    editor.path = "gone.particle";
    editor.save();
    // The file is removed after the save has bound it, so this reload has a path but fails to read
    // it. It reports the failure with the same words as a load.
    std::filesystem::remove(workdir.work() / "gone.particle");
    editor.changed_on_disk = true;
    editor.reload();
    EXPECT_EQ(selected_emitter(editor).rate, 9.0f);
    EXPECT_EQ(editor.status, "Load failed: could not read file: No such file or directory");
    EXPECT_TRUE(editor.changed_on_disk);  // the notice stays until the user settles it
}

TEST_F(EditorTest, ResetViewRestoresTheStartAngles) {
    Editor editor;
    // This yaw is more than one full turn, since a turn is about 6.28 radians. The reset must
    // return to exactly 0 and not to the nearest angle that looks the same.
    editor.yaw = -7.5f;
    editor.pitch = -1.4f;
    editor.reset_view();
    EXPECT_EQ(editor.yaw, 0.0f);
    EXPECT_EQ(editor.pitch, 0.35f);
}

TEST_F(EditorTest, EveryMotionHasItsLabelKey) {
    // This has to be an ASSERT: the loop runs over preview_motions but also indexes the five
    // entries of `keys`, so a longer list would read past their end.
    ASSERT_EQ(preview_motions.size(), 5u);
    const char* keys[] = {"motion_static", "motion_circle", "motion_line", "motion_figure8",
                          "motion_mouse_follow"};
    for (std::size_t i = 0; i < preview_motions.size(); ++i) {
        // Each motion's numeric value must equal its position in the list, so a position can be
        // turned into a motion and back. Reordering only one of the two fails here.
        EXPECT_EQ(static_cast<std::size_t>(preview_motions[i]), i);
        EXPECT_EQ(motion_key(preview_motions[i]), keys[i]);
        // A "?" stands for a key without a text, so this catches a motion whose label is missing
        // from the English texts.
        EXPECT_NE(t(keys[i]), "?") << keys[i];
    }
}

}  // namespace
}  // namespace brinmote_editor
