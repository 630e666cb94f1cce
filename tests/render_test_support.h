#pragma once
// Offscreen targets, one-pass rendering and readback on the headless device, shared by the
// renderer and overlay tests. One device per test program: creating it is the slow part.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include "gpu/gpu.h"
#include "gpu_test_context.h"

namespace render_test {

// The suite's device; every test starts with an empty error sink and must end with one.
class GpuTest : public ::testing::Test {
  protected:
    void SetUp() override { context().errors->clear(); }
    void TearDown() override {
        gpu::process_events(context().instance.get());
        EXPECT_TRUE(context().errors->empty()) << context().errors->describe();
    }

    static const gpu::GpuContext& context() { return gpu_test::shared_context(); }
    static WGPUDevice device() { return context().device.get(); }
    static WGPUQueue queue() { return context().queue.get(); }
};

struct Target {
    gpu::Texture texture;
    gpu::TextureView view;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

inline Target make_target(WGPUDevice device, std::uint32_t width, std::uint32_t height,
                          WGPUTextureFormat format = WGPUTextureFormat_RGBA8UnormSrgb) {
    WGPUTextureDescriptor descriptor{
        .label = gpu::to_wgpu("render_test_target"),
        .usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc,
        .dimension = WGPUTextureDimension_2D,
        .size = {width, height, 1},
        .format = format,
    };
    Target target;
    target.texture = gpu::Texture::adopt(wgpuDeviceCreateTexture(device, &descriptor));
    target.view = gpu::TextureView::adopt(wgpuTextureCreateView(target.texture.get(), nullptr));
    target.width = width;
    target.height = height;
    return target;
}

// One render pass that clears `target` to `clear` and lets `record` draw, submitted at once.
inline void render(WGPUDevice device, WGPUQueue queue, const Target& target, WGPUColor clear,
                   const std::function<void(WGPURenderPassEncoder)>& record) {
    gpu::CommandEncoder encoder =
        gpu::CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(device, nullptr));
    WGPURenderPassColorAttachment attachment{
        .view = target.view.get(),
        .loadOp = WGPULoadOp_Clear,
        .storeOp = WGPUStoreOp_Store,
        .clearValue = clear,
    };
    WGPURenderPassDescriptor pass_descriptor{
        .label = gpu::to_wgpu("render_test_pass"),
        .colorAttachmentCount = 1,
        .colorAttachments = &attachment,
    };
    gpu::RenderPassEncoder pass = gpu::RenderPassEncoder::adopt(
        wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_descriptor));
    record(pass.get());
    wgpuRenderPassEncoderEnd(pass.get());
    gpu::CommandBuffer commands =
        gpu::CommandBuffer::adopt(wgpuCommandEncoderFinish(encoder.get(), nullptr));
    WGPUCommandBuffer raw = commands.get();
    wgpuQueueSubmit(queue, 1, &raw);
}

// sRGB encoding of a linear value as an 8-bit channel, as an sRGB target stores it.
inline int srgb_byte(double linear) {
    double c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return static_cast<int>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
}

}  // namespace render_test
