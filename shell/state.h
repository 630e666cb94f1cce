#pragma once
// Everything the shell creates for its one window, built on the first resume notification:
// window, GPU device and queue, surface and its configuration, the GUI overlay and the editor.

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "editor/src/app/editor_app.h"
#include "gpu/device.h"
#include "gpu/surface_recovery.h"
#include "shell/gui_overlay.h"

struct GLFWwindow;

namespace motestudio {

using SharedWindow = std::shared_ptr<GLFWwindow>;

// Fields in declaration order; they are released in reverse, the window last.
struct State {
    SharedWindow window;
    gpu::GpuContext gpu;   // instance, adapter, device, queue and the error sink
    gpu::Surface surface;  // empty while a lost surface could not be made again
    WGPUSurfaceConfiguration config{};
    gpu::SurfaceRecovery surface_recovery;
    GuiOverlay overlay;
    std::optional<brinmote_editor::EditorApp> editor;  // set once start-up has succeeded
    std::string title;                                 // the window's title as last set
};

// Builds the state in start-up order and opens `path` in the editor when there is one; the
// error text names the first step that failed. Every object made before a failing step is
// released.
std::expected<State, std::string> build_state(const std::optional<std::string>& path);

// A resize to a non-zero size: reconfigures the surface at the new size.
void resize(State& state, uint32_t width, uint32_t height);

// One frame: the GUI pass, then the GUI drawn onto the surface and presented; the window title
// follows the editor's (file name and unsaved mark). Frames whose surface texture cannot be
// acquired are skipped (an outdated surface is reconfigured); a lost surface is made again, at
// most once a second, and a failure to do so is printed once. False when the frame was skipped.
bool render(State& state);

}  // namespace motestudio
