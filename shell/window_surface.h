#pragma once
// GLFW glue for WebGPU: the window the editor draws into and the surface that presents it.
// The window is created without a client API (WebGPU owns the drawing); the surface comes from
// its Wayland surface when GLFW runs on Wayland, else from its X11 window.

#include <expected>
#include <string>

#include "gpu/handles.h"

struct GLFWwindow;

namespace motestudio {

// A resizable, decorated window with the given title and no client API; the error is GLFW's
// description. glfwInit must have succeeded.
std::expected<GLFWwindow*, std::string> create_window(const char* title, int width, int height);

// A surface presenting to `window`.
std::expected<gpu::Surface, std::string> create_window_surface(WGPUInstance instance,
                                                               GLFWwindow* window);

// The window's client size in physical pixels (the framebuffer size).
struct PixelSize {
    uint32_t width = 0;
    uint32_t height = 0;
};
PixelSize framebuffer_size(GLFWwindow* window);

}  // namespace motestudio
