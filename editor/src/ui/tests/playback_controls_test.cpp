// The playback keys, buttons and settings, and the readout's lines, driven through real ImGui
// frames.
#include "editor/src/ui/playback_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/src/app/editor.h"
#include "editor/src/locale/locale.h"
#include "editor/src/ui/figures_readout.h"
#include "tests/ui_harness.h"

namespace {

using brinmote_editor::Editor;
using brinmote_editor::Language;
using brinmote_editor::Playback;

// This is the index in ImGui's KeysDown array that stands for Space in these tests; the KeyMap
// entry in the fixture and press() must use the same number.
constexpr int k_key_space = 32;  // GLFW_KEY_SPACE

// Each frame draws the shortcuts, the buttons, a plain text field and the settings in one window,
// all working on the same editor. A test changes state through a click or key press and then reads
// it straight from that editor.
class PlaybackControlsTest : public ::testing::Test {
  protected:
    PlaybackControlsTest() {
        brinmote_editor::set(Language::English);
        // ImGui finds its named keys through KeyMap, so code asking for ImGuiKey_Space sees what
        // press() sets only once this entry exists. The body runs after the members are built, so
        // the harness is already there when GetIO() needs a context.
        ImGui::GetIO().KeyMap[ImGuiKey_Space] = k_key_space;
    }
    // The language is global and outlives the fixture, so it goes back to English for whatever
    // test runs next.
    ~PlaybackControlsTest() override { brinmote_editor::set(Language::English); }

    // With "###" in a label ImGui hashes just the part from there on, so "###play_pause" finds the
    // button whether it reads Pause or Play.
    static ImGuiID id(const char* key) { return UiHarness::id_in(UiHarness::host(), {key}); }
    // The rectangle comes from a frame already drawn, so a test calls ui.frame() before its first
    // click. A failed ASSERT_TRUE here leaves this helper but not the calling test.
    void click(const char* key) {
        const auto rect = ui.find(UiHarness::host(), id(key));
        ASSERT_TRUE(rect.has_value()) << key;
        ui.click(*rect);
    }

    // One frame with `key` held (and Ctrl when `ctrl`), then one with it released.
    void press(int key, bool ctrl = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = ctrl;
        io.KeysDown[key] = true;
        ui.frame();
        io.KeysDown[key] = false;
        io.KeyCtrl = false;
        // The released frame ends the press. Without it a second press() of the same key would
        // look like one key still held down, not a new press.
        ui.frame();
    }

    Editor editor;
    // This gives the keys a text field to be typed into, which the typing test needs.
    char field[32] = "";
    // The body uses editor and field through this, so both are declared above ui: they are built
    // before the harness and destroyed after it.
    UiHarness ui{[this] {
        brinmote_editor::playback_shortcuts(editor);
        brinmote_editor::playback_buttons(editor.playback);
        ImGui::InputText("##field", field, sizeof field);
        brinmote_editor::playback_settings(editor);
    }};
};

TEST_F(PlaybackControlsTest, TheButtonsPauseStepAndRestart) {
    // A first frame puts the buttons on screen, so that shows() and click() have something to look
    // at.
    ui.frame();
    EXPECT_TRUE(ui.shows("Pause"));
    EXPECT_FALSE(ui.shows("Play"));
    // Step is greyed out while playing.
    click("###step");
    EXPECT_FALSE(editor.playback.step);

    click("###play_pause");
    EXPECT_TRUE(editor.playback.paused);
    // The click changed the state after its frame had begun; one more frame makes sure the label
    // is drawn from the new state.
    ui.frame();
    EXPECT_TRUE(ui.shows("Play"));
    click("###step");
    // Nothing drawn by this fixture runs a simulation that would take the step, so the request is
    // still there to be read.
    EXPECT_TRUE(editor.playback.step);

    click("###restart");
    EXPECT_TRUE(editor.playback.restart);
    EXPECT_TRUE(editor.playback.paused) << "a restart keeps the playback state";

    click("###play_pause");
    EXPECT_FALSE(editor.playback.paused);
    EXPECT_FALSE(editor.playback.step) << "playing drops a step not taken";
}

TEST_F(PlaybackControlsTest, TheButtonsActWhenPressedNotWhenReleased) {
    // Under a heavy effect a frame takes long: the button must not wait for a second one.
    ui.frame();
    const auto rect = ui.find(UiHarness::host(), id("###play_pause"));
    ASSERT_TRUE(rect.has_value());
    // The pointer first rests on the button with the mouse up, so the next frame is a clean press
    // on an item already hovered.
    ui.frame(rect->GetCenter(), false);
    ui.frame(rect->GetCenter(), true);
    EXPECT_TRUE(editor.playback.paused);
    // A button that also acted on release would flip paused back to false here.
    ui.frame(rect->GetCenter(), false);
    EXPECT_TRUE(editor.playback.paused);
}

TEST_F(PlaybackControlsTest, KeysPlayStepRestartAndFrame) {
    ui.frame();
    press(k_key_space);
    EXPECT_TRUE(editor.playback.paused);
    // The period needs a paused preview, which the Space press above has just brought about.
    press(brinmote_editor::key_code_period);
    EXPECT_TRUE(editor.playback.step);
    press(brinmote_editor::key_code_r);
    EXPECT_TRUE(editor.playback.restart);
    press(brinmote_editor::key_code_f);
    EXPECT_TRUE(editor.frame_effect);
    // The second Space toggles back to playing and sets up the check that the period is then
    // ignored.
    press(k_key_space);
    EXPECT_FALSE(editor.playback.paused);
    // The period does nothing while playing.
    press(brinmote_editor::key_code_period);
    // False here shows two things: the step requested while paused did not survive the return to
    // playing, and this period press added none.
    EXPECT_FALSE(editor.playback.step);
    EXPECT_FALSE(editor.playback.paused);
}

TEST_F(PlaybackControlsTest, KeysDoNothingWhileTypingOrInAChord) {
    ui.frame();
    for (const int key : {k_key_space, brinmote_editor::key_code_period,
                          brinmote_editor::key_code_r, brinmote_editor::key_code_f}) {
        press(key, true);
    }
    // Playback.step is left out of these checks because the preview is playing, where the period
    // does nothing even without Ctrl.
    EXPECT_FALSE(editor.playback.paused);
    EXPECT_FALSE(editor.playback.restart);
    EXPECT_FALSE(editor.frame_effect);

    click("##field");
    ASSERT_EQ(ImGui::GetActiveID(), id("##field")) << "the field did not take the typing";
    for (const int key : {k_key_space, brinmote_editor::key_code_period,
                          brinmote_editor::key_code_r, brinmote_editor::key_code_f}) {
        // Ctrl is up this time, so the active text field is the one thing left that can hold the
        // keys back.
        press(key);
    }
    EXPECT_FALSE(editor.playback.paused);
    EXPECT_FALSE(editor.playback.restart);
    EXPECT_FALSE(editor.frame_effect);
}

TEST_F(PlaybackControlsTest, TheTimeScaleIsHeldInItsRange) {
    editor.playback.time_scale = 10.0f;
    // Drawing the settings is enough to clamp the stored value, with no input: 10 becomes 4, and
    // below 0 becomes 0.1.
    ui.frame();
    EXPECT_EQ(editor.playback.time_scale, 4.0f);
    editor.playback.time_scale = 0.0f;
    ui.frame();
    EXPECT_EQ(editor.playback.time_scale, 0.1f);
    EXPECT_TRUE(ui.shows("Time scale"));

    EXPECT_TRUE(editor.show_figures);
    click("###show_figures");
    EXPECT_FALSE(editor.show_figures);
}

// With several layers each gets a short line of its live particles, at most eight, before the
// total.
TEST(FigureLines, EachLayerGetsALineBeforeTheTotal) {
    brinmote_editor::set(Language::English);
    brinmote_editor::PreviewFigures figures;
    figures.live = 30;
    figures.max_particles = 500;
    figures.layers = {{"flames", 20}, {"smoke", 10}};
    std::vector<std::string> lines = brinmote_editor::figure_lines(figures);
    ASSERT_GE(lines.size(), 3u);
    // Further lines may follow the total, so just the first three are compared.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              (std::vector<std::string>{"flames: 20", "smoke: 10", "30 / 500 particles"}));

    figures.layers.clear();
    // Of these twelve layers the first eight are listed at indices 0 to 7, which puts the total at
    // index 8; layers 9 to 12 get no line.
    for (int i = 0; i < 12; ++i) {
        figures.layers.push_back({"layer " + std::to_string(i + 1), 1});
    }
    lines = brinmote_editor::figure_lines(figures);
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[7], "layer 8: 1");
    EXPECT_EQ(lines[8], "30 / 500 particles");
}

TEST(FigureLines, ShowTheFiguresInTheInterfaceLanguage) {
    brinmote_editor::PreviewFigures figures;
    figures.live = 1234;
    figures.max_particles = 5000;
    // These values exercise the rounding: 16.66 reads 16.7, 60.04 reads 60, and 3.05f is stored
    // slightly below 3.05, so it reads 3.0. The time and resolution scales keep their defaults and
    // add no line.
    figures.timing = {.frame_ms = 16.66f,
                      .fps = 60.04f,
                      .simulation_ms = 0.42f,
                      .render_ms = 3.05f,
                      .slow = std::nullopt};
    brinmote_editor::set(Language::English);
    EXPECT_EQ(brinmote_editor::figure_lines(figures),
              (std::vector<std::string>{"1234 / 5000 particles", "16.7 ms \u00b7 60 fps",
                                        "sim 0.4 ms \u00b7 render 3.0 ms"}));

    // Once the scales leave their defaults they get a line each after the timings, while the
    // paused notice goes first. The slow value of 0.4 adds nothing as long as paused is set.
    figures.time_scale = 0.25f;
    figures.resolution_scale = 0.125f;
    figures.timing.slow = 0.4f;
    figures.paused = true;
    brinmote_editor::set(Language::German);
    EXPECT_EQ(brinmote_editor::figure_lines(figures),
              (std::vector<std::string>{
                  "Angehalten", "1234 / 5000 Partikel", "16.7 ms \u00b7 60 fps",
                  "Sim. 0.4 ms \u00b7 Zeichnen 3.0 ms", "Zeit \u00d70.25", "Ma\u00dfstab 0.125"}))
        << "no slow motion while paused";

    figures.paused = false;
    figures.timing.slow = 0.04f;
    // A low rate keeps one decimal, so 0.24 reads 0.2 where 60.04 read as plain 60. The scales set
    // above still apply, and the slow line comes after theirs.
    figures.timing.fps = 0.24f;
    brinmote_editor::set(Language::English);
    std::vector<std::string> lines = brinmote_editor::figure_lines(figures);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "slow: 0.04\u00d7 real time");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "16.7 ms \u00b7 0.2 fps"), lines.end())
        << "a crawl does not read as 0 fps";

    // With both flags set, the ended notice takes the first line in place of the paused one.
    figures.paused = true;
    figures.ended = true;
    lines = brinmote_editor::figure_lines(figures);
    EXPECT_EQ(lines.front(), "Ended \u2014 Restart (R)");
    brinmote_editor::set(Language::German);
    EXPECT_EQ(brinmote_editor::figure_lines(figures).front(), "Beendet \u2014 Neustart (R)");
    brinmote_editor::set(Language::English);
}

TEST(FigureLines, SayHowOftenASlowPreviewIsDrawn) {
    struct Case {
        int every;
        Language language;
        const char* line;  // none when the preview is drawn every frame
    };
    // The numbers cover the English endings: 2nd, 3rd and 4th, then 11th, which does not follow
    // its last digit, and 21st, which does. German writes the number with a full stop instead.
    const Case cases[] = {
        {1, Language::English, nullptr},
        {2, Language::English, "preview every 2nd frame"},
        {3, Language::English, "preview every 3rd frame"},
        {4, Language::English, "preview every 4th frame"},
        {11, Language::English, "preview every 11th frame"},
        {21, Language::English, "preview every 21st frame"},
        {4, Language::German, "Vorschau jedes 4. Bild"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.every);
        brinmote_editor::set(c.language);
        brinmote_editor::PreviewFigures figures;
        figures.live = 1;
        figures.max_particles = 5;
        // The same figures without the interval serve as the baseline, so the test does not depend
        // on which other lines they produce.
        const std::vector<std::string> without = brinmote_editor::figure_lines(figures);
        figures.preview_every = c.every;
        const std::vector<std::string> lines = brinmote_editor::figure_lines(figures);
        if (c.line == nullptr) {
            EXPECT_EQ(lines, without);
        } else {
            // The interval must add exactly one line, at the end; an interval of 1 must add none.
            ASSERT_EQ(lines.size(), without.size() + 1);
            EXPECT_EQ(lines.back(), c.line);
        }
    }
    brinmote_editor::set(Language::English);
}

}  // namespace
