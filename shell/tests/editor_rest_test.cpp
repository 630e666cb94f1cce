// The editor at rest: motestudio on a private X server with its preview paused costs next to no
// CPU, and still answers at once when a key is pressed or its file changes.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// After GoogleTest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "editor/src/app/editor.h"
#include "src/effect/particle_effect.h"
#include "tests/child_process.h"
#include "tests/test_files.h"
#include "tests/x11_test_support.h"

namespace {

using namespace std::chrono_literals;
using child_process::stop;
using test_files::read_text;
using test_files::write_text;

// How long the editor may take to start, pause or show something. Only a failing test waits this
// long; a loaded machine under sanitizers can take seconds per frame.
constexpr std::chrono::seconds k_patience = 60s;
// The middle of the preview, where the particles fly, in screen pixels.
constexpr int k_preview_x = 530, k_preview_y = 120, k_preview_width = 500, k_preview_height = 450;
// Pixels of a colour that show sparks of that colour in the preview: a few sparks' worth.
constexpr std::size_t k_enough_pixels = 200;
// At rest the editor may use this share of one core.
constexpr double k_most_cpu_at_rest = 0.02;
constexpr auto k_measured = 10s;
// The longest the resting loop waits without an event in the second test: far longer than any
// answer it accepts, so that a prompt answer can only come from the event waking the loop.
constexpr int k_long_rest_seconds = 120;
constexpr auto k_prompt = 20s;

// The CPU time the process has used so far, all its threads, in clock ticks.
std::optional<std::int64_t> cpu_ticks(pid_t pid) {
    const std::string text = read_text("/proc/" + std::to_string(pid) + "/stat");
    // The command name may hold blanks and parentheses; the fields after it are plain.
    const auto name_end = text.rfind(')');
    if (name_end == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(text.substr(name_end + 2));
    std::string field;
    // From the state (field 3) on: utime and stime are fields 14 and 15.
    for (int i = 3; i < 14 && fields >> field; ++i) {
    }
    std::int64_t user = 0, system = 0;
    if (!(fields >> user >> system)) {
        return std::nullopt;
    }
    return user + system;
}

// Pixels of the screen (0xRRGGBB) that belong to a spark of the default effect or of its green
// variant, never to the background or the grid.
int channel(unsigned long pixel, int shift) {
    return int((pixel >> shift) & 0xff);
}

// The default sparks are a warm white at their hearts and orange at their rims, over a bluish
// background.
bool is_orange(unsigned long pixel) {
    return channel(pixel, 16) >= channel(pixel, 0) + 40;
}

bool is_green(unsigned long pixel) {
    const int red = channel(pixel, 16), green = channel(pixel, 8), blue = channel(pixel, 0);
    return green >= red + 40 && green >= blue + 40;
}

std::size_t count_pixels(const std::vector<unsigned long>& pixels, bool (*wanted)(unsigned long)) {
    return std::size_t(std::ranges::count_if(pixels, wanted));
}

class EditorRestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(MOTE_XVFB).empty() || std::system("command -v xdotool >/dev/null") != 0) {
            GTEST_SKIP() << "needs Xvfb and xdotool";
        }
        root = test_files::make_temp_folder("editor-rest");
        auto server = child_process::start_xvfb(MOTE_XVFB, root / "xvfb.log");
        ASSERT_TRUE(server.has_value()) << server.error() << ": " << read_text(root / "xvfb.log");
        xvfb = server->pid;
        display_name = server->display;
        ::setenv("DISPLAY", display_name.c_str(), 1);  // for xdotool
        display = XOpenDisplay(display_name.c_str());
        ASSERT_NE(display, nullptr);
    }

    void TearDown() override {
        stop(editor);
        if (display != nullptr) {
            XCloseDisplay(display);
        }
        stop(xvfb);
        if (!root.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    }

    // The default effect saved as `file` in the test's folder, opened in the editor.
    void start_on_file(const std::vector<std::string>& env = {}) {
        file = root / "fountain.particle";
        write_text(file, brinmote::to_text(brinmote_editor::default_effect()));
        // Its recent list, backups and recovery copies are the test's own, never the user's.
        std::vector<std::string> environment = {"DISPLAY=" + display_name, "LANG=en_US.UTF-8",
                                                "XDG_DATA_HOME=" + (root / "data").string(),
                                                "XDG_STATE_HOME=" + (root / "state").string()};
        environment.insert(environment.end(), env.begin(), env.end());
        child_process::ChildSetup setup;
        setup.folder = root;
        setup.set = std::move(environment);
        setup.log = root / "editor.log";
        editor = child_process::spawn({MOTESTUDIO_EXE, file.filename().string()}, setup);
        window = x11_test_support::find_editor_window(display, k_patience);
        ASSERT_NE(window, 0u) << read_text(root / "editor.log");
    }

    // The pixels of the middle of the preview.
    std::vector<unsigned long> preview_pixels() {
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage(display, DefaultRootWindow(display), k_preview_x, k_preview_y,
                                  k_preview_width, k_preview_height, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return pixels;
        }
        pixels.reserve(std::size_t(k_preview_width) * k_preview_height);
        for (int y = 0; y < k_preview_height; ++y) {
            for (int x = 0; x < k_preview_width; ++x) {
                pixels.push_back(XGetPixel(image, x, y));
            }
        }
        XDestroyImage(image);
        return pixels;
    }

    // Pauses the preview with the space key once sparks fly, and waits until its image holds
    // still.
    void pause_preview() {
        // The window's first frame changes the screen too, and a preview paused then holds next
        // to no sparks, whose colour could not show a reload: it must hold plenty first.
        const auto end = std::chrono::steady_clock::now() + k_patience;
        bool flying = false;
        while (!flying && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(300ms);
            flying = count_pixels(preview_pixels(), is_orange) >= k_enough_pixels;
        }
        ASSERT_TRUE(flying) << "the preview shows no sparks";
        ASSERT_EQ(std::system("xdotool key space"), 0);
        bool still = false;
        std::vector<unsigned long> before = preview_pixels();
        while (!still && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(1s);
            std::vector<unsigned long> now = preview_pixels();
            still = now == before;
            before = std::move(now);
        }
        ASSERT_TRUE(still) << "the preview did not pause";
    }

    std::filesystem::path root, file;
    std::string display_name;
    Display* display = nullptr;
    Window window = 0;
    pid_t xvfb = -1;
    pid_t editor = -1;
};

TEST_F(EditorRestTest, APausedEditorUsesAlmostNoCpu) {
    ASSERT_NO_FATAL_FAILURE(start_on_file());
    ASSERT_NO_FATAL_FAILURE(pause_preview());
    // The last frames of the pause settle first.
    std::this_thread::sleep_for(2s);
    const auto ticks_before = cpu_ticks(editor);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(k_measured);
    const auto ticks_after = cpu_ticks(editor);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(ticks_before && ticks_after);
    const double cpu_seconds =
        double(*ticks_after - *ticks_before) / double(::sysconf(_SC_CLK_TCK));
    EXPECT_LE(cpu_seconds / elapsed, k_most_cpu_at_rest)
        << cpu_seconds << " CPU seconds in " << elapsed << " s";
}

TEST_F(EditorRestTest, AFileChangeAndAKeyWakeTheRestingEditorAtOnce) {
    ASSERT_NO_FATAL_FAILURE(
        start_on_file({"MOTESTUDIO_REST_SECONDS=" + std::to_string(k_long_rest_seconds)}));
    ASSERT_NO_FATAL_FAILURE(pause_preview());
    std::this_thread::sleep_for(2s);

    // Another program turns the sparks green: the reloaded effect shows in the paused preview.
    ASSERT_LT(count_pixels(preview_pixels(), is_green), k_enough_pixels);
    brinmote::ParticleEffect green = brinmote_editor::default_effect();
    green.color = brinmote::Gradient::linear({0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f});
    write_text(file, brinmote::to_text(green));
    const auto changed = std::chrono::steady_clock::now();
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < changed + k_prompt) {
        std::this_thread::sleep_for(100ms);
        shown = count_pixels(preview_pixels(), is_green) >= k_enough_pixels;
    }
    EXPECT_TRUE(shown) << "the reload did not show";

    // At rest again, Ctrl+Z takes the reload back: the effect then differs from its file, and
    // the title marks it unsaved.
    std::this_thread::sleep_for(3s);
    ASSERT_EQ(x11_test_support::window_title(display, window),
              "fountain.particle \u2014 brinmote editor");
    ASSERT_EQ(std::system("xdotool key ctrl+z"), 0);
    const auto pressed = std::chrono::steady_clock::now();
    bool marked = false;
    while (!marked && std::chrono::steady_clock::now() < pressed + k_prompt) {
        std::this_thread::sleep_for(100ms);
        marked =
            x11_test_support::window_title(display, window).find("\u2022") != std::string::npos;
    }
    EXPECT_TRUE(marked) << "the key did not take effect: "
                        << x11_test_support::window_title(display, window);
}

TEST_F(EditorRestTest, ATerminationSignalEndsTheRestingEditorAtOnce) {
    ASSERT_NO_FATAL_FAILURE(
        start_on_file({"MOTESTUDIO_REST_SECONDS=" + std::to_string(k_long_rest_seconds)}));
    ASSERT_NO_FATAL_FAILURE(pause_preview());
    std::this_thread::sleep_for(2s);
    ASSERT_EQ(::kill(editor, SIGTERM), 0);
    const std::optional<int> status = x11_test_support::wait_exit(editor, k_prompt);
    ASSERT_TRUE(status.has_value()) << "the editor did not end";
    editor = -1;
    EXPECT_EQ(*status, 0) << read_text(root / "editor.log");
}

}  // namespace
