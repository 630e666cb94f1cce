#include "shell/state.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "editor/src/ui/editor_frame.h"
#include "file_portal/session_bus.h"
#include "gpu/clear_pass.h"
#include "gpu/gpu.h"
#include "gpu/surface.h"
#include "shell/window_surface.h"

namespace motestudio {
namespace {

// Replaces a lost surface by a new one for the same window, configured as before. On failure
// the state is left without a surface.
std::expected<void, std::string> recreate_surface(State& state) {
    if (state.surface) {
        // A window takes one surface at a time.
        wgpuSurfaceUnconfigure(state.surface.get());
        state.surface = {};
    }
    auto surface = create_window_surface(state.gpu.instance.get(), state.window.get());
    if (!surface) {
        return std::unexpected(surface.error());
    }
    WGPUDevice device = state.gpu.device.get();
    wgpuDevicePushErrorScope(device, WGPUErrorFilter_Validation);
    wgpuSurfaceConfigure(surface->get(), &state.config);
    auto refused = gpu::pop_error_scope(state.gpu.instance.get(), device);
    if (!refused) {
        return std::unexpected(refused.error());
    }
    if (*refused) {
        return std::unexpected((*refused)->message);
    }
    state.surface = std::move(*surface);
    return {};
}

}  // namespace

std::expected<State, std::string> build_state(const std::optional<std::string>& path) {
    State state;

    // The window, without a client API: WebGPU draws into it.
    state.title = "brinmote editor";
    auto window = create_window(state.title.c_str(), 1280, 800);
    if (!window) {
        return std::unexpected(window.error());
    }
    state.window = SharedWindow(*window, glfwDestroyWindow);
    const PixelSize size = framebuffer_size(*window);

    // The WebGPU instance, the window's surface, then the adapter, the device (labelled "device")
    // and its queue for that surface.
    auto instance = gpu::create_instance();
    if (!instance) {
        return std::unexpected(instance.error());
    }
    auto surface = create_window_surface(instance->get(), *window);
    if (!surface) {
        return std::unexpected(surface.error());
    }
    auto context = gpu::create_context(std::move(*instance), surface->get(), "device");
    if (!context) {
        return std::unexpected(context.error());
    }
    state.gpu = std::move(*context);
    state.surface = std::move(*surface);

    // The surface's format and configuration (each zero dimension becomes 1). This Dawn has no
    // frame-latency setting; FIFO presentation paces the frames.
    auto config = gpu::configure_surface(state.surface.get(), state.gpu.adapter.get(),
                                         state.gpu.device.get(), size.width, size.height);
    if (!config) {
        return std::unexpected(config.error());
    }
    state.config = *config;

    // The GUI: ImGui's context, fonts and style, its GLFW integration and our WebGPU renderer.
    state.overlay = create_gui_overlay({.window = *window,
                                        .device = state.gpu.device.get(),
                                        .queue = state.gpu.queue.get(),
                                        .target_format = state.config.format});

    // The editor, drawing with the surface's format, then the file named on the command line.
    state.editor.emplace(state.gpu.device.get(), state.gpu.queue.get(), state.config.format);
    // Files are chosen in the desktop's own dialog where the session bus offers one.
    if (file_portal::PortalBus bus = file_portal::session_bus(); !bus.address.empty()) {
        state.editor->editor().chooser.portal_bus = std::move(bus);
    }
    if (path) {
        state.editor->open(*path);
    }
    return state;
}

void resize(State& state, uint32_t width, uint32_t height) {
    state.config.width = width;
    state.config.height = height;
    if (state.surface) {
        wgpuSurfaceConfigure(state.surface.get(), &state.config);
    }
}

bool render(State& state) {
    gpu::process_events(state.gpu.instance.get());

    // The GUI frame: input in, the editor's panel laid out and its preview rendered, then ImGui
    // tessellates; the GLFW integration has already applied the cursor shape.
    begin_gui_frame(state.overlay, state.window.get());
    ImGui::NewFrame();
    // The editor lays out its panel, advances the simulation and renders the preview, whose GPU
    // work it submits before the GUI is drawn.
    begin_root_region();
    brinmote_editor::build_editor_frame(*state.editor);
    end_root_region();
    // Set only when it changes: window managers redraw the title bar on every call.
    if (std::string title = brinmote_editor::window_title(state.editor->editor());
        title != state.title) {
        glfwSetWindowTitle(state.window.get(), title.c_str());
        state.title = std::move(title);
    }
    ImGui::Render();
    const ImDrawData* draw_data = ImGui::GetDrawData();

    // The surface texture to draw into; without a surface the frame goes as if it had been lost.
    WGPUSurfaceTexture surface_texture{};
    surface_texture.status = WGPUSurfaceGetCurrentTextureStatus_Lost;
    if (state.surface) {
        wgpuSurfaceGetCurrentTexture(state.surface.get(), &surface_texture);
    }
    const gpu::Texture texture = gpu::Texture::adopt(surface_texture.texture);
    const auto now = gpu::SurfaceRecovery::Clock::now();
    switch (gpu::next_surface_step(state.surface_recovery, surface_texture.status, now)) {
        case gpu::SurfaceStep::draw:
            break;
        case gpu::SurfaceStep::reconfigure:
            wgpuSurfaceConfigure(state.surface.get(), &state.config);
            return false;
        case gpu::SurfaceStep::recreate: {
            const auto made = recreate_surface(state);
            if (gpu::note_recreation(state.surface_recovery, made.has_value(), now)) {
                std::fprintf(stderr,
                             "the window's surface was lost and could not be made again: %s; "
                             "trying again every second\n",
                             made.error().c_str());
            }
            return false;
        }
        case gpu::SurfaceStep::skip:
            return false;
    }

    // A view of it, a command encoder, and the GUI's vertex and index buffers and its paint
    // callbacks prepared.
    const gpu::TextureView view =
        gpu::TextureView::adopt(wgpuTextureCreateView(texture.get(), nullptr));
    WGPUDevice device = state.gpu.device.get();
    gpu::CommandEncoder encoder =
        gpu::CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(device, nullptr));
    const TargetSize target{wgpuTextureGetWidth(texture.get()),
                            wgpuTextureGetHeight(texture.get())};
    std::vector<gpu::CommandBuffer> extra =
        prepare_frame(state.overlay.gui_renderer, draw_data, encoder.get());

    // The GUI pass onto the surface, cleared first; the callbacks' buffers are submitted before
    // ours.
    gpu::clear_pass_and_submit(
        state.gpu.queue.get(), encoder.get(), view.get(), {0.0, 0.0, 0.0, 1.0},
        "motestudio_gui_pass",
        [&](WGPURenderPassEncoder pass) {
            render_draw_data(state.overlay.gui_renderer, draw_data, pass, target);
        },
        extra);

    // The frame goes to the screen.
    wgpuSurfacePresent(state.surface.get());
    return true;
}

}  // namespace motestudio
