// The real executable on a private X server: start-up messages, exit statuses, closing and
// resizing the window, what the first frames show, and GPU errors during a run.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/child_process.h"
#include "tests/test_files.h"
#include "tests/x11_test_support.h"

namespace {

using namespace std::chrono_literals;
using test_files::read_text;
using x11_test_support::wait_exit;

// A window's pixels as 8-bit RGB.
struct Shot {
    int width = 0, height = 0;
    std::vector<std::array<int, 3>> pixels;
    const std::array<int, 3>& at(int x, int y) const { return pixels[y * width + x]; }
};

// The lines the editor prints for GPU errors that no error scope caught.
std::vector<std::string> gpu_error_reports(const std::string& log) {
    std::vector<std::string> reports;
    std::istringstream stream(log);
    for (std::string line; std::getline(stream, line);) {
        if (line.starts_with("GPU ") && line.find(" error: ") != std::string::npos) {
            reports.push_back(line);
        }
    }
    return reports;
}

// An 8-bit channel of a linear colour written to an sRGB surface.
int srgb_byte(float linear) {
    const float encoded =
        linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
    return int(std::lround(encoded * 255.0f));
}

// The preview's clear colour (0.04, 0.05, 0.08 linear) as the screen shows it.
const std::array<int, 3> k_preview_background = {srgb_byte(0.04f), srgb_byte(0.05f),
                                                 srgb_byte(0.08f)};

// The control panel's width at start-up, in pixels; the preview fills the rest.
constexpr int k_panel_width = 280;

// A pixel lit by the default effect's orange sparks: clearly red rather than blue, and
// brighter than the preview's background.
bool warm(const std::array<int, 3>& pixel) {
    const int background =
        k_preview_background[0] + k_preview_background[1] + k_preview_background[2];
    return pixel[0] > pixel[2] + 40 && pixel[0] + pixel[1] + pixel[2] > background + 60;
}

bool near(const std::array<int, 3>& pixel, const std::array<int, 3>& expected, int tolerance) {
    for (int c = 0; c < 3; ++c) {
        if (std::abs(pixel[c] - expected[c]) > tolerance) {
            return false;
        }
    }
    return true;
}

class ShellTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (std::string(MOTE_XVFB).empty()) {
            return;
        }
        auto server = child_process::start_xvfb(MOTE_XVFB, "/dev/null", {"-noreset"});
        ASSERT_TRUE(server.has_value()) << server.error();
        xvfb_pid = server->pid;
        display_name = server->display;
        display = XOpenDisplay(display_name.c_str());
        ASSERT_NE(display, nullptr);
    }
    static void TearDownTestSuite() {
        if (display != nullptr) {
            XCloseDisplay(display);
            display = nullptr;
        }
        child_process::stop(xvfb_pid);
    }
    void SetUp() override {
        if (display == nullptr) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        log_path = std::filesystem::temp_directory_path() /
                   ("motestudio_shell_test_" + std::to_string(getpid()) + ".log");
        folder = test_files::make_temp_folder("motestudio-shell");
    }
    void TearDown() override {
        if (editor > 0 && !wait_exit(editor, 0ms)) {
            kill(editor, SIGKILL);
            wait_exit(editor, 5s);
        }
        std::filesystem::remove(log_path);
        if (!folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }

    void start(const std::vector<std::string>& args = {}, std::vector<std::string> env = {}) {
        env.push_back("DISPLAY=" + display_name);
        // The files it opens go to a recent list of the test's own, and its backups and
        // recovery copies to a data folder of the test's own, never the user's.
        env.push_back("XDG_STATE_HOME=" + (folder / "state").string());
        env.push_back("XDG_DATA_HOME=" + (folder / "data").string());
        std::vector<std::string> argv = {MOTESTUDIO_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        child_process::ChildSetup setup;
        setup.folder = folder;
        setup.set = std::move(env);
        setup.log = log_path;
        editor = child_process::spawn(argv, setup);
    }

    Window find_window(std::chrono::milliseconds timeout = 60s) {
        return x11_test_support::find_editor_window(display, timeout);
    }
    void request_close(Window window) { x11_test_support::request_close(display, window); }
    std::string title_of(Window window) { return x11_test_support::window_title(display, window); }

    // Brightness (sum of channels) of one pixel of the window.
    int brightness(Window window, int x, int y) {
        XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return -1;
        }
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return int((pixel >> 16) & 0xff) + int((pixel >> 8) & 0xff) + int(pixel & 0xff);
    }

    // The whole window, read from the screen (without a window manager it sits at the top left,
    // and it is no larger than the screen).
    Shot capture(Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        Shot shot;
        XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                                  unsigned(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return shot;
        }
        shot.width = attributes.width;
        shot.height = attributes.height;
        shot.pixels.reserve(std::size_t(shot.width) * std::size_t(shot.height));
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                shot.pixels.push_back(
                    {int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff)});
            }
        }
        XDestroyImage(image);
        return shot;
    }

    std::filesystem::path folder;  // an empty folder the editor starts in
    static inline pid_t xvfb_pid = -1;
    static inline std::string display_name;
    static inline Display* display = nullptr;
    pid_t editor = -1;
    std::filesystem::path log_path;
};

TEST_F(ShellTest, OpensTheWindowAndExitsWithZeroWhenItIsClosed) {
    start();
    const Window window = find_window();
    ASSERT_NE(window, 0u) << read_text(log_path);
    std::this_thread::sleep_for(2s);  // a few frames
    EXPECT_FALSE(wait_exit(editor, 0ms)) << "the editor quit by itself:\n" << read_text(log_path);
    request_close(window);
    const auto status = wait_exit(editor, 20s);
    ASSERT_TRUE(status) << "closing did not end the editor";
    EXPECT_EQ(*status, 0) << read_text(log_path);
    EXPECT_EQ(read_text(log_path).find("failed"), std::string::npos) << read_text(log_path);
}

TEST_F(ShellTest, DrawsAtTheNewSizeAfterAResize) {
    start();
    const Window window = find_window();
    ASSERT_NE(window, 0u) << read_text(log_path);
    XResizeWindow(display, window, 640, 360);
    XFlush(display);
    // The control panel's separator (default width 280) stays at x = 280 when the window
    // shrinks; a surface left at the old size would be scaled into the window and move it.
    bool drawn = false;
    for (int attempt = 0; attempt < 300 && !drawn; ++attempt) {
        std::this_thread::sleep_for(100ms);
        const int line = brightness(window, 280, 300);
        drawn =
            line > brightness(window, 277, 300) + 20 && line > brightness(window, 283, 300) + 20;
    }
    EXPECT_TRUE(drawn) << "no separator line at x = 280 after the resize: "
                       << brightness(window, 277, 300) << " " << brightness(window, 280, 300) << " "
                       << brightness(window, 283, 300);
    EXPECT_GT(brightness(window, 630, 350), 0) << "the bottom-right corner is not drawn";
    request_close(window);
    EXPECT_EQ(wait_exit(editor, 20s), std::optional<int>(0)) << read_text(log_path);
}

TEST_F(ShellTest, AnUnavailableBackendIsOneStartUpLineAndStatusZero) {
    start({}, {"MOTESTUDIO_BACKEND=metal"});
    const auto status = wait_exit(editor, 60s);
    ASSERT_TRUE(status) << "the editor kept running";
    EXPECT_EQ(*status, 0);
    std::string log = read_text(log_path);
    std::vector<std::string> lines;
    std::istringstream stream(log);
    for (std::string line; std::getline(stream, line);) {
        if (line.starts_with("failed to initialize editor: ")) {
            lines.push_back(line);
        }
    }
    EXPECT_EQ(lines.size(), 1u) << log;
    EXPECT_EQ(log.find("event loop"), std::string::npos) << log;
}

TEST_F(ShellTest, NoDisplayIsAnEventLoopFailureWithStatusOne) {
    child_process::ChildSetup setup;
    setup.set = {"DISPLAY=:9999", "WAYLAND_DISPLAY="};
    setup.log = log_path;
    const pid_t pid = child_process::spawn({MOTESTUDIO_EXE}, setup);
    const auto status = wait_exit(pid, 30s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    const std::string log = read_text(log_path);
    EXPECT_TRUE(log.starts_with("failed to create event loop: ")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

// What a first look at the editor shows: the panel on the left, the default effect's sparks in
// the middle of the preview, and the preview's background around them.
void expect_default_frame(const Shot& shot) {
    ASSERT_GT(shot.width, k_panel_width + 200);
    ASSERT_GT(shot.height, 200);
    // The colour stops' swatches near the panel's foot show the effect's own colours; above
    // them the panel holds only its fill, text and blue accents.
    int warm_in_panel = 0;
    for (int y = 0; y < shot.height * 4 / 5; ++y) {
        for (int x = 0; x < k_panel_width - 2; ++x) {
            warm_in_panel += warm(shot.at(x, y));
        }
    }
    EXPECT_EQ(warm_in_panel, 0) << "orange pixels in the control panel";

    const int centre_x = (k_panel_width + shot.width) / 2;
    const int centre_y = shot.height / 2;
    const int half = std::min(shot.width - k_panel_width, shot.height) / 4;
    int warm_near_centre = 0;
    for (int y = centre_y - half; y < centre_y + half; ++y) {
        for (int x = centre_x - half; x < centre_x + half; ++x) {
            warm_near_centre += warm(shot.at(x, y));
        }
    }
    EXPECT_GE(warm_near_centre, 30)
        << "too few orange sparks near the preview's centre: " << warm_near_centre;

    // The preview's left side, below the File menu's bar and the playback bar in its top-left
    // corner and in its bottom-left corner (the live figures take the bottom-right), lies outside
    // the effect and the axes.
    for (const auto& [corner_x, corner_y] :
         {std::pair{k_panel_width + 20, 100}, std::pair{k_panel_width + 20, shot.height - 30}}) {
        for (int y = corner_y; y < corner_y + 20; ++y) {
            for (int x = corner_x; x < corner_x + 20; ++x) {
                const std::array<int, 3>& pixel = shot.at(x, y);
                ASSERT_TRUE(near(pixel, k_preview_background, 3))
                    << "background at " << x << "," << y << " is " << pixel[0] << " " << pixel[1]
                    << " " << pixel[2] << ", expected " << k_preview_background[0] << " "
                    << k_preview_background[1] << " " << k_preview_background[2];
            }
        }
    }
}

TEST_F(ShellTest, StartsWithTheDefaultEffectInThePreviewRightOfThePanel) {
    start();
    const Window window = find_window();
    ASSERT_NE(window, 0u) << read_text(log_path);
    std::this_thread::sleep_for(3s);  // sparks live about a second: the effect has filled in
    expect_default_frame(capture(window));
    request_close(window);
    EXPECT_EQ(wait_exit(editor, 20s), std::optional<int>(0)) << read_text(log_path);
    EXPECT_TRUE(gpu_error_reports(read_text(log_path)).empty()) << read_text(log_path);
}

TEST_F(ShellTest, AMissingFileStillOpensTheWindowAndRunsUntilClosed) {
    start({"missing.particle"});
    const Window window = find_window();
    ASSERT_NE(window, 0u) << read_text(log_path);
    std::this_thread::sleep_for(3s);
    EXPECT_FALSE(wait_exit(editor, 0ms)) << "the editor quit by itself:\n" << read_text(log_path);
    expect_default_frame(capture(window));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.particle"))
        << "opening a missing file created it";
    request_close(window);
    EXPECT_EQ(wait_exit(editor, 20s), std::optional<int>(0)) << read_text(log_path);
}

TEST_F(ShellTest, TheTitleNamesTheOpenedFile) {
    test_files::write_text(folder / "fountain.particle", "rate 12\n");
    start({"fountain.particle"});
    const Window window = find_window();
    ASSERT_NE(window, 0u) << read_text(log_path);
    const auto end = std::chrono::steady_clock::now() + 20s;
    const std::string expected = "fountain.particle \u2014 brinmote editor";
    while (title_of(window) != expected && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(title_of(window), expected);
    request_close(window);
    EXPECT_EQ(wait_exit(editor, 20s), std::optional<int>(0)) << read_text(log_path);
}

TEST_F(ShellTest, ARunWithResizesReportsNoGpuError) {
    start();
    const Window window = find_window();
    ASSERT_NE(window, 0u) << read_text(log_path);
    std::this_thread::sleep_for(2s);
    // Smaller, then narrower than the panel, then back: the surface, the preview's target
    // and the GUI's buffers are all made again.
    for (const auto& [width, height] :
         {std::pair{800, 500}, std::pair{200, 150}, std::pair{1280, 800}}) {
        XResizeWindow(display, window, unsigned(width), unsigned(height));
        XFlush(display);
        std::this_thread::sleep_for(1500ms);
    }
    EXPECT_FALSE(wait_exit(editor, 0ms)) << "the editor quit by itself:\n" << read_text(log_path);
    request_close(window);
    EXPECT_EQ(wait_exit(editor, 20s), std::optional<int>(0)) << read_text(log_path);
    const std::string log = read_text(log_path);
    EXPECT_TRUE(gpu_error_reports(log).empty()) << log;
}

}  // namespace
