#include "shell/app.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace motestudio {
namespace {

struct Loop {
    App* app;
    EventLoop* loop;
};

Loop& loop_of(GLFWwindow* window) {
    return *static_cast<Loop*>(glfwGetWindowUserPointer(window));
}

void on_framebuffer_size(GLFWwindow* window, int width, int height) {
    Loop& l = loop_of(window);
    l.app->window_event(*l.loop, {WindowEventKind::resized, width, height});
}

void on_close(GLFWwindow* window) {
    Loop& l = loop_of(window);
    l.app->window_event(*l.loop, {WindowEventKind::close_requested});
}

// Files dropped on the window (XDND on X11): handed to the editor with where the pointer is;
// the editor decides what each one does.
void on_drop(GLFWwindow* window, int count, const char** paths) {
    Loop& l = loop_of(window);
    if (!l.app->state || !l.app->state->editor || count <= 0) {
        return;
    }
    double x = 0.0;
    double y = 0.0;
    glfwGetCursorPos(window, &x, &y);
    l.app->state->editor->dropped(std::vector<std::filesystem::path>(paths, paths + count),
                                  float(x), float(y));
}

std::string glfw_error_text() {
    const char* description = nullptr;
    glfwGetError(&description);
    return description != nullptr ? std::string(description) : std::string("GLFW could not start");
}

void print_line(const char* prefix, const std::string& text) {
    std::fprintf(stderr, "%s %s\n", prefix, text.c_str());
}

// Errors GLFW reports while polling that leave no working loop behind. Platform errors are not
// among them: the ones polling can raise are transient, and ending the loop would throw away
// the user's unsaved edits. (A lost X server ends the process through Xlib anyway.)
bool loop_failed(std::string& text) {
    const char* description = nullptr;
    const int code = glfwGetError(&description);
    if (code == GLFW_OUT_OF_MEMORY) {
        text = description != nullptr ? description : "out of memory";
        return true;
    }
    return false;
}

// After the frames with input or a change, this many more with nothing to do are drawn before
// the loop rests: the GUI settles hover and release states, and lays out what appeared, in the
// frames after the input.
constexpr int k_settle_frames = 4;
// The longest rest without an event: a backstop, should something change without waking the
// loop. MOTESTUDIO_REST_SECONDS sets another (tests use a long one to see that the wake-ups come).
constexpr double k_longest_rest_seconds = 10.0;

double longest_rest_seconds() {
    if (const char* text = std::getenv("MOTESTUDIO_REST_SECONDS")) {
        char* end = nullptr;
        const double seconds = std::strtod(text, &end);
        if (end != text && *end == '\0' && seconds > 0.0 && seconds <= 24.0 * 3600.0) {
            return seconds;
        }
    }
    return k_longest_rest_seconds;
}

// Whether the frame just drawn asks for the next one at once.
bool wants_next_frame(const State& state) {
    // A lost surface is made again at most once a second, and input waiting in the queue is
    // delivered one frame at a time.
    return !state.editor || state.editor->wants_frames() || !state.surface ||
           !state.overlay.pending_keys->empty();
}

// How long the loop may wait for events before the next frame; none: it draws at once.
std::optional<double> rest_seconds(const App& app, const EventLoop& loop, double longest) {
    if (!app.state || !app.state->editor || loop.quiet_frames < k_settle_frames) {
        return std::nullopt;
    }
    double seconds = longest;
    if (const auto due = app.state->editor->next_timed_frame()) {
        const double until =
            std::chrono::duration<double>(*due - std::chrono::steady_clock::now()).count();
        seconds = std::min(seconds, until);
    }
    if (seconds <= 0.0) {
        return std::nullopt;
    }
    return seconds;
}

// Lets other threads end the loop's wait for events. GLFW takes an empty event from any thread,
// but only while it runs: the door is closed before GLFW ends, and threads that outlive the
// loop (an image decode left to finish alone) then find it closed.
struct WakeDoor {
    std::mutex mutex;
    bool open = false;
};

document_state::Wake wake_through(const std::shared_ptr<WakeDoor>& door) {
    return [door] {
        const std::lock_guard lock(door->mutex);
        if (door->open) {
            glfwPostEmptyEvent();
        }
    };
}

// Raised by a termination signal (a logout, `kill`, a service manager stopping the session): the
// loop then closes the window as the user would, so unsaved changes are kept as on a close. A
// signal handler can only hand over a flag, hence the one variable at file scope.
std::atomic<bool> termination_requested = false;

extern "C" void on_termination_signal(int) {
    termination_requested.store(true);
}

sigset_t termination_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&set, signal);
    }
    return set;
}

// A loop resting in a wait for events must be woken by a termination signal, and the wait does
// not end for a signal that some other thread takes. So the signals are blocked in every thread
// (from the start, before any thread begins) and taken by a thread of their own, which raises
// the flag and wakes the loop. The handler stays for a thread that began earlier anyway.
class SignalTaker {
  public:
    explicit SignalTaker(document_state::Wake wake)
        : thread_([this, wake = std::move(wake)] { take(wake); }) {}
    ~SignalTaker() {
        stopping_.store(true);
        ::pthread_kill(thread_.native_handle(), SIGHUP);
        thread_.join();
    }
    SignalTaker(const SignalTaker&) = delete;
    SignalTaker& operator=(const SignalTaker&) = delete;

  private:
    void take(const document_state::Wake& wake) {
        const sigset_t set = termination_signals();
        for (;;) {
            int signal = 0;
            if (::sigwait(&set, &signal) != 0) {
                continue;
            }
            if (stopping_.load()) {
                return;
            }
            termination_requested.store(true);
            wake();
        }
    }

    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

void catch_termination_signals() {
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    // Reads and writes under way in any thread carry on as if nothing happened.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
    const sigset_t set = termination_signals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace

void App::resumed(EventLoop& loop) {
    if (state) {
        return;  // the window is created once per process
    }
    auto built = build_state(path);
    if (!built) {
        print_line("failed to initialize editor:", built.error());
        loop.exit();
        return;
    }
    state = std::move(*built);
}

void App::window_event(EventLoop& loop, const WindowEvent& event) {
    if (!state) {
        return;  // events before the state exists are dropped
    }
    // Input events reach the GUI through the GLFW integration's own callbacks; the ones below
    // are the shell's.
    switch (event.kind) {
        case WindowEventKind::resized:
            if (event.width > 0 && event.height > 0) {
                resize(*state, uint32_t(event.width), uint32_t(event.height));
            }
            loop.quiet_frames = 0;
            break;
        case WindowEventKind::close_requested:
            // No question asked: unsaved changes go to a recovery copy that the next start on
            // the file restores.
            if (state->editor) {
                if (auto kept = state->editor->close(); !kept) {
                    print_line("could not keep unsaved changes:", kept.error());
                }
            }
            loop.exit();
            break;
        case WindowEventKind::redraw_requested:
            if (render(*state) && !wants_next_frame(*state)) {
                ++loop.quiet_frames;
            } else {
                loop.quiet_frames = 0;
            }
            // Quit from the File menu closes the window as the user would.
            if (state->editor && state->editor->editor().quit_requested) {
                window_event(loop, {WindowEventKind::close_requested});
            }
            break;
    }
}

void App::about_to_wait(EventLoop& loop) {
    if (state) {
        loop.redraw_requested = true;
    }
}

int run(int argc, char** argv) {
    // Before any thread starts, so that every thread inherits the blocked signals.
    catch_termination_signals();
    // Opened once GLFW runs, closed before it ends.
    const auto door = std::make_shared<WakeDoor>();
    const SignalTaker signals(wake_through(door));
    if (glfwInit() != GLFW_TRUE) {
        print_line("failed to create event loop:", glfw_error_text());
        return 1;
    }
    {
        const std::lock_guard lock(door->mutex);
        door->open = true;
    }
    App app;
    if (argc > 1) {
        app.path = argv[1];
    }
    EventLoop loop;
    Loop binding{&app, &loop};
    int status = 0;

    // The first pass of the loop is the resume notification.
    app.resumed(loop);
    if (app.state) {
        GLFWwindow* window = app.state->window.get();
        glfwSetWindowUserPointer(window, &binding);
        glfwSetFramebufferSizeCallback(window, on_framebuffer_size);
        glfwSetWindowCloseCallback(window, on_close);
        glfwSetDropCallback(window, on_drop);
    }
    if (app.state && app.state->editor) {
        app.state->editor->wake_with(wake_through(door));
    }
    const double longest_rest = longest_rest_seconds();
    // A frame on every pass while anything moves or waits; otherwise a wait for events (the
    // threads of the editor post an empty one when they have something), at most until the
    // editor's next timed frame.
    while (!loop.exit_requested) {
        glfwGetError(nullptr);  // only errors raised by the polling itself count below
        if (const auto rest = rest_seconds(app, loop, longest_rest)) {
            const auto start = std::chrono::steady_clock::now();
            glfwWaitEventsTimeout(*rest);
            app.state->editor->rested();
            app.state->overlay.rested_seconds +=
                std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
        } else {
            glfwPollEvents();
        }
        if (termination_requested.load()) {
            app.window_event(loop, {WindowEventKind::close_requested});
            break;
        }
        std::string error;
        if (loop_failed(error)) {
            print_line("event loop error:", error);
            status = 1;
            break;
        }
        if (loop.exit_requested) {
            break;
        }
        app.about_to_wait(loop);
        if (loop.redraw_requested) {
            loop.redraw_requested = false;
            app.window_event(loop, {WindowEventKind::redraw_requested});
        }
    }
    app.state.reset();
    {
        const std::lock_guard lock(door->mutex);
        door->open = false;
    }
    glfwTerminate();
    return status;
}

}  // namespace motestudio
