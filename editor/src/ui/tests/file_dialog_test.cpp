/*
 * Drives the file chooser and its dialog through window-less ImGui frames over a real folder tree
 * on disk. A test starts a request, feeds clicks, characters or keys through the harness, and then
 * reads the dialog's state, the drawn rows, or the answer that `poll_chooser` hands out. Widgets
 * are found by id in the last drawn frame, so a frame has to run before a click can hit anything
 * and before a change of state can be looked for on screen.
 */
#include "editor/src/ui/file_dialog_view.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/src/app/file_chooser.h"
#include "editor/src/locale/locale.h"
#include "tests/test_files.h"
#include "tests/ui_harness.h"

namespace {

using namespace brinmote_editor;

// Folders get a trailing slash, so one comparison checks order, name and kind together: the folder
// campfire reads "campfire/", while a file of that name would read "campfire".
std::vector<std::string> names(const std::vector<FileDialogEntry>& entries) {
    std::vector<std::string> result;
    for (const FileDialogEntry& entry : entries) {
        result.push_back(entry.folder ? entry.name + "/" : entry.name);
    }
    return result;
}

// A folder of effects with a subfolder, a hidden file and a file of another kind.
class FileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        set(Language::English);
        // The tests compare whole paths, so symlinks in the temp folder's path are resolved first;
        // two spellings of one folder would not compare equal.
        root = std::filesystem::canonical(test_files::make_temp_folder("dialog"));
        std::filesystem::create_directories(root / "fx" / "campfire");
        // The capital in Snow tells the sort orders apart: by bytes 'S' comes before 'a' and Snow
        // would lead, ignoring case it comes after smoke.
        for (const char* name :
             {"fx/Snow.particle", "fx/ash.particle", "fx/smoke.particle", "fx/.hidden.particle",
              "fx/notes.txt", "fx/campfire/sparks.particle"}) {
            test_files::write_text(root / name, "rate 1\n");
        }
    }
    void TearDown() override {
        std::error_code ignored;
        // `remove_all` cannot empty a folder it may not read, so the owner's rights are given back
        // first. The `error_code` forms keep a missing folder from throwing here, which happens
        // after the test that deletes campfire.
        std::filesystem::permissions(root / "fx" / "campfire", std::filesystem::perms::owner_all,
                                     ignored);
        std::filesystem::remove_all(root, ignored);
    }

    // The purpose is `open` in save mode too; only the mode differs between the tests. A failed
    // assertion leaves this helper, not the calling test.
    void start(ChooserMode mode, std::string suggested = "") {
        ChooserRequest request;
        request.mode = mode;
        request.title = "Choose";
        request.folder = root / "fx";
        request.suggested_name = std::move(suggested);
        ASSERT_TRUE(start_chooser(chooser, ChooserPurpose::open, request));
        ui.frame();
        ui.frame();  // the name field takes the keyboard
    }

    // ImGui builds the id from the part after ### alone, so the window is found whatever title it
    // shows.
    static ImGuiWindow* dialog_window() { return UiHarness::window("###file_dialog"); }
    static ImGuiWindow* list_window() {
        return UiHarness::child(dialog_window(), UiHarness::id_in(dialog_window(), {"##entries"}));
    }
    void click_in(ImGuiWindow* window, std::initializer_list<IdPart> path) {
        ASSERT_NE(window, nullptr);
        const auto rect = ui.find(window, UiHarness::id_in(window, path));
        ASSERT_TRUE(rect.has_value());
        ui.click(*rect);
    }
    // The rows share the label "###entry"; the name before it in the id path is what tells them
    // apart.
    void click_entry(const char* name) { click_in(list_window(), {name, "###entry"}); }
    void click_button(const char* key) { click_in(dialog_window(), {key}); }
    // The path's button of folder `index` of the chain, named `name`.
    void click_button_chain(int index, const char* name) {
        // The index is part of the id because a path may hold the same folder name twice, as in
        // /a/fx/fx.
        click_in(dialog_window(), {index, name});
    }
    void type(std::string_view text) {
        // Each byte is queued as a character of its own, so only ASCII text arrives as written.
        // The whole text is then taken in by one frame.
        for (char c : text) {
            ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(c));
        }
        ui.frame();
    }
    void press(ImGuiKey key, int code) { ui.press_key(key, code); }
    // Whether the list shows the entry `name` in this frame. (ImGui's log, which the harness
    // reads, ends with the dialog's own window, so the list is asked instead.)
    bool shown(const char* name) {
        ImGuiWindow* list = list_window();
        return list != nullptr && ui.find(list, UiHarness::id_in(list, {name, "###entry"}));
    }

    std::filesystem::path root;
    FileChooser chooser;
    // Declared after `chooser`, so it is destroyed first and its body cannot outlive the dialog it
    // draws.
    UiHarness ui{[this] { file_dialog_window(chooser.dialog); }};
};

TEST_F(FileDialogTest, ListsFoldersThenEffectsByNameWithoutHiddenOrOtherFiles) {
    start(ChooserMode::open);
    // Four of the six entries in fx remain: .hidden.particle drops out for its leading dot
    // although its extension fits, notes.txt for its extension.
    EXPECT_EQ(
        names(chooser.dialog.entries),
        (std::vector<std::string>{"campfire/", "ash.particle", "smoke.particle", "Snow.particle"}));
    EXPECT_TRUE(shown("smoke.particle"));
    EXPECT_FALSE(shown("notes.txt"));
    // The path's buttons: each parent of the folder, the root first.
    const auto chain = folder_chain(root / "fx");
    EXPECT_EQ(chain.front(), std::filesystem::path("/"));
    EXPECT_EQ(chain.back(), root / "fx");
}

TEST_F(FileDialogTest, EntersAFolderByClickAndGoesBackUpByItsParentsButton) {
    start(ChooserMode::open);
    click_entry("campfire");
    EXPECT_EQ(chooser.dialog.folder, root / "fx" / "campfire");
    EXPECT_TRUE(shown("sparks.particle"));
    // The chain's buttons: "fx" is the one before the last.
    const int fx_index = int(folder_chain(chooser.dialog.folder).size()) - 2;
    click_button_chain(fx_index, "fx");
    EXPECT_EQ(chooser.dialog.folder, root / "fx");
}

TEST_F(FileDialogTest, TypingFiltersTheListIgnoringCase) {
    start(ChooserMode::open);
    type("sno");
    EXPECT_EQ(chooser.dialog.name, "sno");
    EXPECT_EQ(names(shown_entries(chooser.dialog)), (std::vector<std::string>{"Snow.particle"}));
    EXPECT_TRUE(shown("Snow.particle"));
    EXPECT_FALSE(shown("ash.particle"));
}

TEST_F(FileDialogTest, AClickedFileAndOkGiveItsPath) {
    start(ChooserMode::open);
    click_entry("smoke.particle");
    // A click on a file only fills the name field; the answer waits for OK.
    EXPECT_EQ(chooser.dialog.name, "smoke.particle");
    EXPECT_FALSE(poll_chooser(chooser).has_value()) << "answered before OK";
    click_button("###ok");
    const auto result = poll_chooser(chooser);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->answer.path, root / "fx" / "smoke.particle");
    // The chooser is free again and the dialog gone.
    ui.frame();
    // ImGui keeps a window's record after it is no longer drawn, so the pointer stays valid and
    // `Active` tells whether the latest frame drew it.
    EXPECT_EQ(dialog_window()->Active, false);
    EXPECT_FALSE(poll_chooser(chooser).has_value());
}

TEST_F(FileDialogTest, ATypedNameAndEnterGiveItsPathAndAMissingOneIsRefused) {
    start(ChooserMode::open);
    // A typed name may lead through a subfolder; it is resolved against the dialog's folder.
    type("campfire/sparks.particle");
    press(ImGuiKey_Enter, 257);
    auto result = poll_chooser(chooser);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->answer.path, root / "fx" / "campfire" / "sparks.particle");

    start(ChooserMode::open);
    type("rain.particle");
    press(ImGuiKey_Enter, 257);
    EXPECT_FALSE(poll_chooser(chooser).has_value());
    EXPECT_EQ(chooser.dialog.name_error, (root / "fx" / "rain.particle").string());
}

TEST_F(FileDialogTest, CancelAndEscapeAnswerWithoutAPath) {
    start(ChooserMode::open);
    click_button("###cancel");
    auto result = poll_chooser(chooser);
    // Two levels of optional: the outer one says the dialog has finished, the inner one whether a
    // path was chosen.
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->answer.path.has_value());

    start(ChooserMode::open);
    // Escape is pressed while the field is being edited; ImGui's text field reacts to that key as
    // well, yet one press has to end the dialog.
    type("smo");
    press(ImGuiKey_Escape, 256);
    result = poll_chooser(chooser);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->answer.path.has_value());
}

// Saving over an existing file is asked first; the extension is added to a bare name.
TEST_F(FileDialogTest, SaveAsksBeforeReplacingAndAddsTheExtension) {
    start(ChooserMode::save, "ash.particle");
    EXPECT_EQ(chooser.dialog.name, "ash.particle");
    press(ImGuiKey_Enter, 257);
    EXPECT_FALSE(poll_chooser(chooser).has_value());
    ASSERT_EQ(chooser.dialog.replace_asked, root / "fx" / "ash.particle");
    ui.frame();
    ASSERT_TRUE(
        ui.find(dialog_window(), UiHarness::id_in(dialog_window(), {"###dialog_replace_yes"})));
    // While the question stands, Cancel withdraws only the question; without one it ends the
    // dialog.
    click_button("###cancel");
    EXPECT_FALSE(chooser.dialog.replace_asked.has_value());
    EXPECT_FALSE(poll_chooser(chooser).has_value()) << "the dialog stays after the question";
    ui.frame();
    ui.frame();  // the name field takes the keyboard again

    press(ImGuiKey_Enter, 257);
    ASSERT_TRUE(chooser.dialog.replace_asked.has_value());
    click_button("###dialog_replace_yes");
    auto result = poll_chooser(chooser);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->answer.path, root / "fx" / "ash.particle");

    start(ChooserMode::save, "");
    type("rain");
    press(ImGuiKey_Enter, 257);
    result = poll_chooser(chooser);
    ASSERT_TRUE(result.has_value()) << "a new name needs no question";
    EXPECT_EQ(result->answer.path, root / "fx" / "rain.particle");
}

// A folder that went away (or that this user may not read) leaves a message, not a crash.
TEST_F(FileDialogTest, AFolderThatCannotBeListedSaysSoAndTheDialogGoesOn) {
    start(ChooserMode::open);
    // The list was read before the removal, so its row for campfire is still there to click.
    std::filesystem::remove_all(root / "fx" / "campfire");
    click_entry("campfire");
    EXPECT_TRUE(chooser.dialog.entries.empty());
    EXPECT_NE(chooser.dialog.listing_error.find((root / "fx" / "campfire").string()),
              std::string::npos);
    // The dialog did move into the missing folder, so fx is again the last part but one.
    const int fx_index = int(folder_chain(chooser.dialog.folder).size()) - 2;
    click_button_chain(fx_index, "fx");
    // Going up reads the folder anew: campfire is no longer listed.
    EXPECT_EQ(names(chooser.dialog.entries),
              (std::vector<std::string>{"ash.particle", "smoke.particle", "Snow.particle"}));
    EXPECT_TRUE(chooser.dialog.listing_error.empty());
}

TEST_F(FileDialogTest, OnlyOneRequestAtATime) {
    start(ChooserMode::open);
    // The purpose differs from the running one, so a refused request that still overwrote it would
    // show.
    EXPECT_FALSE(start_chooser(chooser, ChooserPurpose::save_as, ChooserRequest{}));
    EXPECT_EQ(chooser.purpose, ChooserPurpose::open);
}

}  // namespace
