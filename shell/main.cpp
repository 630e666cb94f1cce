// motestudio, placeholder shell: opens the editor window and clears it through WebGPU every
// frame until the window is closed. The editor itself replaces this loop.
#include <cstdio>
#include <string>

#include <GLFW/glfw3.h>

#include "gpu/gpu.h"
#include "shell/window_surface.h"

namespace {

constexpr WGPUColor k_clear_color{0.10, 0.30, 0.55, 1.0};

struct Placeholder {
    GLFWwindow* window = nullptr;
    gpu::GpuContext gpu;
    gpu::Surface surface;
    WGPUSurfaceConfiguration config{};
};

std::expected<void, std::string> start(Placeholder& app) {
    auto window = motestudio::create_window("brinmote editor", 1280, 800);
    if (!window) {
        return std::unexpected(window.error());
    }
    app.window = *window;
    auto instance = gpu::create_instance();
    if (!instance) {
        return std::unexpected(instance.error());
    }
    auto surface = motestudio::create_window_surface(instance->get(), app.window);
    if (!surface) {
        return std::unexpected(surface.error());
    }
    app.surface = std::move(*surface);
    auto context = gpu::create_context(std::move(*instance), app.surface.get());
    if (!context) {
        return std::unexpected(context.error());
    }
    app.gpu = std::move(*context);
    const motestudio::PixelSize size = motestudio::framebuffer_size(app.window);
    auto config = gpu::configure_surface(app.surface.get(), app.gpu.adapter.get(),
                                         app.gpu.device.get(), size.width, size.height);
    if (!config) {
        return std::unexpected(config.error());
    }
    app.config = *config;
    return {};
}

void draw_frame(Placeholder& app) {
    WGPUSurfaceTexture acquired{};
    wgpuSurfaceGetCurrentTexture(app.surface.get(), &acquired);
    gpu::Texture texture = gpu::Texture::adopt(acquired.texture);
    if (acquired.status == WGPUSurfaceGetCurrentTextureStatus_Outdated) {
        wgpuSurfaceConfigure(app.surface.get(), &app.config);
        return;
    }
    if (acquired.status != WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal &&
        acquired.status != WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal) {
        return;  // lost frames are skipped silently; the next one tries again
    }
    gpu::TextureView view = gpu::TextureView::adopt(wgpuTextureCreateView(texture.get(), nullptr));
    gpu::CommandEncoder encoder =
        gpu::CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(app.gpu.device.get(), nullptr));
    WGPURenderPassColorAttachment color{.view = view.get(),
                                        .loadOp = WGPULoadOp_Clear,
                                        .storeOp = WGPUStoreOp_Store,
                                        .clearValue = k_clear_color};
    WGPURenderPassDescriptor pass_descriptor{.label = gpu::to_wgpu("motestudio_clear_pass"),
                                             .colorAttachmentCount = 1,
                                             .colorAttachments = &color};
    gpu::RenderPassEncoder pass = gpu::RenderPassEncoder::adopt(
        wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_descriptor));
    wgpuRenderPassEncoderEnd(pass.get());
    gpu::CommandBuffer commands =
        gpu::CommandBuffer::adopt(wgpuCommandEncoderFinish(encoder.get(), nullptr));
    WGPUCommandBuffer raw = commands.get();
    wgpuQueueSubmit(app.gpu.queue.get(), 1, &raw);
    wgpuSurfacePresent(app.surface.get());
}

}  // namespace

int main() {
    if (glfwInit() != GLFW_TRUE) {
        const char* description = nullptr;
        glfwGetError(&description);
        std::fprintf(stderr, "failed to create event loop: %s\n",
                     description != nullptr ? description : "GLFW could not start");
        return 1;
    }
    GLFWwindow* window = nullptr;
    {
        Placeholder app;
        auto started = start(app);
        window = app.window;
        if (!started) {
            std::fprintf(stderr, "failed to initialize editor: %s\n", started.error().c_str());
        } else {
            motestudio::PixelSize last = motestudio::framebuffer_size(app.window);
            while (glfwWindowShouldClose(app.window) == GLFW_FALSE) {
                glfwPollEvents();
                const motestudio::PixelSize size = motestudio::framebuffer_size(app.window);
                // A minimised window reports a zero size: keep the previous configuration.
                if (size.width != 0 && size.height != 0 &&
                    (size.width != last.width || size.height != last.height)) {
                    app.config.width = size.width;
                    app.config.height = size.height;
                    wgpuSurfaceConfigure(app.surface.get(), &app.config);
                    last = size;
                }
                draw_frame(app);
                gpu::process_events(app.gpu.instance.get());
            }
        }
    }  // the GPU objects go before the window they present to
    if (window != nullptr) {
        glfwDestroyWindow(window);
    }
    glfwTerminate();
    return 0;
}
