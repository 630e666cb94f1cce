// The real executable on a private X server: start-up messages, exit statuses, closing and
// resizing the window.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Launches the editor as a child process and judges it from outside, by its stderr log, its exit
// status and what the X server shows. The suite shares one Xvfb server and one connection to it,
// while each test starts its own child. `start` points that child at the server through DISPLAY,
// `find_window` polls until the window turns up, and the test then resizes it, samples its pixels
// or asks it to close. `spawn` and `wait_exit` serve both the server and the editor. Without a
// configured Xvfb the tests are skipped.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts a child with `args` and extra environment entries; stderr goes to `stderr_path`.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::filesystem::path& stderr_path, int keep_fd = -1) {
    const pid_t pid = fork();
    if (pid == 0) {
        // Runs in the child only, so the test process keeps its own environment. `putenv` stores
        // the pointer itself, and the strings stay alive until `execvp` passes them on.
        for (const std::string& entry : env) {
            putenv(const_cast<char*>(entry.c_str()));
        }
        const int err = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        // Runs after the `dup2` calls, so it also closes the two descriptors just opened. The
        // child thus inherits neither the X connection nor a pipe end, except the one named by
        // `keep_fd`.
        for (int fd = 3; fd < 256; ++fd) {
            if (fd != keep_fd) {
                close(fd);
            }
        }
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        // `execvp` finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when `execvp` fails. `_exit` skips the exit handlers and stdio buffers
        // copied from the test process; 127 is the shell's status for a command not found.
        _exit(127);
    }
    return pid;
}

// The exit status, or nullopt when the child is still running after `timeout`.
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        // With WNOHANG the call returns 0 while the child runs, so the loop can keep to its
        // deadline. A match also reaps the child.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // Death by a signal is mapped as shells do it: SIGKILL, number 9, gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

class ShellTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // `display` stays null in this case, which is what makes `SetUp` skip each test.
        if (std::string(MOTE_XVFB).empty()) {
            return;
        }
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // With `-displayfd` Xvfb picks a free display number and writes it to the pipe when it is
        // ready for clients, so no number is fixed here and no delay is guessed. `-noreset` keeps
        // the server from resetting when its last client leaves.
        xvfb_pid = spawn({MOTE_XVFB, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                          "1024x768x24", "-nolisten", "tcp", "-noreset"},
                         {}, "/dev/null", fds[1]);
        // The parent's copy of the write end has to go before the loop below: otherwise `read`
        // would block for good, not report end of file, if Xvfb died without writing.
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        // A reply of `99` and a newline gives `:99`.
        display_name = ":" + number;
        display = XOpenDisplay(display_name.c_str());
        ASSERT_NE(display, nullptr);
    }
    static void TearDownTestSuite() {
        // The connection is closed before the server is stopped, because Xlib by default ends the
        // whole process when it finds its connection broken.
        if (display != nullptr) {
            XCloseDisplay(display);
            display = nullptr;
        }
        if (xvfb_pid > 0) {
            kill(xvfb_pid, SIGTERM);
            wait_exit(xvfb_pid, 5s);
            xvfb_pid = -1;
        }
    }
    void SetUp() override {
        if (display == nullptr) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        log_path = std::filesystem::temp_directory_path() /
                   ("motestudio_shell_test_" + std::to_string(getpid()) + ".log");
    }
    void TearDown() override {
        if (editor > 0 && !wait_exit(editor, 0ms)) {
            kill(editor, SIGKILL);
            wait_exit(editor, 5s);
        }
        std::filesystem::remove(log_path);
    }

    void start(const std::vector<std::string>& args = {}, std::vector<std::string> env = {}) {
        // Added last, so it overrides a DISPLAY entry passed in `env`.
        env.push_back("DISPLAY=" + display_name);
        std::vector<std::string> argv = {MOTESTUDIO_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        editor = spawn(argv, env, log_path);
    }

    // The editor's top-level window, once it is mapped.
    Window find_window(std::chrono::milliseconds timeout = 60s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            // Looks only at direct children of the root window. That is enough on this server,
            // where no window manager runs that could put the window inside a frame of its own.
            XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
            Window found = 0;
            for (unsigned i = 0; i < count && found == 0; ++i) {
                char* name = nullptr;
                if (XFetchName(display, children[i], &name) && name != nullptr) {
                    if (std::strcmp(name, "brinmote editor") == 0) {
                        found = children[i];
                    }
                    XFree(name);
                }
            }
            if (children != nullptr) {
                XFree(children);
            }
            if (found != 0) {
                return found;
            }
            std::this_thread::sleep_for(100ms);
        }
        return 0;
    }

    // What a window manager sends when the user closes the window.
    void request_close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        // This message only asks: the editor receives it as an event and shuts down by its own
        // path, so its exit status can be checked.
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        // Xlib buffers requests and `XSendEvent` waits for no reply; without the flush the message
        // could stay in the buffer while the test waits for the editor to exit.
        XFlush(display);
    }

    // Brightness (sum of channels) of one pixel of the window.
    int brightness(Window window, int x, int y) {
        XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        // -1 lies below each real result, which ranges from 0 to 765.
        if (image == nullptr) {
            return -1;
        }
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        // Relies on 8 bits per channel, as on the 24-bit screen requested from Xvfb: 0x102030
        // gives 16 + 32 + 48 = 96.
        return int((pixel >> 16) & 0xff) + int((pixel >> 8) & 0xff) + int(pixel & 0xff);
    }

    // -1 means that no server was started. The check for a positive pid before `kill` matters, as
    // `kill(-1, ...)` would signal every process the user may signal.
    static inline pid_t xvfb_pid = -1;
    static inline std::string display_name;
    static inline Display* display = nullptr;
    pid_t editor = -1;
    std::filesystem::path log_path;
};

TEST_F(ShellTest, OpensTheWindowAndExitsWithZeroWhenItIsClosed) {
    start();
    const Window window = find_window();
    ASSERT_NE(window, 0u) << read_file(log_path);
    std::this_thread::sleep_for(2s);  // a few frames
    EXPECT_FALSE(wait_exit(editor, 0ms)) << "the editor quit by itself:\n" << read_file(log_path);
    request_close(window);
    const auto status = wait_exit(editor, 20s);
    ASSERT_TRUE(status) << "closing did not end the editor";
    EXPECT_EQ(*status, 0) << read_file(log_path);
    // Status zero alone does not prove a good run, since a failed editor start-up is also expected
    // to end with it.
    EXPECT_EQ(read_file(log_path).find("failed"), std::string::npos) << read_file(log_path);
}

TEST_F(ShellTest, DrawsAtTheNewSizeAfterAResize) {
    start();
    const Window window = find_window();
    ASSERT_NE(window, 0u) << read_file(log_path);
    XResizeWindow(display, window, 640, 360);
    XFlush(display);
    // The control panel's separator (default width 280) stays at x = 280 when the window
    // shrinks; a surface left at the old size would be scaled into the window and move it.
    bool drawn = false;
    // The redraw follows the resize at some later moment, so this polls, for at least 30 seconds
    // before giving up.
    for (int attempt = 0; attempt < 300 && !drawn; ++attempt) {
        std::this_thread::sleep_for(100ms);
        // The line must be brighter than the pixels three columns to either side by more than 20:
        // 90 between two 60s passes, 75 does not. Failed reads give -1 throughout and never pass.
        const int line = brightness(window, 280, 300);
        drawn =
            line > brightness(window, 277, 300) + 20 && line > brightness(window, 283, 300) + 20;
    }
    EXPECT_TRUE(drawn) << "no separator line at x = 280 after the resize: "
                       << brightness(window, 277, 300) << " " << brightness(window, 280, 300) << " "
                       << brightness(window, 283, 300);
    // The point lies ten pixels inside both new edges; a result above 0 rules out black as well as
    // a failed read.
    EXPECT_GT(brightness(window, 630, 350), 0) << "the bottom-right corner is not drawn";
    request_close(window);
    EXPECT_EQ(wait_exit(editor, 20s), std::optional<int>(0)) << read_file(log_path);
}

TEST_F(ShellTest, AnUnavailableBackendIsOneStartUpLineAndStatusZero) {
    // Metal exists only on Apple platforms, so an editor running under X11 cannot provide it.
    start({}, {"MOTESTUDIO_BACKEND=metal"});
    const auto status = wait_exit(editor, 60s);
    ASSERT_TRUE(status) << "the editor kept running";
    EXPECT_EQ(*status, 0);
    std::string log = read_file(log_path);
    std::vector<std::string> lines;
    std::istringstream stream(log);
    for (std::string line; std::getline(stream, line);) {
        // Only lines with this prefix are counted, so other messages in the log do not disturb the
        // test.
        if (line.starts_with("failed to initialize editor: ")) {
            lines.push_back(line);
        }
    }
    EXPECT_EQ(lines.size(), 1u) << log;
    EXPECT_EQ(log.find("event loop"), std::string::npos) << log;
}

TEST_F(ShellTest, NoDisplayIsAnEventLoopFailureWithStatusOne) {
    // Calls `spawn` directly because `start` would add the working DISPLAY. The empty
    // WAYLAND_DISPLAY keeps the editor from turning to a Wayland session of the machine running
    // the test.
    const pid_t pid = spawn({MOTESTUDIO_EXE}, {"DISPLAY=:9999", "WAYLAND_DISPLAY="}, log_path);
    const auto status = wait_exit(pid, 30s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    const std::string log = read_file(log_path);
    EXPECT_TRUE(log.starts_with("failed to create event loop: ")) << log;
    // Here the failure line must be the whole log, which is stricter than the backend test above.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

}  // namespace
