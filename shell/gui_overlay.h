#pragma once
// The GUI of the window: the ImGui context (dressed), its GLFW input integration and our
// WebGPU renderer, plus the GUI scale of the last frame.

#include <imgui.h>

#include <array>
#include <deque>
#include <memory>

#include "gui/gui_renderer.h"
#include "shell/key_queue.h"

struct GLFWwindow;

namespace motestudio {

// Shuts the GLFW integration down (when it was set up) and destroys the context.
struct GuiContextDeleter {
    void operator()(ImGuiContext* context) const;
};
using GuiContext = std::unique_ptr<ImGuiContext, GuiContextDeleter>;

struct GuiOverlay {
    // Keyboard, mouse and text input waiting for its frame; outlives the context, whose
    // callbacks fill it.
    std::unique_ptr<std::deque<InputEvent>> pending_keys =
        std::make_unique<std::deque<InputEvent>>();
    // The mouse buttons and pointer as the delivered events left them, which is what the GUI
    // sees.
    QueuedMouse mouse;
    FrameTaking taking;
    DoubleClickTime double_click_time;
    // Seconds the loop rested, waiting for events, since the last frame: no frame time, so no
    // part of the double-click time.
    float rested_seconds = 0.0f;
    GuiContext context;
    GuiRenderer gui_renderer;
    // Physical pixels per GUI point of the last frame; the fonts are rasterised for it.
    float pixels_per_point = 1.0f;
};

struct GuiOverlayInitInfo {
    GLFWwindow* window = nullptr;
    WGPUDevice device = nullptr;
    WGPUQueue queue = nullptr;
    WGPUTextureFormat target_format = WGPUTextureFormat_Undefined;
};

// Creates the context, dresses it for the desktop's theme, loads the fonts for the window's
// content scale and installs the GLFW integration's input callbacks (mouse, keys, text, focus);
// keys, mouse buttons, pointer moves and text reach the GUI through the overlay's queue.
GuiOverlay create_gui_overlay(const GuiOverlayInitInfo& info);

// Starts a GUI frame: collects the input since the last frame and sizes the GUI in points
// (physical pixels / content scale), re-rasterising the fonts when the scale changed.
void begin_gui_frame(GuiOverlay& overlay, GLFWwindow* window);

// The root layout region handed to the editor every frame: a borderless window covering the
// whole display, without padding. It draws no background: the editor lays out its side panel
// and preview in it and paints the panel fill around the preview, whose image covers the rest.
// Call between NewFrame and Render; pair with end_root_region.
void begin_root_region();
void end_root_region();

}  // namespace motestudio
