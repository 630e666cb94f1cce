// The colour strip drawn by the GUI renderer on the headless GPU and read back: every pixel
// column shows the gradient as the simulation samples it at that column.
#include "editor/src/ui/gradient_strip.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/src/ui/graph_math.h"
#include "editor/src/ui/widgets.h"
#include "editor_panels/fonts.h"
#include "gpu/gpu.h"
#include "gui/gui_renderer.h"
#include "math/srgb.h"
#include "tests/gpu_test_context.h"

namespace {

using brinmote::Color;
using brinmote::Gradient;

// Layout is in points and the texture in pixels, so at scale 2 this strip fills a target of 400 by
// 80 pixels.
constexpr float k_width = 200.0f;  // points
constexpr float k_height = 40.0f;

// One way of drawing the strip: the texture's format, the pixels per point, and a name that marks
// failures in the trace.
struct Target {
    WGPUTextureFormat format;
    float scale;
    const char* name;
};

// The strip alone in a window over the whole display, drawn into a texture and read back.
gpu::Rgba8Image draw_strip(const Target& target, Gradient gradient) {
    gpu::GpuContext& context = gpu_test::shared_context();
    // CreateContext makes the new context current only when none is, so the DestroyContext at the
    // end is what lets the next call's GetIO reach its own context.
    ImGuiContext* imgui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // With no ini file ImGui neither loads nor saves window positions, so runs do not affect each
    // other.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(k_width, k_height);
    io.DisplayFramebufferScale = ImVec2(target.scale, target.scale);
    io.DeltaTime = 1.0f / 60.0f;
    // The atlas has to be filled before upload_fonts copies it to the GPU and before NewFrame,
    // which needs built fonts.
    editor_panels::load_fonts(io, target.scale);
    motestudio::GuiRenderer renderer = motestudio::create_gui_renderer(
        {.device = context.device.get(),
         .queue = context.queue.get(),
         .target_format = target.format,
         .target_is_srgb = motestudio::is_srgb_format(target.format),
         .dithering = false});
    motestudio::upload_fonts(renderer, *io.Fonts);
    const motestudio::TargetSize size{static_cast<uint32_t>(k_width * target.scale),
                                      static_cast<uint32_t>(k_height * target.scale)};

    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    // Begin reads the padding, so it is pushed before and can be popped right after. With zero
    // padding the strip starts at (0, 0), as in the rectangle the tests hand to
    // gradient_strip_layout.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("strip", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::PopStyleVar();
    brinmote_editor::ListEdit<brinmote::GradientStop> state;
    std::optional<std::size_t> open_picker;
    // The stops are passed as a modifiable list. They belong to this function's own copy, so the
    // gradient a test compares against stays as it was.
    brinmote_editor::gradient_strip(gradient.stops, state, open_picker);
    ImGui::End();
    ImGui::Render();

    // RenderAttachment is needed for the pass and CopySrc for copying the pixels back out.
    const WGPUTextureDescriptor texture_descriptor{
        .label = gpu::to_wgpu("strip_target"),
        .usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc,
        .dimension = WGPUTextureDimension_2D,
        .size = {size.width, size.height, 1},
        .format = target.format,
    };
    const gpu::Texture texture =
        gpu::Texture::adopt(wgpuDeviceCreateTexture(context.device.get(), &texture_descriptor));
    const gpu::TextureView view =
        gpu::TextureView::adopt(wgpuTextureCreateView(texture.get(), nullptr));
    const gpu::CommandEncoder encoder =
        gpu::CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(context.device.get(), nullptr));
    // This comes before the pass begins, because an encoder takes no other commands while a pass
    // on it is open.
    const std::vector<gpu::CommandBuffer> extra =
        motestudio::prepare_frame(renderer, ImGui::GetDrawData(), encoder.get());
    // Clearing to opaque black means pixels the strip does not cover read as 0 in the colour
    // channels.
    const WGPURenderPassColorAttachment attachment{
        .view = view.get(),
        .loadOp = WGPULoadOp_Clear,
        .storeOp = WGPUStoreOp_Store,
        .clearValue = {0.0, 0.0, 0.0, 1.0},
    };
    const WGPURenderPassDescriptor pass_descriptor{
        .label = gpu::to_wgpu("strip_pass"),
        .colorAttachmentCount = 1,
        .colorAttachments = &attachment,
    };
    WGPURenderPassEncoder pass = wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_descriptor);
    motestudio::render_draw_data(renderer, ImGui::GetDrawData(), pass, size);
    // The pass must be ended before the encoder can be finished. It is a raw handle without an
    // owning wrapper, so it is released by hand.
    wgpuRenderPassEncoderEnd(pass);
    wgpuRenderPassEncoderRelease(pass);
    // Holds plain handles only; extra and own keep the buffers alive until the submit. The queue
    // runs them in this order, so the renderer's preparation comes before the pass that uses it.
    std::vector<WGPUCommandBuffer> buffers;
    for (const gpu::CommandBuffer& buffer : extra) {
        buffers.push_back(buffer.get());
    }
    const gpu::CommandBuffer own =
        gpu::CommandBuffer::adopt(wgpuCommandEncoderFinish(encoder.get(), nullptr));
    buffers.push_back(own.get());
    wgpuQueueSubmit(context.queue.get(), buffers.size(), buffers.data());
    auto image = gpu::read_rgba8(context, texture.get());
    // The draw data belongs to the context, so it is destroyed only after rendering.
    ImGui::DestroyContext(imgui);
    // An ASSERT cannot be used in a function that returns a value. A failed read is reported here
    // and gives an empty image, which the tests stop at by checking the width.
    EXPECT_TRUE(image.has_value()) << image.error();
    return image.value_or(gpu::Rgba8Image{});
}

int encoded(float linear) {
    return static_cast<int>(std::lround(srgb::encode(linear) * 255.0f));
}

// The same bytes are expected from both formats, although an sRGB target encodes on write and a
// plain one stores what the shader returns. The third entry has two pixel columns per point.
const std::vector<Target> k_targets = {
    {WGPUTextureFormat_RGBA8Unorm, 1.0f, "rgba8unorm x1"},
    {WGPUTextureFormat_RGBA8UnormSrgb, 1.0f, "rgba8unorm-srgb x1"},
    {WGPUTextureFormat_RGBA8Unorm, 2.0f, "rgba8unorm x2"},
};

TEST(GradientStrip, EveryPixelColumnShowsTheGradientSampledThere) {
    // Stops close together and a step, where a strip that blended between its ends in the GUI's
    // colours, or sampled at column edges, would be off.
    const Gradient gradient{{{0.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
                             {0.3f, {0.0f, 0.6f, 0.1f, 1.0f}},
                             {0.32f, {0.9f, 0.9f, 0.9f, 1.0f}},
                             {0.7f, {0.0f, 0.0f, 1.0f, 1.0f}},
                             {0.7f, {1.0f, 1.0f, 0.0f, 1.0f}},
                             {1.0f, {0.05f, 0.02f, 0.3f, 1.0f}}}};
    for (const Target& target : k_targets) {
        SCOPED_TRACE(target.name);
        // The context is shared, so errors left from earlier drawing are dropped before this
        // target is checked.
        gpu_test::shared_context().errors->clear();
        const gpu::Rgba8Image image = draw_strip(target, gradient);
        ASSERT_GT(image.width, 0u);
        const brinmote_editor::StripLayout layout =
            brinmote_editor::gradient_strip_layout(ImRect(0, 0, k_width, k_height));
        // The layout is in points; multiplying by the scale gives the pixel column of the strip's
        // left edge.
        const auto first = static_cast<uint32_t>(layout.strip.Min.x * target.scale);
        const auto columns =
            static_cast<std::size_t>(std::lround(layout.strip.GetWidth() * target.scale));
        const auto row = static_cast<uint32_t>(layout.strip.GetCenter().y * target.scale);
        for (std::size_t column = 0; column < columns; ++column) {
            // The expected colour is taken at the column's middle: with 4 columns, column 0
            // samples at 0.125.
            const Color want = gradient.sample(brinmote_editor::column_time(column, columns));
            const uint8_t* got = image.at(first + static_cast<uint32_t>(column), row);
            for (int channel = 0; channel < 3; ++channel) {
                // One step of 255 is allowed for rounding differences between the GPU and
                // encoded().
                EXPECT_NEAR(got[channel], encoded(want[channel]), 1)
                    << "column " << column << " channel " << channel;
            }
        }
        EXPECT_TRUE(gpu_test::shared_context().errors->empty())
            << gpu_test::shared_context().errors->describe();
    }
}

TEST(GradientStrip, AlphaShowsTheCheckerboardThrough) {
    const Gradient clear = Gradient::linear({0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f});
    // The first target has scale 1, so points from the layout serve directly as pixel positions
    // below.
    const gpu::Rgba8Image image = draw_strip(k_targets[0], clear);
    ASSERT_GT(image.width, 0u);
    const brinmote_editor::StripLayout layout =
        brinmote_editor::gradient_strip_layout(ImRect(0, 0, k_width, k_height));
    // Along one row the squares alternate between two greys; a strip that ignored alpha would
    // be black throughout.
    const auto row = static_cast<uint32_t>(layout.strip.Min.y + 3.0f);
    // Both flags gather over the whole row. Values from 160 to 180 count as neither grey, so each
    // flag needs a clear match.
    bool light = false;
    bool dark = false;
    // One point is left out at each end, which keeps the strip's edges out of the check.
    for (auto x = static_cast<uint32_t>(layout.strip.Min.x + 1.0f);
         x < static_cast<uint32_t>(layout.strip.Max.x - 1.0f); ++x) {
        const uint8_t* got = image.at(x, row);
        EXPECT_EQ(got[0], got[2]) << "grey at " << x;
        light |= got[0] > 180;
        dark |= got[0] > 90 && got[0] < 160;
    }
    EXPECT_TRUE(light);
    EXPECT_TRUE(dark);
}

}  // namespace
