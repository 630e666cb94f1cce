#pragma once
// The application handler of the event loop: builds the State on the first resume
// notification and routes window events to it.

#include <optional>
#include <string>

#include "shell/state.h"

namespace motestudio {

// What the shell asks of the loop.
struct EventLoop {
    bool exit_requested = false;
    bool redraw_requested = false;
    // Frames in a row that had nothing to do: the loop rests once there were a few.
    int quiet_frames = 0;
    void exit() { exit_requested = true; }
};

enum class WindowEventKind { resized, close_requested, redraw_requested };

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::redraw_requested;
    int width = 0;  // resized: the new client size in physical pixels
    int height = 0;
};

struct App {
    std::optional<State> state;
    std::optional<std::string> path;  // the file named on the command line

    void resumed(EventLoop& loop);
    void window_event(EventLoop& loop, const WindowEvent& event);
    void about_to_wait(EventLoop& loop);
};

// The process: creates the loop (GLFW), runs it with a fresh App and returns the exit status.
int run(int argc, char** argv);

}  // namespace motestudio
