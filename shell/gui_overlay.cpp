#include "shell/gui_overlay.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "editor_panels/dress.h"
#include "editor_panels/fonts.h"
#include "gui/gui_geometry.h"

namespace motestudio {
namespace {

float content_scale(GLFWwindow* window) {
    float x = 1.0f, y = 1.0f;
    glfwGetWindowContentScale(window, &x, &y);
    return std::isfinite(x) && x > 0.0f ? x : 1.0f;
}

// The toolkit's GLFW integration reads the pointer only while the window has input focus or
// after it saw the pointer enter. Without a window manager (a bare X server) neither need hold,
// and a click would then land where the pointer was last seen; so the pointer is read here
// whenever it lies over the window.
void read_pointer_without_focus(GLFWwindow* window, int width, int height) {
    ImGuiIO& io = ImGui::GetIO();
    if (io.MousePos.x != -FLT_MAX && io.MousePos.y != -FLT_MAX) {
        return;
    }
    double x = 0.0, y = 0.0;
    glfwGetCursorPos(window, &x, &y);
    if (x >= 0.0 && y >= 0.0 && x < double(width) && y < double(height)) {
        io.MousePos = ImVec2(float(x), float(y));
    }
}

// Keys, mouse buttons, pointer moves and text wait in the overlay's queue (the context's user
// data) for their frame.
std::deque<InputEvent>& pending_input() {
    return *static_cast<std::deque<InputEvent>*>(ImGui::GetIO().UserData);
}

void queue_key(GLFWwindow*, int key, int scancode, int action, int mods) {
    if (action == GLFW_REPEAT) {
        return;  // the toolkit repeats held keys itself
    }
    pending_input().push_back({.kind = InputEvent::Kind::key,
                               .key = key,
                               .scancode = scancode,
                               .down = action == GLFW_PRESS,
                               .mods = mods});
}

void queue_mouse_button(GLFWwindow*, int button, int action, int mods) {
    pending_input().push_back({.kind = InputEvent::Kind::mouse_button,
                               .key = button,
                               .down = action == GLFW_PRESS,
                               .mods = mods});
}

void queue_character(GLFWwindow*, unsigned codepoint) {
    pending_input().push_back({.kind = InputEvent::Kind::character, .codepoint = codepoint});
}

// Only the last of a run of moves matters; a run of moves between two frames is one event.
void queue_pointer(float x, float y) {
    std::deque<InputEvent>& pending = pending_input();
    if (!pending.empty() && pending.back().kind == InputEvent::Kind::pointer) {
        pending.pop_back();
    }
    pending.push_back({.kind = InputEvent::Kind::pointer, .x = x, .y = y});
}

void queue_cursor_position(GLFWwindow*, double x, double y) {
    queue_pointer(static_cast<float>(x), static_cast<float>(y));
}

void queue_cursor_enter(GLFWwindow* window, int entered) {
    ImGui_ImplGlfw_CursorEnterCallback(window, entered);
    if (entered == 0) {
        queue_pointer(-FLT_MAX, -FLT_MAX);
    }
}

}  // namespace

void GuiContextDeleter::operator()(ImGuiContext* context) const {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context);
    if (ImGui::GetIO().BackendPlatformUserData != nullptr) {
        ImGui_ImplGlfw_Shutdown();
    }
    ImGui::DestroyContext(context);
    if (previous != context) {
        ImGui::SetCurrentContext(previous);
    }
}

GuiOverlay create_gui_overlay(const GuiOverlayInitInfo& info) {
    GuiOverlay overlay;
    overlay.context = GuiContext(ImGui::CreateContext());
    ImGui::SetCurrentContext(overlay.context.get());
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing is remembered between runs
    io.LogFilename = nullptr;
    editor_panels::dress(overlay.context.get(), 1.0f);

    overlay.pixels_per_point = content_scale(info.window);
    editor_panels::load_fonts(io, overlay.pixels_per_point);
    ImGui_ImplGlfw_InitForOther(info.window, /*install_callbacks=*/true);
    // In place of the integration's own key and text callbacks, which the integration's
    // shutdown removes again.
    io.UserData = overlay.pending_keys.get();
    glfwSetKeyCallback(info.window, queue_key);
    glfwSetCharCallback(info.window, queue_character);
    glfwSetMouseButtonCallback(info.window, queue_mouse_button);
    glfwSetCursorPosCallback(info.window, queue_cursor_position);
    glfwSetCursorEnterCallback(info.window, queue_cursor_enter);

    overlay.gui_renderer =
        create_gui_renderer({.device = info.device,
                             .queue = info.queue,
                             .target_format = info.target_format,
                             .target_is_srgb = is_srgb_format(info.target_format)});
    upload_fonts(overlay.gui_renderer, *io.Fonts);
    return overlay;
}

void begin_gui_frame(GuiOverlay& overlay, GLFWwindow* window) {
    ImGui::SetCurrentContext(overlay.context.get());
    ImGuiIO& io = ImGui::GetIO();
    const float scale = content_scale(window);
    if (scale != overlay.pixels_per_point) {
        overlay.pixels_per_point = scale;
        editor_panels::load_fonts(io, scale);
        upload_fonts(overlay.gui_renderer, *io.Fonts);
    }

    deliver_frame_events(io, take_frame_events(*overlay.pending_keys, overlay.taking),
                         overlay.mouse);
    ImGui_ImplGlfw_NewFrame();
    // The integration reads the buttons and the pointer as they are now; the GUI sees them as
    // the frame's events left them.
    for (std::size_t i = 0; i < overlay.mouse.down.size(); ++i) {
        io.MouseDown[i] = overlay.mouse.down[i];
    }
    if (overlay.mouse.pointer) {
        io.MousePos = *overlay.mouse.pointer;
    }
    io.MouseDoubleClickTime = overlay.double_click_time.take(
        std::max(0.0f, io.DeltaTime - std::exchange(overlay.rested_seconds, 0.0f)));
    int window_width = 0, window_height = 0, pixel_width = 0, pixel_height = 0;
    glfwGetWindowSize(window, &window_width, &window_height);
    glfwGetFramebufferSize(window, &pixel_width, &pixel_height);
    read_pointer_without_focus(window, window_width, window_height);
    const GuiGeometry geometry =
        gui_geometry(window_width, window_height, pixel_width, pixel_height, scale);
    io.DisplaySize = geometry.display_size;
    io.DisplayFramebufferScale = geometry.framebuffer_scale;
    if (io.MousePos.x != -FLT_MAX && io.MousePos.y != -FLT_MAX) {
        io.MousePos.x *= geometry.points_per_coordinate;
        io.MousePos.y *= geometry.points_per_coordinate;
    }
}

void begin_root_region() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("motestudio_root", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoNavFocus | ImGuiWindowFlags_NoScrollWithMouse |
                     ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar(3);
}

void end_root_region() {
    ImGui::End();
}

}  // namespace motestudio
