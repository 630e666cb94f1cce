/*
 * Opens a GLFW window with no graphics context and wraps its native handles in a WebGPU surface.
 * The window comes first, since the surface is built from that window's display and window
 * handles. Failures come back as strings in the expected result, while the size query has no error
 * path and yields zeros instead.
 */
#include "shell/window_surface.h"

#include <dlfcn.h>

#include <GLFW/glfw3.h>

#include "gpu/strings.h"

namespace motestudio {
namespace {

// GLFW leaves the description null when no error is pending, so the fallback keeps the message
// from being empty. The text is copied because GLFW owns it and may replace it at the next error.
std::string glfw_error(const char* fallback) {
    const char* description = nullptr;
    glfwGetError(&description);
    return description != nullptr ? std::string(description) : std::string(fallback);
}

// GLFW 3.3 is built for one window system, and a build exports only that system's native
// accessors, so they are looked up at run time rather than linked.
template <typename Function>
Function native_function(const char* name) {
    // Yields null when no loaded library exports the name, so test the result before calling it.
    // Nothing checks that Function matches the real signature.
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

std::expected<GLFWwindow*, std::string> create_window(const char* title, int width, int height) {
    // Hints persist between windows, so earlier ones are cleared first.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_DECORATED, GLFW_TRUE);
    GLFWwindow* window = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (window == nullptr) {
        return std::unexpected(glfw_error("could not create the window"));
    }
    return window;
}

std::expected<gpu::Surface, std::string> create_window_surface(WGPUInstance instance,
                                                               GLFWwindow* window) {
    using WaylandDisplayFunction = void* (*)();
    using WaylandWindowFunction = void* (*)(GLFWwindow*);
    using X11DisplayFunction = void* (*)();
    using X11WindowFunction = unsigned long (*)(GLFWwindow*);

    // Both structs live outside the branches because the descriptor keeps a pointer into one of
    // them until the surface is created.
    WGPUSurfaceSourceWaylandSurface wayland{};
    WGPUSurfaceSourceXlibWindow xlib{};
    WGPUSurfaceDescriptor descriptor{.label = gpu::to_wgpu("motestudio_surface")};

    auto wayland_display = native_function<WaylandDisplayFunction>("glfwGetWaylandDisplay");
    auto wayland_window = native_function<WaylandWindowFunction>("glfwGetWaylandWindow");
    auto x11_display = native_function<X11DisplayFunction>("glfwGetX11Display");
    auto x11_window = native_function<X11WindowFunction>("glfwGetX11Window");
    // Finding the symbols does not prove that Wayland is in use; a non-null display does.
    if (wayland_display != nullptr && wayland_window != nullptr && wayland_display() != nullptr) {
        wayland.display = wayland_display();
        wayland.surface = wayland_window(window);
        descriptor.nextInChain = &wayland.chain;
    } else if (x11_display != nullptr && x11_window != nullptr && x11_display() != nullptr) {
        xlib.display = x11_display();
        xlib.window = x11_window(window);
        descriptor.nextInChain = &xlib.chain;
    } else {
        return std::unexpected(
            std::string("the window system is neither X11 nor Wayland; no surface for it"));
    }
    gpu::Surface surface = gpu::Surface::adopt(wgpuInstanceCreateSurface(instance, &descriptor));
    if (!surface) {
        return std::unexpected(std::string("could not create a GPU surface for the window"));
    }
    return surface;
}

PixelSize framebuffer_size(GLFWwindow* window) {
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    // Clamping precedes the cast because -1 would otherwise become 4294967295. A minimised window
    // can report 0 by 0.
    return {static_cast<uint32_t>(width > 0 ? width : 0),
            static_cast<uint32_t>(height > 0 ? height : 0)};
}

}  // namespace motestudio
