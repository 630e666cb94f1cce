#include "shell/app.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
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

// Raised by a termination signal (a logout, `kill`, a service manager stopping the session): the
// loop then closes the window as the user would, so unsaved changes are kept as on a close. A
// signal handler can only hand over a flag, hence the one variable at file scope.
volatile std::sig_atomic_t termination_requested = 0;

extern "C" void on_termination_signal(int) {
    termination_requested = 1;
}

void catch_termination_signals() {
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    // Reads and writes under way in any thread carry on as if nothing happened.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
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
            render(*state);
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
    if (glfwInit() != GLFW_TRUE) {
        print_line("failed to create event loop:", glfw_error_text());
        return 1;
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
    catch_termination_signals();
    // Continuous polling: never wait for events, draw a frame on every pass.
    while (!loop.exit_requested) {
        glfwGetError(nullptr);  // only errors raised by the polling itself count below
        glfwPollEvents();
        if (termination_requested != 0) {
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
    glfwTerminate();
    return status;
}

}  // namespace motestudio
