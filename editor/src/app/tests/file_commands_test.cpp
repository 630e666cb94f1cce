#include "editor/src/app/file_commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document_state/recovery.h"
#include "editor/src/locale/locale.h"
#include "src/effect/particle_effect.h"
#include "tests/app_test_support.h"

namespace brinmote_editor {
namespace {

using app_test::read_text;
using app_test::TempWorkdir;
using app_test::write_text;

std::string text_of(const brinmote::ParticleEffect& effect) {
    return brinmote::to_text(effect);
}

brinmote::ParticleEffect effect_with_rate(float rate) {
    brinmote::ParticleEffect effect = default_effect();
    effect.rate = rate;
    return effect;
}

// The editor with its recovery session, driven through the frames' recovery steps as the app
// does, without a preview.
class FileCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        set(Language::English);
        write_text(first, text_of(effect_with_rate(5.0f)));
        write_text(second, text_of(effect_with_rate(12.0f)));
    }
    void TearDown() override {
        (void)close_recovery(session, editor);
        set(Language::English);
    }

    void frame() {
        restore_pending(session, editor);
        editor.follow_disk();
        keep_recovery(session, editor);
    }

    void open_and_edit(const std::filesystem::path& file, float rate) {
        open_from_command_line(session, editor, file);
        frame();
        frame();
        selected_emitter_mut(editor).rate = rate;
        editor.commit();
        frame();
    }

    // The copies kept for `file` by any editor.
    static std::vector<std::filesystem::path> copies_of(const std::filesystem::path& file) {
        std::vector<std::filesystem::path> copies;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(document_state::recovery_folder(file), error)) {
            if (entry.path().extension() == ".recovery" &&
                entry.path().filename().string().starts_with(file.filename().string())) {
                copies.push_back(entry.path());
            }
        }
        return copies;
    }

    static std::string copy_text(const std::filesystem::path& copy) {
        auto decoded = document_state::decode_recovery(read_text(copy));
        EXPECT_TRUE(decoded.has_value()) << copy;
        return decoded ? decoded->text : std::string();
    }

    TempWorkdir workdir;
    std::filesystem::path first = workdir.work() / "first.particle";
    std::filesystem::path second = workdir.work() / "second.particle";
    Editor editor;
    RecoverySession session;
};

// Open and New replace the document only once its unsaved changes are on disk for its own
// file, and the status line names the copy; the changes come back when the file is opened.
TEST_F(FileCommandsTest, OpenAndNewKeepTheEditsForTheirFileBeforeReplacingThem) {
    struct Case {
        const char* name;
        std::function<void()> command;
        float shown_rate;
    };
    const std::vector<Case> cases = {
        {"open", [this] { open_effect(session, editor, second); }, 12.0f},
        {"new", [this] { new_effect(session, editor); }, default_effect().rate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_and_edit(first, 44.0f);
        ASSERT_TRUE(copies_of(first).empty()) << "written before the periodic write was due";
        c.command();
        // Written by the command itself, not by a later frame.
        const auto copies = copies_of(first);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copy_text(copies.front()), text_of(effect_with_rate(44.0f)));
        EXPECT_NE(editor.status.find("Unsaved changes kept in: " + copies.front().string()),
                  std::string::npos)
            << editor.status;
        EXPECT_EQ(selected_emitter(editor).rate, c.shown_rate);
        EXPECT_EQ(read_text(first), text_of(effect_with_rate(5.0f)));
        frame();

        // Opened again, the file shows the edits.
        open_effect(session, editor, first);
        frame();
        frame();
        EXPECT_EQ(selected_emitter(editor).rate, 44.0f) << editor.status;
        EXPECT_TRUE(unsaved(editor));
        // Dropped for the next case: the file's own text again.
        selected_emitter_mut(editor).rate = 5.0f;
        frame();
        session.keeper.writer.wait_idle();
    }
}

TEST_F(FileCommandsTest, WithoutUnsavedChangesOpenKeepsNoCopyAndSaysWhatItLoaded) {
    open_and_edit(first, 5.0f);
    open_effect(session, editor, second);
    EXPECT_TRUE(copies_of(first).empty());
    EXPECT_EQ(editor.status, "Loaded: " + second.string());
    EXPECT_EQ(editor.document.path(), second);
    EXPECT_FALSE(can_undo(editor.history)) << "an opened file starts a fresh history";
}

// A file that cannot be opened replaces nothing and keeps nothing aside.
TEST_F(FileCommandsTest, AFileThatCannotBeOpenedLeavesTheEditsInPlace) {
    open_and_edit(first, 44.0f);
    std::filesystem::create_directory(workdir.work() / "folder.particle");
    for (const char* bad : {"missing.particle", "folder.particle"}) {
        open_effect(session, editor, workdir.work() / bad);
        EXPECT_TRUE(editor.status.starts_with("Load failed: ")) << editor.status;
        EXPECT_EQ(selected_emitter(editor).rate, 44.0f);
        EXPECT_EQ(editor.document.path(), first);
        EXPECT_TRUE(copies_of(first).empty());
    }
}

// Changes that cannot be kept are not given up for another document.
TEST_F(FileCommandsTest, WhenTheCopyCannotBeWrittenTheDocumentStays) {
    open_and_edit(first, 44.0f);
    // The data folder is a file: no copy can go there.
    const std::filesystem::path blocked = workdir.root() / "blocked";
    write_text(blocked, "");
    ::setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    open_effect(session, editor, second);
    EXPECT_TRUE(editor.status.starts_with("Unsaved changes not kept: ")) << editor.status;
    EXPECT_EQ(selected_emitter(editor).rate, 44.0f);
    EXPECT_EQ(editor.document.path(), first);
    new_effect(session, editor);
    EXPECT_EQ(selected_emitter(editor).rate, 44.0f);
    ::setenv("XDG_DATA_HOME", workdir.data_home().c_str(), 1);
}

// New is untitled until its first Save, which needs a path; Save As gives it one.
TEST_F(FileCommandsTest, ANewEffectIsUntitledAndItsFirstSaveAsksForAPath) {
    open_and_edit(first, 5.0f);
    new_effect(session, editor);
    EXPECT_TRUE(untitled(editor));
    EXPECT_EQ(window_title(editor), "untitled \xE2\x80\x94 brinmote editor");
    set(Language::German);
    EXPECT_EQ(window_title(editor), "unbenannt \xE2\x80\x94 brinmote editor");
    set(Language::English);
    EXPECT_EQ(editor.document.value(), brinmote::LayeredEffect(default_effect()));
    EXPECT_FALSE(save_effect(editor));
    EXPECT_FALSE(std::filesystem::exists(workdir.work() / "untitled.particle"));
    // Relative to the working directory while no file is open.
    save_effect_as(editor, "named.particle");
    EXPECT_EQ(read_text(workdir.work() / "named.particle"), text_of(default_effect()));
    EXPECT_FALSE(untitled(editor));
    EXPECT_EQ(window_title(editor), "named.particle \xE2\x80\x94 brinmote editor");
    selected_emitter_mut(editor).rate = 7.0f;
    EXPECT_TRUE(save_effect(editor));
    EXPECT_EQ(read_text(workdir.work() / "named.particle"), text_of(effect_with_rate(7.0f)));
}

// An untitled effect's edits are kept like any other's when it is let go.
TEST_F(FileCommandsTest, AnUntitledEffectsEditsAreKeptWhenAnotherFileIsOpened) {
    new_effect(session, editor);
    frame();
    selected_emitter_mut(editor).rate = 33.0f;
    frame();
    open_effect(session, editor, first);
    const auto copies = copies_of(workdir.work() / "untitled.particle");
    ASSERT_EQ(copies.size(), 1u) << editor.status;
    EXPECT_EQ(copy_text(copies.front()), text_of(effect_with_rate(33.0f)));
}

// Names typed anywhere are taken from the open file's folder, not the working directory.
TEST_F(FileCommandsTest, RelativePathsResolveAgainstTheOpenFilesFolder) {
    const std::filesystem::path campfire = workdir.work() / "campfire";
    std::filesystem::create_directory(campfire);
    write_text(campfire / "smoke.particle", text_of(effect_with_rate(3.0f)));
    write_text(campfire / "snow.particle", text_of(effect_with_rate(9.0f)));
    open_from_command_line(session, editor, "campfire/smoke.particle");
    frame();
    // The field still names the opened file as given: Save writes that file.
    selected_emitter_mut(editor).rate = 4.0f;
    editor.save();
    EXPECT_EQ(editor.status, "Saved: campfire/smoke.particle");
    EXPECT_EQ(read_text(campfire / "smoke.particle"), text_of(effect_with_rate(4.0f)));
    EXPECT_EQ(resolve_typed(editor, "snow.particle"),
              std::filesystem::path("campfire/snow.particle"));
    EXPECT_EQ(resolve_typed(editor, "/abs/x.particle"), std::filesystem::path("/abs/x.particle"));

    editor.path = "snow.particle";
    editor.load();
    EXPECT_EQ(selected_emitter(editor).rate, 9.0f) << editor.status;
    EXPECT_EQ(editor.status, "Loaded: snow.particle");
    // The field names the file from its folder, so Save writes back where it was read.
    EXPECT_EQ(editor.path, "snow.particle");
    selected_emitter_mut(editor).rate = 10.0f;
    editor.save();
    EXPECT_EQ(read_text(campfire / "snow.particle"), text_of(effect_with_rate(10.0f)));
    EXPECT_FALSE(std::filesystem::exists(workdir.work() / "snow.particle"));

    save_effect_as(editor, "ash.particle");
    EXPECT_EQ(read_text(campfire / "ash.particle"), text_of(effect_with_rate(10.0f)));
    open_effect(session, editor, "smoke.particle");
    EXPECT_EQ(selected_emitter(editor).rate, 4.0f) << editor.status;
}

// A command-line path without a file starts a new effect there; Save creates the file.
TEST_F(FileCommandsTest, ACommandLinePathWithoutAFileStartsANewEffectThatSaveCreates) {
    const std::filesystem::path fresh = workdir.work() / "fresh.particle";
    open_from_command_line(session, editor, fresh);
    EXPECT_EQ(editor.status, "New file: " + fresh.string());
    EXPECT_EQ(editor.document.value(), brinmote::LayeredEffect(default_effect()));
    EXPECT_FALSE(untitled(editor));
    EXPECT_EQ(window_title(editor), "fresh.particle \xE2\x80\x94 brinmote editor");
    EXPECT_TRUE(save_effect(editor));
    EXPECT_EQ(read_text(fresh), text_of(default_effect()));

    // Anything else that cannot be read is still a failure.
    std::filesystem::create_directory(workdir.work() / "dir.particle");
    open_from_command_line(session, editor, workdir.work() / "dir.particle");
    EXPECT_TRUE(editor.status.starts_with("Load failed: ")) << editor.status;
}

// The list follows what was opened and saved, newest first; a gone file chosen from it leaves it.
TEST_F(FileCommandsTest, RecentFilesFollowOpenedAndSavedFilesAndLoseGoneOnes) {
    const std::filesystem::path list = workdir.state_home() / "motestudio" / "recent";
    std::optional<std::filesystem::path> recorded;
    open_effect(session, editor, first);
    keep_recent(editor, recorded, list);
    open_effect(session, editor, second);
    keep_recent(editor, recorded, list);
    keep_recent(editor, recorded, list);  // nothing new: the list stays as it is
    save_effect_as(editor, workdir.work() / "third.particle");
    keep_recent(editor, recorded, list);
    const RecentFiles expected{{workdir.work() / "third.particle", second, first}};
    EXPECT_EQ(editor.recent, expected);
    EXPECT_EQ(read_recent(list), expected);

    std::filesystem::remove(second);
    open_recent(session, editor, second, list);
    EXPECT_EQ(editor.document.path(), workdir.work() / "third.particle") << "nothing opened";
    const RecentFiles left{{workdir.work() / "third.particle", first}};
    EXPECT_EQ(editor.recent, left);
    EXPECT_EQ(read_recent(list), left);
    open_recent(session, editor, first, list);
    EXPECT_EQ(editor.document.path(), first);
}

}  // namespace
}  // namespace brinmote_editor
