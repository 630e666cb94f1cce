// The editor as a person uses it: motestudio on a private X server in a fresh folder, clicked
// with xdotool and read back from the screen with tesseract.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// After GoogleTest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>

#include "document_state/recovery.h"
#include "editor/src/app/editor.h"
#include "editor/src/app/playback.h"
#include "file_portal/tests/fake_portal.h"
#include "file_portal/tests/private_bus.h"
#include "src/effect/particle_effect.h"
#include "tests/child_process.h"
#include "tests/test_files.h"
#include "tests/x11_test_support.h"
#include "tests/xdnd_source.h"

namespace {

using namespace std::chrono_literals;
using child_process::stop;
using test_files::read_text;
using test_files::write_text;

// Screenshots are enlarged this much before OCR; small interface text reads far better.
constexpr int k_ocr_scale = 3;
// The top left of the screen: the file section of the panel with its pop-ups and status line.
constexpr int k_panel_crop_width = 420;
constexpr int k_panel_crop_height = 320;
// How long a text may take to show. Only a failing test waits this long; a loaded machine
// under sanitizers can take many seconds per frame.
constexpr std::chrono::seconds k_patience = 60s;
// The preview's figures readout, in its bottom-right corner, in screen pixels.
constexpr int k_readout_x = 780, k_readout_y = 600, k_readout_width = 500, k_readout_height = 200;

struct Word {
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;  // screen pixels
    int centre_x() const { return x + width / 2; }
    int centre_y() const { return y + height / 2; }
};

// Output of a shell command (the tools read DISPLAY from this process's environment).
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
            out.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return out;
}

// The words tesseract reads in `enlarged`, a crop enlarged k_ocr_scale times whose top left
// lies at (`x`, `y`) on the screen, in screen pixels.
std::vector<Word> ocr_words(const std::filesystem::path& enlarged, int x, int y) {
    std::istringstream tsv(output_of("tesseract " + enlarged.string() +
                                     " stdout -l eng+deu --psm 11 tsv 2>/dev/null"));
    std::vector<Word> words;
    std::string line;
    std::getline(tsv, line);  // header
    while (std::getline(tsv, line)) {
        std::vector<std::string> fields;
        std::stringstream row(line);
        for (std::string field; std::getline(row, field, '\t');) {
            fields.push_back(field);
        }
        if (fields.size() < 12 || fields[11].empty()) {
            continue;
        }
        words.push_back({fields[11], x + std::stoi(fields[6]) / k_ocr_scale,
                         y + std::stoi(fields[7]) / k_ocr_scale, std::stoi(fields[8]) / k_ocr_scale,
                         std::stoi(fields[9]) / k_ocr_scale});
    }
    return words;
}

bool have(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

class EndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(MOTE_XVFB).empty() || !have("xdotool") || !have("import") ||
            !have("convert") || !have("tesseract")) {
            GTEST_SKIP() << "needs Xvfb, xdotool, ImageMagick and tesseract";
        }
        root = test_files::make_temp_folder("ui-e2e");
        work = root / "work";
        std::filesystem::create_directories(work);

        auto server = child_process::start_xvfb(MOTE_XVFB, root / "xvfb.log");
        ASSERT_TRUE(server.has_value()) << server.error() << ": " << read_text(root / "xvfb.log");
        xvfb = server->pid;
        display = server->display;
        ::setenv("DISPLAY", display.c_str(), 1);
    }

    void TearDown() override {
        stop(editor);
        stop(xvfb);
        if (!root.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    }

    // Starts the editor; `session_bus` is the D-Bus session bus it may ask for the desktop's
    // file dialog (none: no bus, so the built-in dialog is the one used).
    void start(const std::string& lang, const std::vector<std::string>& args = {},
               const std::string& session_bus = {}) {
        std::vector<std::string> argv = {MOTESTUDIO_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        child_process::ChildSetup setup;
        setup.folder = work;
        setup.set = {"LANG=" + lang, "DISPLAY=" + display,
                     "XDG_DATA_HOME=" + (root / "data").string(),
                     "XDG_STATE_HOME=" + (root / "state").string()};
        setup.unset = {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};
        if (session_bus.empty()) {
            setup.unset.push_back("DBUS_SESSION_BUS_ADDRESS");
        } else {
            setup.set.push_back("DBUS_SESSION_BUS_ADDRESS=" + session_bus);
        }
        setup.log = root / "editor.log";
        editor = child_process::spawn(argv, setup);
    }

    // Closes the editor's window as a window manager does when the user closes it, and waits
    // for the editor to end; its exit status, or nullopt when it did not end.
    std::optional<int> close_window() {
        Display* x = XOpenDisplay(display.c_str());
        if (x == nullptr) {
            return std::nullopt;
        }
        if (const Window window = x11_test_support::find_editor_window(x, 10s); window != 0) {
            x11_test_support::request_close(x, window);
        }
        XCloseDisplay(x);
        const std::optional<int> status = x11_test_support::wait_exit(editor, 20s);
        if (status) {
            editor = -1;
        }
        return status;
    }

    std::filesystem::path shot() const { return root / "shot.png"; }

    // The words tesseract reads in the top of the panel (`height` pixels of it), in screen
    // pixels.
    std::vector<Word> read_panel(int height = k_panel_crop_height) {
        const std::filesystem::path enlarged = root / "ocr.png";
        output_of("import -window root " + shot().string() + " 2>/dev/null");
        output_of("convert " + shot().string() + " -crop " + std::to_string(k_panel_crop_width) +
                  "x" + std::to_string(height) + "+0+0 -resize " +
                  std::to_string(k_ocr_scale * 100) + "% -colorspace gray -threshold 60% " +
                  enlarged.string());
        return ocr_words(enlarged, 0, 0);
    }

    // Reads the screen until a word containing `text` shows, or gives up after `timeout`.
    std::optional<Word> wait_for(const std::string& text, std::chrono::seconds timeout = k_patience,
                                 int height = k_panel_crop_height) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            for (const Word& word : read_panel(height)) {
                if (word.text.find(text) != std::string::npos) {
                    return word;
                }
            }
            std::this_thread::sleep_for(300ms);
        }
        return std::nullopt;
    }

    // Moves there, waits for the GUI to see the pointer, and clicks.
    static void click(const Word& word) {
        output_of("xdotool mousemove " + std::to_string(word.centre_x()) + " " +
                  std::to_string(word.centre_y()) +
                  " sleep 0.3 mousedown 1 sleep 0.2 mouseup 1 sleep 0.2");
    }

    // Presses a key chord (e.g. "ctrl+s") in the focused window, the editor's.
    static void press(const std::string& chord) {
        output_of("xdotool key --delay 100 " + chord + " sleep 0.2");
    }

    // Types `text` into the focused field.
    static void type(const std::string& text) {
        // `type` takes every argument after it as text, so the pause is not chained to it.
        output_of("xdotool type --delay 100 '" + text + "'");
        std::this_thread::sleep_for(200ms);
    }

    // Mean red and green of the middle of the preview, where the particles fly.
    std::pair<double, double> preview_red_green() {
        output_of("import -window root " + shot().string() + " 2>/dev/null");
        std::istringstream means(output_of("convert " + shot().string() +
                                           " -crop 500x450+530+120 -format '%[fx:mean.r] "
                                           "%[fx:mean.g]' info:"));
        double red = 0.0, green = 0.0;
        means >> red >> green;
        return {red, green};
    }

    // Whether, within a few reads of the screen, the field left of `label` (on its line) shows
    // exactly `text`.
    bool shows_left_of(const Word& label, const std::string& text) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            for (const Word& word : read_panel(label.y + label.height + 20)) {
                if (word.text == text && word.x + word.width < label.x &&
                    std::abs(word.centre_y() - label.centre_y()) < label.height) {
                    return true;
                }
            }
        }
        return false;
    }

    // Whether the checkbox left of the label `label` shows its tick (the accent blue fills it).
    bool ticked(const Word& label) {
        output_of("import -window root " + shot().string() + " 2>/dev/null");
        std::istringstream means(output_of(
            "convert " + shot().string() + " -crop 6x6+" + std::to_string(label.x - 20) + "+" +
            std::to_string(label.centre_y() - 3) + " -format '%[fx:mean.r] %[fx:mean.b]' info:"));
        double red = 0.0, blue = 0.0;
        means >> red >> blue;
        return blue - red > 0.15;
    }

    // The words tesseract reads in the rectangle (`x`, `y`, `width`, `height`) of the screenshot
    // `image`, in screen pixels.
    std::vector<Word> read_region(const std::filesystem::path& image, int x, int y, int width,
                                  int height) {
        const std::filesystem::path enlarged = root / "region.png";
        output_of("convert " + image.string() + " -crop " + std::to_string(width) + "x" +
                  std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y) +
                  " +repage -resize " + std::to_string(k_ocr_scale * 100) +
                  "% -colorspace gray -negate -threshold 50% " + enlarged.string());
        return ocr_words(enlarged, x, y);
    }

    // Takes screenshots until a word containing `text` shows in the rectangle, or gives up after
    // `timeout`.
    std::optional<Word> wait_in_region(const std::string& text, int x, int y, int width, int height,
                                       std::chrono::seconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            output_of("import -window root " + shot().string() + " 2>/dev/null");
            for (const Word& word : read_region(shot(), x, y, width, height)) {
                if (word.text.find(text) != std::string::npos) {
                    return word;
                }
            }
            std::this_thread::sleep_for(300ms);
        }
        return std::nullopt;
    }

    // The default effect saved as `name` (in the work folder), opened in the editor and edited
    // without a save (Looping clicked off); and where the editor keeps that edit.
    struct UnsavedEdit {
        std::filesystem::path file;
        std::string saved;
        std::filesystem::path folder;  // of its recovery copies
    };
    void open_with_unsaved_edit(UnsavedEdit& edit, const std::string& name = "fountain.particle") {
        edit.file = work / name;
        edit.saved = brinmote::to_text(brinmote_editor::default_effect());
        write_text(edit.file, edit.saved);
        edit.folder = recovery_folder(name);
        // The pointer may still rest where an earlier case clicked Looping: hovered, the box
        // would not show the fill that tells it is ticked.
        output_of("xdotool mousemove 1270 790");
        start("en_US.UTF-8", {name});
        ASSERT_NO_FATAL_FAILURE(untick_looping());
    }

    // An unsaved edit in the panel: Looping, on in the default effect, clicked off.
    void untick_looping() {
        constexpr int k_whole_panel = 800;
        const auto looping = wait_for("Looping", k_patience, k_whole_panel);
        ASSERT_TRUE(looping.has_value()) << read_text(root / "editor.log");
        ASSERT_TRUE(ticked(*looping));
        click(*looping);
        bool unticked = false;
        for (int i = 0; i < 20 && !unticked; ++i) {
            unticked = !ticked(*looping);
        }
        ASSERT_TRUE(unticked) << "the click did not untick Looping";
    }

    // Where the editor keeps unsaved changes to `name` in the work folder, keyed as the editor
    // keys it: on the path of its working directory as it sees it.
    std::filesystem::path recovery_folder(const std::string& name) const {
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        return document_state::recovery_folder(std::filesystem::canonical(work) / name);
    }

    // The effect of the one recovery copy in `folder`; none when there is no copy.
    static std::optional<brinmote::ParticleEffect> kept_effect(
        const std::filesystem::path& folder) {
        std::optional<brinmote::ParticleEffect> kept;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path().extension() == ".recovery") {
                EXPECT_FALSE(kept.has_value()) << "more than one copy in " << folder;
                auto decoded = document_state::decode_recovery(read_text(entry.path()));
                EXPECT_TRUE(decoded.has_value()) << entry.path();
                kept = brinmote::ParticleEffect::parse(decoded ? decoded->text : "");
            }
        }
        return kept;
    }

    std::filesystem::path root, work;
    std::string display;
    pid_t xvfb = -1;
    pid_t editor = -1;
};

TEST_F(EndToEndTest, SaveWritesTheDefaultEffectAndAChangeFromOutsideReachesThePreview) {
    start("en_US.UTF-8");
    const auto save = wait_for("Save");
    ASSERT_TRUE(save.has_value()) << read_text(root / "editor.log");
    click(*save);

    const std::filesystem::path file = work / "effect.particle";
    for (int i = 0; i < 600 && !std::filesystem::exists(file); ++i) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(read_text(file), brinmote::to_text(brinmote_editor::default_effect()));
    EXPECT_TRUE(wait_for("Saved:").has_value());

    const auto [red_before, green_before] = preview_red_green();
    // Another program turns the sparks green, bigger and denser.
    brinmote::ParticleEffect green = brinmote_editor::default_effect();
    green.rate = 200.0f;
    green.size = brinmote::Curve::linear(0.6f, 0.6f);
    green.color = brinmote::Gradient::linear({0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f});
    write_text(file, brinmote::to_text(green));

    EXPECT_TRUE(wait_for("Reloaded").has_value());
    // The orange particles die out within their longest lifetime of simulated time, however
    // long a frame takes here: paused, then stepped frame by frame past that lifetime. Each
    // press is one step of its own frame.
    press("space");
    ASSERT_TRUE(wait_in_region("Paused", k_readout_x, k_readout_y, k_readout_width,
                               k_readout_height, k_patience)
                    .has_value())
        << "the preview did not pause";
    const float lifetime = brinmote_editor::default_effect().lifetime_max;
    const int steps = static_cast<int>(std::ceil(lifetime / brinmote_editor::step_seconds)) + 6;
    std::string periods;
    for (int i = 0; i < steps; ++i) {
        periods += " period";
    }
    output_of("xdotool key --delay 50" + periods + " sleep 0.2");
    // The steps may still be queued: the image is read until they have all been shown.
    const auto green_won = [&] {
        const auto [red, green] = preview_red_green();
        return green - red > green_before - red_before + 0.02;
    };
    const auto give_up = std::chrono::steady_clock::now() + k_patience;
    while (!green_won() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(300ms);
    }
    const auto [red_after, green_after] = preview_red_green();
    EXPECT_GT(green_after - red_after, green_before - red_before + 0.02)
        << "before r " << red_before << " g " << green_before << ", after r " << red_after << " g "
        << green_after;
}

TEST_F(EndToEndTest, AGermanEnvironmentStartsInGerman) {
    start("de_DE.UTF-8");
    EXPECT_TRUE(wait_for("Speichern").has_value()) << read_text(root / "editor.log");
    const std::vector<Word> words = read_panel();
    for (const char* text : {"Datei", "Laden", "Deutsch"}) {
        bool found = false;
        for (const Word& word : words) {
            found |= word.text.find(text) != std::string::npos;
        }
        EXPECT_TRUE(found) << text;
    }
}

TEST_F(EndToEndTest, TheLanguageComboSwitchesToGerman) {
    start("en_US.UTF-8");
    const auto face = wait_for("English");
    ASSERT_TRUE(face.has_value()) << read_text(root / "editor.log");
    click(*face);
    const auto entry = wait_for("Deutsch");
    ASSERT_TRUE(entry.has_value());
    click(*entry);
    EXPECT_TRUE(wait_for("Speichern").has_value());
    EXPECT_TRUE(wait_for("Parameter").has_value());
}

TEST_F(EndToEndTest, ClosingKeepsAnUnsavedEditAndTheNextStartOnTheFileBringsItBack) {
    UnsavedEdit edit;
    ASSERT_NO_FATAL_FAILURE(open_with_unsaved_edit(edit));
    const auto& [file, saved, folder] = edit;
    constexpr int k_whole_panel = 800;

    const auto status = close_window();
    ASSERT_TRUE(status.has_value()) << "closing did not end the editor";
    EXPECT_EQ(*status, 0) << read_text(root / "editor.log");
    EXPECT_EQ(read_text(file), saved) << "the close changed the file";
    const auto kept = kept_effect(folder);
    ASSERT_TRUE(kept.has_value()) << read_text(root / "editor.log");
    EXPECT_FALSE(kept->looping);

    start("en_US.UTF-8", {"fountain.particle"});
    EXPECT_TRUE(wait_for("Restored").has_value()) << read_text(root / "editor.log");
    const auto restored = wait_for("Looping", k_patience, k_whole_panel);
    ASSERT_TRUE(restored.has_value());
    EXPECT_FALSE(ticked(*restored)) << "the edit is not back";
    EXPECT_EQ(read_text(file), saved);

    // Saving writes the restored edit and removes the copy.
    const auto save = wait_for("Save");
    ASSERT_TRUE(save.has_value());
    click(*save);
    EXPECT_TRUE(wait_for("Saved:").has_value());
    EXPECT_FALSE(brinmote::ParticleEffect::parse(read_text(file)).looping);
    for (int i = 0; i < 50 && kept_effect(folder); ++i) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_FALSE(kept_effect(folder).has_value());
}

// A termination signal (a logout, `kill`, Ctrl+C in the terminal, the terminal closing, a
// service manager stopping the session) ends the editor as closing its window does: the
// unsaved edit is kept for the next start.
TEST_F(EndToEndTest, ATerminationSignalKeepsAnUnsavedEditAsClosingDoes) {
    struct Case {
        int signal;
        const char* name;
    };
    for (const Case c : {Case{SIGTERM, "term.particle"}, Case{SIGINT, "int.particle"},
                         Case{SIGHUP, "hup.particle"}}) {
        SCOPED_TRACE(c.name);
        UnsavedEdit edit;
        ASSERT_NO_FATAL_FAILURE(open_with_unsaved_edit(edit, c.name));
        const auto& [file, saved, folder] = edit;
        ASSERT_EQ(::kill(editor, c.signal), 0);
        const std::optional<int> status = x11_test_support::wait_exit(editor, 20s);
        ASSERT_TRUE(status.has_value()) << "the signal did not end the editor";
        editor = -1;
        EXPECT_EQ(*status, 0) << read_text(root / "editor.log");
        EXPECT_EQ(read_text(file), saved);
        const auto kept = kept_effect(folder);
        ASSERT_TRUE(kept.has_value()) << read_text(root / "editor.log");
        EXPECT_FALSE(kept->looping);
    }
}

// Values past every range the controls offer, written by hand with blank lines and spacing of
// its own: a save without an edit writes the same values back, in the file's usual form.
TEST_F(EndToEndTest, SavingAnUntouchedFileKeepsEveryValueEvenPastTheControlsRanges) {
    const std::filesystem::path file = work / "wild.particle";
    const std::string original =
        "texture grid\n\n\nblend additive\nmax_particles 0\nloop true\nduration 2\n\n\n"
        "# emit\nrate 1000\nburst 5000\n\n# life\nlifetime 10 20\nspeed 30 50\n"
        "gravity 0 -40 0\ndrag 0.1\n\n\n# size\ncurve 0:12 1.5:0.2\n\n"
        "# color\ngradient 0:#ff8000ff 1:#ff000000\n\n# spin\nrate 0 0\n\n\n";
    const std::string canonical = brinmote::to_text(brinmote::ParticleEffect::parse(original));
    ASSERT_NE(original, canonical) << "the file would not show that a save happened";
    std::ofstream(file, std::ios::binary) << original;

    start("en_US.UTF-8", {"wild.particle"});
    ASSERT_TRUE(wait_for("Save").has_value()) << read_text(root / "editor.log");
    press("ctrl+s");
    EXPECT_TRUE(wait_for("Saved:").has_value()) << read_text(root / "editor.log");
    EXPECT_EQ(read_text(file), canonical);
}

// A value typed into a field and undone is not saved: the file keeps the value it had.
TEST_F(EndToEndTest, ATypedValueUndoneBeforeASaveLeavesTheFileValue) {
    const std::filesystem::path file = work / "fountain.particle";
    brinmote::ParticleEffect effect = brinmote_editor::default_effect();
    effect.rate = 40.0f;
    const std::string saved = brinmote::to_text(effect);
    std::ofstream(file, std::ios::binary) << saved;

    start("en_US.UTF-8", {"fountain.particle"});
    constexpr int k_whole_panel = 800;
    const auto rate = wait_for("Rate", k_patience, k_whole_panel);
    ASSERT_TRUE(rate.has_value()) << read_text(root / "editor.log");
    // The slider is left of its label.
    Word slider = *rate;
    slider.x = rate->x - 70;
    slider.width = 20;
    output_of("xdotool keydown ctrl");
    click(slider);
    output_of("xdotool keyup ctrl");
    type("123");
    press("Return");
    EXPECT_TRUE(shows_left_of(*rate, "123.000")) << "the typed value is not in the field";

    press("ctrl+z");
    EXPECT_TRUE(shows_left_of(*rate, "40.000")) << "undo did not bring the old value back";
    press("ctrl+s");
    EXPECT_TRUE(wait_for("Saved:").has_value()) << read_text(root / "editor.log");
    EXPECT_EQ(read_text(file), saved);
}

// A layer added and given its own rate is saved as a second `# layer` block; undoing both steps
// and saving again writes the file back byte for byte.
TEST_F(EndToEndTest, AnAddedLayerIsSavedAsASecondBlockAndUndoingItGivesBackTheFile) {
    const std::filesystem::path file = work / "fountain.particle";
    brinmote::ParticleEffect effect = brinmote_editor::default_effect();
    effect.rate = 40.0f;
    const std::string saved = brinmote::to_text(effect);
    std::ofstream(file, std::ios::binary) << saved;

    start("en_US.UTF-8", {"fountain.particle"});
    constexpr int k_whole_panel = 800;
    const auto add = wait_for("Add", k_patience, k_whole_panel);
    ASSERT_TRUE(add.has_value()) << read_text(root / "editor.log");
    const auto rate_before = wait_for("Rate", k_patience, k_whole_panel);
    ASSERT_TRUE(rate_before.has_value()) << read_text(root / "editor.log");
    click(*add);

    // The new row pushes the parameters down; a slow frame may still show the old layout, and a
    // click there would land on the field above Rate.
    std::optional<Word> rate;
    for (const auto end = std::chrono::steady_clock::now() + k_patience;
         std::chrono::steady_clock::now() < end;) {
        rate = wait_for("Rate", k_patience, k_whole_panel);
        if (rate && rate->y > rate_before->y) {
            break;
        }
        rate.reset();
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_TRUE(rate.has_value()) << "the layer list did not grow\n"
                                  << read_text(root / "editor.log");
    Word slider = *rate;  // the slider is left of its label
    slider.x = rate->x - 70;
    slider.width = 20;
    output_of("xdotool keydown ctrl");
    click(slider);
    output_of("xdotool keyup ctrl");
    type("123");
    press("Return");
    EXPECT_TRUE(shows_left_of(*rate, "123.000")) << "the typed value is not in the field";

    press("ctrl+s");
    EXPECT_TRUE(wait_for("Saved:").has_value()) << read_text(root / "editor.log");
    const brinmote::LayeredEffect layered = brinmote::LayeredEffect::parse(read_text(file));
    ASSERT_EQ(layered.layers.size(), 2u) << read_text(file);
    EXPECT_EQ(layered.layers[0].emitter.rate, 40.0f);
    EXPECT_EQ(layered.layers[1].emitter.rate, 123.0f);
    std::size_t blocks = 0;
    for (std::size_t at = 0; (at = read_text(file).find("# layer ", at)) != std::string::npos;
         ++at) {
        ++blocks;
    }
    EXPECT_EQ(blocks, 2u);

    press("ctrl+z");
    press("ctrl+z");
    press("ctrl+s");
    for (int attempt = 0; attempt < 50 && read_text(file) != saved; ++attempt) {
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(read_text(file), saved);
}

// A key added in the size graph with a double click is saved with the effect.
TEST_F(EndToEndTest, ADoubleClickInTheSizeGraphAddsAKeyThatIsSaved) {
    start("en_US.UTF-8");
    constexpr int k_whole_panel = 800;
    ASSERT_TRUE(wait_for("Save").has_value()) << read_text(root / "editor.log");
    // The graph lies below its label, "Size over lifetime".
    std::optional<Word> label;
    for (int attempt = 0; attempt < 10 && !label; ++attempt) {
        for (const Word& word : read_panel(k_whole_panel)) {
            if (word.text == "over" && (!label || word.y < label->y)) {
                label = word;
            }
        }
    }
    ASSERT_TRUE(label.has_value()) << "no graph label on screen";
    // Halfway along the graph's width and height: above the default curve, away from its keys.
    const int x = 140;
    const int y = label->y + label->height + 45;
    output_of("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
              " sleep 0.3 mousedown 1 sleep 0.12 mouseup 1 sleep 0.08 mousedown 1 sleep 0.12"
              " mouseup 1 sleep 0.3");

    const auto save = wait_for("Save");
    ASSERT_TRUE(save.has_value());
    click(*save);
    // Saves replace the file in one step: once it is there, it is whole.
    const std::filesystem::path file = work / "effect.particle";
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(std::filesystem::exists(file)) << read_text(root / "editor.log");
    const brinmote::Curve before = brinmote_editor::default_effect().size;
    const brinmote::Curve saved = brinmote::ParticleEffect::parse(read_text(file)).size;
    ASSERT_EQ(saved.keys.size(), before.keys.size() + 1) << brinmote::to_text(saved);
    // The new key lies on the curve, between its neighbours.
    const brinmote::CurveKey added = saved.keys[1];
    EXPECT_GT(added.x, 0.2f);
    EXPECT_LT(added.x, 0.8f);
    EXPECT_NEAR(added.y, before.sample(added.x), 1e-4f);
}

// A valid effect whose size curve and colour gradient have many keys: 1,400 made ImGui abort the
// editor (too many vertices for one draw list) and 100,000 never showed a first frame (every key
// sampled the whole curve). The panel shows, a save keeps every key, and the window closes.
TEST_F(EndToEndTest, AnEffectWithManyKeysOpensSavesEveryKeyAndCloses) {
    for (const std::size_t count : {std::size_t{1400}, std::size_t{100000}}) {
        SCOPED_TRACE(count);
        brinmote::ParticleEffect effect = brinmote_editor::default_effect();
        effect.size.keys.clear();
        effect.color.stops.clear();
        for (std::size_t i = 0; i < count; ++i) {
            const float x = static_cast<float>(i) / static_cast<float>(count - 1);
            effect.size.keys.push_back({x, i % 2 == 0 ? 0.2f : 0.8f});
            effect.color.stops.push_back({x, {1.0f, i % 2 == 0 ? 0.2f : 0.8f, 0.1f, 1.0f}});
        }
        const std::string name = "keys" + std::to_string(count) + ".particle";
        write_text(work / name, brinmote::to_text(effect));

        start("en_US.UTF-8", {name});
        ASSERT_TRUE(wait_for("Save").has_value()) << read_text(root / "editor.log");
        press("ctrl+s");
        ASSERT_TRUE(wait_for("Saved:").has_value()) << read_text(root / "editor.log");
        const brinmote::ParticleEffect saved =
            brinmote::ParticleEffect::parse(read_text(work / name));
        EXPECT_EQ(saved.size.keys.size(), count);
        EXPECT_EQ(saved.color.stops.size(), count);
        EXPECT_EQ(close_window(), 0) << read_text(root / "editor.log");
    }
}

// A heavy effect: 100,000 additive sparks, all alive from the first frame, over much of the
// preview. The pause button over the preview stops it and the readout in the preview's corner
// says so. How long the click takes to show is measured and printed, never asserted: wall time
// on a shared machine is no test.
TEST_F(EndToEndTest, ThePauseButtonStopsAHeavyEffectAndTheReadoutSaysPaused) {
    brinmote::ParticleEffect heavy = brinmote_editor::default_effect();
    heavy.max_particles = 100000;
    heavy.rate = 0.0f;
    heavy.burst = 100000;
    heavy.duration = 1000.0f;
    heavy.lifetime_min = 1000.0f;
    heavy.lifetime_max = 1000.0f;
    heavy.speed_min = 0.1f;
    heavy.speed_max = 0.4f;
    heavy.gravity = {0.0f, 0.0f, 0.0f};
    heavy.shape.value = brinmote::EmitterShape::Sphere{1.5f};
    heavy.size = brinmote::Curve::linear(0.25f, 0.25f);
    write_text(work / "heavy.particle", brinmote::to_text(heavy));

    start("en_US.UTF-8", {"heavy.particle"});
    // The playback bar sits in the top left of the preview, right of the 280-point panel; the
    // readout in its bottom-right corner.
    constexpr int k_bar_x = 270, k_bar_y = 0, k_bar_width = 420, k_bar_height = 60;
    const auto pause = wait_in_region("Pause", k_bar_x, k_bar_y, k_bar_width, k_bar_height, 180s);
    ASSERT_TRUE(pause.has_value()) << read_text(root / "editor.log");
    ASSERT_TRUE(wait_in_region("particles", k_readout_x, k_readout_y, k_readout_width,
                               k_readout_height, 180s)
                    .has_value())
        << "no readout";

    output_of("xdotool mousemove " + std::to_string(pause->centre_x()) + " " +
              std::to_string(pause->centre_y()) + " sleep 0.3");
    const auto clicked = std::chrono::steady_clock::now();
    output_of("xdotool mousedown 1 sleep 0.05 mouseup 1");

    // Screenshots as fast as they come, each with its time; read afterwards, so that reading
    // does not slow the sampling.
    struct Capture {
        std::filesystem::path image;
        std::chrono::steady_clock::duration after;
    };
    std::vector<Capture> captures;
    std::optional<std::size_t> first_paused;
    const auto shows_paused = [&](const Capture& capture) {
        for (const Word& word : read_region(capture.image, k_readout_x, k_readout_y,
                                            k_readout_width, k_readout_height)) {
            if (word.text.find("Paused") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    const auto give_up = clicked + 180s;
    while (!first_paused && std::chrono::steady_clock::now() < give_up) {
        const std::filesystem::path image =
            root / ("after_" + std::to_string(captures.size()) + ".png");
        output_of("import -window root " + image.string() + " 2>/dev/null");
        captures.push_back({image, std::chrono::steady_clock::now() - clicked});
        // Every fifth screenshot is read at once, to know when to stop.
        if (captures.size() % 5 == 0 && shows_paused(captures.back())) {
            first_paused = captures.size() - 1;
        }
    }
    ASSERT_TRUE(first_paused.has_value()) << "the readout never showed Paused";
    while (*first_paused > 0 && shows_paused(captures[*first_paused - 1])) {
        --*first_paused;
    }
    const auto latency =
        std::chrono::duration_cast<std::chrono::milliseconds>(captures[*first_paused].after);
    const auto before = *first_paused > 0 ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                                captures[*first_paused - 1].after)
                                          : 0ms;
    std::printf(
        "click to readout showing Paused: at most %lld ms (the screenshot before, at "
        "%lld ms, did not show it)\n",
        static_cast<long long>(latency.count()), static_cast<long long>(before.count()));
    RecordProperty("pause_latency_ms", static_cast<int>(latency.count()));

    // The bar's button now offers Play (read with the pointer off it: hovered, it is lit).
    output_of("xdotool mousemove 700 400 sleep 0.2");
    EXPECT_TRUE(
        wait_in_region("Play", k_bar_x, k_bar_y, k_bar_width, k_bar_height, 60s).has_value());
}

// The editor window's title once it starts with `start`, or the last title read after `timeout`.
std::string wait_for_title(const std::string& display, const std::string& start,
                           std::chrono::seconds timeout) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) {
        return {};
    }
    std::string title;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (const Window window = x11_test_support::find_editor_window(x, 10s); window != 0) {
            title = x11_test_support::window_title(x, window);
            if (title.starts_with(start)) {
                break;
            }
        }
        std::this_thread::sleep_for(200ms);
    }
    XCloseDisplay(x);
    return title;
}

// Ctrl+N starts an untitled effect; Save As through the built-in dialog (a typed name and Enter)
// writes it, and the next start lists it first under File > Open Recent.
TEST_F(EndToEndTest, NewThenSaveAsThroughTheDialogAndTheFileIsFirstUnderOpenRecent) {
    start("en_US.UTF-8");
    ASSERT_TRUE(wait_for("File").has_value()) << read_text(root / "editor.log");
    press("ctrl+n");
    EXPECT_EQ(wait_for_title(display, "untitled", k_patience), "untitled \u2014 brinmote editor");

    press("ctrl+shift+s");
    // The dialog, in the middle of the screen, suggests "untitled.particle" in its name field.
    ASSERT_TRUE(wait_in_region("untitled", 340, 170, 600, 460, k_patience).has_value())
        << "the Save As dialog did not show";
    press("ctrl+a");
    output_of("xdotool type --delay 100 storm");
    press("Return");
    const std::filesystem::path file = work / "storm.particle";
    for (int i = 0; i < 600 && !std::filesystem::exists(file); ++i) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(std::filesystem::exists(file)) << read_text(root / "editor.log");
    EXPECT_EQ(read_text(file), brinmote::to_text(brinmote_editor::default_effect()));
    EXPECT_EQ(wait_for_title(display, "storm", k_patience),
              "storm.particle \u2014 brinmote editor");
    ASSERT_EQ(close_window(), 0);

    // The list is the test's own, never the user's.
    const std::string list = read_text(root / "state" / "motestudio" / "recent");
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(std::filesystem::path(list.substr(0, list.find('\n'))).filename(), "storm.particle");

    start("en_US.UTF-8");
    const auto menu = wait_for("File");
    ASSERT_TRUE(menu.has_value()) << read_text(root / "editor.log");
    click(*menu);
    const auto recent = wait_for("Recent");
    ASSERT_TRUE(recent.has_value()) << "the File menu did not open";
    output_of("xdotool mousemove " + std::to_string(recent->centre_x()) + " " +
              std::to_string(recent->centre_y()) + " sleep 0.5");
    // The submenu opens right of the menu; its first line names the file (tesseract reads the
    // word "particle" of the small menu text poorly, so only the name is looked for).
    const auto entry = wait_in_region("storm", 0, 0, 1280, 200, k_patience);
    ASSERT_TRUE(entry.has_value()) << "Open Recent does not list the saved file";
    EXPECT_LT(entry->y, recent->y + 3 * recent->height) << "not the first entry";
}

// Where the desktop offers its file-chooser portal on the session bus, Save As asks it (here a
// fake portal on a bus of the test's own) and saves where the user chose there.
TEST_F(EndToEndTest, SaveAsAsksTheDesktopsFileDialogWhereTheSessionBusOffersOne) {
    file_portal_test::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << bus.error();
    const std::filesystem::path file = work / "chosen on the desktop.particle";
    gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    ASSERT_NE(uri, nullptr);
    file_portal_test::FakePortal portal(bus.address(), file_portal_test::FakeBehaviour::respond, 0,
                                        {uri});
    g_free(uri);
    ASSERT_EQ(portal.error(), "");

    start("en_US.UTF-8", {}, bus.address());
    ASSERT_TRUE(wait_for("File").has_value()) << read_text(root / "editor.log");
    press("ctrl+n");
    EXPECT_EQ(wait_for_title(display, "untitled", k_patience), "untitled \u2014 brinmote editor");
    press("ctrl+shift+s");
    for (int i = 0; i < 600 && !std::filesystem::exists(file); ++i) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(std::filesystem::exists(file)) << read_text(root / "editor.log");
    EXPECT_EQ(read_text(file), brinmote::to_text(brinmote_editor::default_effect()));
    const std::vector<file_portal_test::FakeCall> calls = portal.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "SaveFile");
    EXPECT_EQ(calls[0].current_name, "untitled.particle");
    // The built-in dialog never opened.
    EXPECT_FALSE(wait_in_region("Cancel", 340, 170, 600, 460, 2s).has_value());
}

// A file manager drags an effect file onto the window (XDND): the editor opens it.
TEST_F(EndToEndTest, AnEffectFileDroppedOnTheWindowOpens) {
    brinmote::ParticleEffect effect = brinmote_editor::default_effect();
    effect.rate = 17.0f;
    write_text(work / "dropped.particle", brinmote::to_text(effect));
    start("en_US.UTF-8");
    ASSERT_TRUE(wait_for("File").has_value()) << read_text(root / "editor.log");

    Display* x = XOpenDisplay(display.c_str());
    ASSERT_NE(x, nullptr);
    const Window window = x11_test_support::find_editor_window(x, 10s);
    ASSERT_NE(window, 0u);
    output_of("xdotool mousemove 800 400 sleep 0.3");
    const bool finished = xdnd_test::drop_file(
        x, window, std::filesystem::canonical(work / "dropped.particle").string(), 800, 400,
        k_patience);
    XCloseDisplay(x);
    EXPECT_TRUE(finished) << "the window never finished the drop";
    EXPECT_EQ(wait_for_title(display, "dropped", k_patience),
              "dropped.particle \u2014 brinmote editor");
    EXPECT_TRUE(wait_for("Loaded").has_value());
}

}  // namespace
