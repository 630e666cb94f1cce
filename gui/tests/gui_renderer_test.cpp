/*
 * Draws GUI frames through the renderer into an offscreen texture, reads the pixels back and
 * compares them with what the ImGui draw lists asked for. Frame holds one ImGui context, one
 * renderer and one target. Its draw method takes a lambda that fills the draw lists, then goes
 * through preparation, render pass, submission and read-back in that order, and leaves an image
 * for the pixel helpers. Two paint callback classes watch the callback path: one fills its
 * viewport with green, the other logs the order of its calls. The GPU error list belongs to the
 * shared context, so errors from an earlier test stay in it until it is cleared.
 */
#include "gui/gui_renderer.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor_panels/dress.h"
#include "editor_panels/fonts.h"
#include "editor_panels/side_panel.h"
#include "gpu/gpu.h"
#include "gui/paint_callback.h"
#include "tests/gpu_test_context.h"

namespace {

using motestudio::GuiRenderer;
using motestudio::PaintCallbackInfo;

gpu::GpuContext& context() {
    return gpu_test::shared_context();
}

// One triangle with corners (-1, -1), (3, -1) and (-1, 3) covers the whole clip-space square from
// -1 to 1, so three vertices fill the viewport without a vertex buffer. What shows on the target
// is therefore exactly the viewport cut by the scissor.
constexpr char k_fill_shader[] = R"(
@vertex fn vs(@builtin(vertex_index) i: u32) -> @builtin(position) vec4f {
    var corners = array(vec2f(-1.0, -1.0), vec2f(3.0, -1.0), vec2f(-1.0, 3.0));
    return vec4f(corners[i], 0.0, 1.0);
}
@fragment fn fs() -> @location(0) vec4f { return vec4f(0.0, 1.0, 0.0, 1.0); }
)";

// Paints its whole viewport green and remembers what the renderer told it.
class GreenFill : public motestudio::PaintCallback {
  public:
    // The pipeline is tied to `format`: it has to match the colour attachment of the pass that
    // paint records into, or WebGPU rejects the draw. That is why the tests build a new callback
    // for each target.
    GreenFill(WGPUDevice device, WGPUTextureFormat format) {
        const gpu::ShaderModule shader = gpu::create_wgsl_module(device, "fill", k_fill_shader);
        // No blend state is set, so the green replaces what lies below it.
        const WGPUColorTargetState target{.format = format};
        const WGPUFragmentState fragment{.module = shader.get(),
                                         .entryPoint = gpu::to_wgpu("fs"),
                                         .targetCount = 1,
                                         .targets = &target};
        // The descriptor only points at `fragment`, `target` and the shader; they are locals and
        // need to live no longer than the create call below.
        WGPURenderPipelineDescriptor descriptor{
            .label = gpu::to_wgpu("fill_pipeline"),
            .vertex = {.module = shader.get(), .entryPoint = gpu::to_wgpu("vs")},
            .primitive = {.topology = WGPUPrimitiveTopology_TriangleList},
            .fragment = &fragment,
        };
        pipeline_ = gpu::RenderPipeline::adopt(wgpuDeviceCreateRenderPipeline(device, &descriptor));
    }
    std::vector<gpu::CommandBuffer> prepare(WGPUDevice, WGPUQueue, WGPUCommandEncoder) override {
        ++prepared;
        return {};
    }
    std::vector<gpu::CommandBuffer> finish_prepare(WGPUDevice, WGPUQueue,
                                                   WGPUCommandEncoder) override {
        // Copies the prepare count instead of counting its own calls: `finished` is 1 after one
        // frame only if prepare ran first. Called the other way round it would stay 0.
        finished = prepared;
        return {};
    }
    // Sets neither viewport nor scissor, so the green lands in the right place only if the
    // renderer has set both before this call.
    void paint(const PaintCallbackInfo& info, WGPURenderPassEncoder pass) const override {
        painted.push_back(info);
        wgpuRenderPassEncoderSetPipeline(pass, pipeline_.get());
        wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
    }

    int prepared = 0;
    int finished = 0;
    // Mutable because paint is const in the interface and still has to record its argument.
    mutable std::vector<PaintCallbackInfo> painted;

  private:
    gpu::RenderPipeline pipeline_;
};

struct Pixel {
    int r, g, b, a;
};

// One GUI frame drawn by the renderer into an offscreen texture and read back.
class Frame {
  public:
    // Only one Frame may exist at a time: ImGui::CreateContext makes the new context current only
    // when there is no current one, and the code below reaches the context through ImGui::GetIO.
    // Tests that loop over targets therefore keep the Frame inside the loop body.
    Frame(WGPUTextureFormat format, float scale, ImVec2 points = ImVec2(64, 64),
          bool dithering = true)
        : format_(format), scale_(scale), imgui_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        // Without a file name ImGui neither loads nor saves window settings, so an earlier run
        // cannot move windows in this one.
        io.IniFilename = nullptr;
        io.DisplaySize = points;
        io.DisplayFramebufferScale = ImVec2(scale, scale);
        // There is no clock here; a fixed positive step satisfies ImGui, which asserts on a zero
        // step after the first frame.
        io.DeltaTime = 1.0f / 60.0f;
        // The fonts are rasterised for the same scale as the target. They have to be loaded before
        // upload_fonts, which hands the finished atlas to the renderer.
        editor_panels::load_fonts(io, scale);
        renderer_ =
            motestudio::create_gui_renderer({.device = context().device.get(),
                                             .queue = context().queue.get(),
                                             .target_format = format,
                                             .target_is_srgb = motestudio::is_srgb_format(format),
                                             .dithering = dithering});
        motestudio::upload_fonts(renderer_, *io.Fonts);
        // The target is sized in physical pixels: 64 points at scale 2 give 128 pixels.
        width_ = uint32_t(points.x * scale);
        height_ = uint32_t(points.y * scale);
        const WGPUTextureDescriptor texture{
            .label = gpu::to_wgpu("test_target"),
            .usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc,
            .dimension = WGPUTextureDimension_2D,
            .size = {width_, height_, 1},
            .format = format,
        };
        target_ = gpu::Texture::adopt(wgpuDeviceCreateTexture(context().device.get(), &texture));
        view_ = gpu::TextureView::adopt(wgpuTextureCreateView(target_.get(), nullptr));
    }
    // The body runs before the members are destroyed, so the ImGui context goes first and the
    // renderer, view and texture follow.
    ~Frame() { ImGui::DestroyContext(imgui_); }

    // Runs `build` between NewFrame and Render, draws and reads the target back.
    void draw(const std::function<void()>& build) {
        // Starting a new frame also lets go of the paint callback entries of the frame before, so
        // a callback is not run again unless `build` adds it again.
        ImGui::NewFrame();
        build();
        ImGui::Render();
        WGPUDevice device = context().device.get();
        gpu::CommandEncoder encoder =
            gpu::CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(device, nullptr));
        // Has to come before the pass begins: callbacks may record into this encoder, and WebGPU
        // accepts no other commands on an encoder while one of its passes is open.
        std::vector<gpu::CommandBuffer> extra =
            motestudio::prepare_frame(renderer_, ImGui::GetDrawData(), encoder.get());
        extra_count = extra.size();
        // Clearing to opaque black removes the previous frame and gives untouched pixels a known
        // value, which the tests compare with k_black.
        const WGPURenderPassColorAttachment attachment{
            .view = view_.get(),
            .loadOp = WGPULoadOp_Clear,
            .storeOp = WGPUStoreOp_Store,
            .clearValue = {0.0, 0.0, 0.0, 1.0},
        };
        const WGPURenderPassDescriptor pass_descriptor{
            .label = gpu::to_wgpu("test_gui_pass"),
            .colorAttachmentCount = 1,
            .colorAttachments = &attachment,
        };
        WGPURenderPassEncoder pass =
            wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_descriptor);
        motestudio::render_draw_data(renderer_, ImGui::GetDrawData(), pass, {width_, height_});
        // The pass must be ended before the encoder is finished further down; finishing with an
        // open pass is a validation error.
        wgpuRenderPassEncoderEnd(pass);
        wgpuRenderPassEncoderRelease(pass);
        // Holds plain handles for the submit call, while `extra` and `own` keep the ownership
        // until after it. The callbacks' buffers go in first, so their work is done by the time
        // the GUI pass samples its results.
        std::vector<WGPUCommandBuffer> buffers;
        for (const gpu::CommandBuffer& buffer : extra) {
            buffers.push_back(buffer.get());
        }
        gpu::CommandBuffer own =
            gpu::CommandBuffer::adopt(wgpuCommandEncoderFinish(encoder.get(), nullptr));
        buffers.push_back(own.get());
        wgpuQueueSubmit(context().queue.get(), buffers.size(), buffers.data());
        auto image = gpu::read_rgba8(context(), target_.get());
        ASSERT_TRUE(image.has_value()) << image.error();
        image_ = std::move(*image);
    }

    // The pixel under a point given in GUI points.
    Pixel at_points(float x, float y) const {
        // The product is cut to a whole pixel, so a point on a rectangle's top left corner gives
        // its first pixel: (8, 8) at scale 2 reads pixel (16, 16).
        return at(uint32_t(x * scale_), uint32_t(y * scale_));
    }
    Pixel at(uint32_t x, uint32_t y) const {
        const uint8_t* p = image_.at(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    // Counts the pixels in [x0, x1) x [y0, y1), given in points, that differ from black. Alpha is
    // left out because the clear already sets it to 255. The count grows with the square of the
    // scale.
    int lit_pixels(float x0, float y0, float x1, float y1) const {
        int lit = 0;
        for (uint32_t y = uint32_t(y0 * scale_); y < uint32_t(y1 * scale_); ++y) {
            for (uint32_t x = uint32_t(x0 * scale_); x < uint32_t(x1 * scale_); ++x) {
                const Pixel p = at(x, y);
                lit += (p.r + p.g + p.b) > 0;
            }
        }
        return lit;
    }

    GuiRenderer& renderer() { return renderer_; }
    WGPUTextureFormat format() const { return format_; }

    size_t extra_count = 0;  // command buffers the paint callbacks returned

  private:
    WGPUTextureFormat format_;
    float scale_;
    ImGuiContext* imgui_;
    GuiRenderer renderer_;
    uint32_t width_ = 0, height_ = 0;
    gpu::Texture target_;
    gpu::TextureView view_;
    gpu::Rgba8Image image_;
};

// One level of slack per channel allows for rounding in blending and in the sRGB conversion; a
// wrong colour is much further off. `where` names the spot in the failure message.
void expect_pixel(const Pixel& got, Pixel want, const std::string& where) {
    EXPECT_NEAR(got.r, want.r, 1) << where;
    EXPECT_NEAR(got.g, want.g, 1) << where;
    EXPECT_NEAR(got.b, want.b, 1) << where;
    EXPECT_NEAR(got.a, want.a, 1) << where;
}

constexpr Pixel k_black{0, 0, 0, 255};
constexpr Pixel k_orange{255, 128, 0, 255};
constexpr Pixel k_blue{40, 90, 200, 255};
constexpr Pixel k_green{0, 255, 0, 255};

struct Target {
    WGPUTextureFormat format;
    float scale;
    const char* name;
};
// The order matters: tests that need no second scale pick entries 0 and 1 by index and expect the
// plain and the sRGB target at scale 1.
const std::vector<Target> k_targets = {
    {WGPUTextureFormat_RGBA8Unorm, 1.0f, "rgba8unorm x1"},
    {WGPUTextureFormat_RGBA8UnormSrgb, 1.0f, "rgba8unorm-srgb x1"},
    {WGPUTextureFormat_RGBA8Unorm, 2.0f, "rgba8unorm x2"},
    {WGPUTextureFormat_RGBA8UnormSrgb, 2.0f, "rgba8unorm-srgb x2"},
};

// Each target gets a fresh Frame and fresh callbacks, and one frame holds all the kinds of drawing
// at once. The positions are in points, so the same checks hold at both scales.
TEST(GuiRenderer, FillsScissorsTextAndPaintCallbacksOnPlainAndSrgbTargets) {
    for (const Target& target : k_targets) {
        SCOPED_TRACE(target.name);
        context().errors->clear();
        Frame frame(target.format, target.scale);
        auto callback = std::make_shared<GreenFill>(context().device.get(), target.format);
        auto clipped = std::make_shared<GreenFill>(context().device.get(), target.format);
        frame.draw([&] {
            ImDrawList* list = ImGui::GetBackgroundDrawList();
            // Covers points 8 up to but not including 24 on both axes. The checks below read (8,
            // 8) as orange and (24, 16) as black, which pins both the first and the last edge.
            list->AddRectFilled(ImVec2(8, 8), ImVec2(24, 24), IM_COL32(255, 128, 0, 255));
            // Scissor: only [40, 48) x [8, 16) of the blue rectangle may show.
            list->PushClipRect(ImVec2(40, 8), ImVec2(48, 16));
            list->AddRectFilled(ImVec2(32, 0), ImVec2(64, 32), IM_COL32(40, 90, 200, 255));
            list->PopClipRect();
            motestudio::add_paint_callback(list, ImVec2(8, 40), ImVec2(24, 56), callback);
            // A callback whose clip rectangle cuts off its right half.
            list->PushClipRect(ImVec2(32, 40), ImVec2(40, 56));
            motestudio::add_paint_callback(list, ImVec2(32, 40), ImVec2(48, 56), clipped);
            list->PopClipRect();
            // The letters beyond ASCII make the text depend on more than the basic Latin glyphs of
            // the loaded fonts.
            list->AddText(ImVec2(52, 40), IM_COL32_WHITE, "Wäß");
        });

        expect_pixel(frame.at_points(16, 16), k_orange, "inside the fill");
        expect_pixel(frame.at_points(8, 8), k_orange, "fill's first pixel");
        expect_pixel(frame.at_points(4, 4), k_black, "outside the fill");
        expect_pixel(frame.at_points(24, 16), k_black, "right of the fill");

        expect_pixel(frame.at_points(44, 12), k_blue, "inside the scissor");
        expect_pixel(frame.at_points(40, 8), k_blue, "scissor's first pixel");
        expect_pixel(frame.at_points(36, 12), k_black, "left of the scissor");
        expect_pixel(frame.at_points(48, 12), k_black, "right of the scissor");
        expect_pixel(frame.at_points(44, 20), k_black, "below the scissor");

        expect_pixel(frame.at_points(16, 48), k_green, "inside the callback");
        expect_pixel(frame.at_points(8, 40), k_green, "callback's first pixel");
        expect_pixel(frame.at_points(6, 48), k_black, "left of the callback");
        expect_pixel(frame.at_points(16, 57), k_black, "below the callback");
        expect_pixel(frame.at_points(24, 48), k_black, "right of the callback");
        expect_pixel(frame.at_points(36, 48), k_green, "visible half of the clipped callback");
        expect_pixel(frame.at_points(44, 48), k_black, "clipped half of the clipped callback");

        // A low bound on purpose: it shows that glyphs were drawn, not what they look like, so a
        // change of font or rasteriser does not break it.
        EXPECT_GT(frame.lit_pixels(52, 40, 64, 56), 10) << "the text drew no glyphs";

        ASSERT_EQ(callback->painted.size(), 1u);
        const PaintCallbackInfo& info = callback->painted[0];
        const float s = target.scale;
        // Callbacks are told physical pixels. The rectangle from (8, 40) to (24, 56) at scale 2
        // becomes x 16, y 80 and a size of 32 x 32.
        EXPECT_EQ(info.viewport_x, 8 * s);
        EXPECT_EQ(info.viewport_y, 40 * s);
        EXPECT_EQ(info.viewport_width, 16 * s);
        EXPECT_EQ(info.viewport_height, 16 * s);
        EXPECT_EQ(info.pixels_per_point, s);
        EXPECT_EQ(info.target_width, uint32_t(64 * s));
        EXPECT_EQ(callback->prepared, 1);
        EXPECT_EQ(callback->finished, 1);
        ASSERT_EQ(clipped->painted.size(), 1u);
        EXPECT_EQ(clipped->painted[0].viewport_width, 16 * s) << "the viewport is the full rect";
        // Clipping narrows the scissor and leaves the viewport alone: at scale 2 the viewport
        // stays 32 pixels wide while the clip is 16. A viewport shrunk to the clip would squeeze
        // the picture instead of cutting it.
        EXPECT_EQ(clipped->painted[0].clip_width, uint32_t(8 * s));

        EXPECT_TRUE(context().errors->empty()) << context().errors->describe();
    }
}

TEST(GuiRenderer, TranslucentColoursBlendAlikeOnPlainAndSrgbTargetsOverOpaqueOnes) {
    // Opaque colours come out byte for byte; translucent ones blend in the target's space, so
    // only check they land between the two colours they mix.
    for (const Target& target : {k_targets[0], k_targets[1]}) {
        SCOPED_TRACE(target.name);
        Frame frame(target.format, target.scale);
        frame.draw([] {
            ImDrawList* list = ImGui::GetBackgroundDrawList();
            list->AddRectFilled(ImVec2(0, 0), ImVec2(32, 32), IM_COL32(200, 200, 200, 255));
            // Black at alpha 128 keeps about half of the grey below. Blending the byte values
            // gives about 100; blending in linear light, as an sRGB target does, gives about 146.
            // The bounds of 60 and 160 further down admit both.
            list->AddRectFilled(ImVec2(0, 0), ImVec2(16, 32), IM_COL32(0, 0, 0, 128));
        });
        expect_pixel(frame.at_points(24, 16), {200, 200, 200, 255}, "opaque grey");
        const Pixel mixed = frame.at_points(8, 16);
        EXPECT_GT(mixed.r, 60);
        EXPECT_LT(mixed.r, 160);
        EXPECT_TRUE(context().errors->empty()) << context().errors->describe();
    }
}

TEST(GuiRenderer, BuffersGrowForABigFrameAndAreKeptForSmallerOnes) {
    context().errors->clear();
    Frame frame(WGPUTextureFormat_RGBA8Unorm, 1.0f, ImVec2(128, 128));
    auto small = [] {
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(8, 8),
                                                      IM_COL32(255, 128, 0, 255));
    };
    frame.draw(small);
    const uint64_t first_vertex_size = frame.renderer().vertex_buffer_size;
    // A borrowed handle, kept only to compare identities: the same handle after the next small
    // frame means that the buffer was reused.
    const WGPUBuffer first_vertices = frame.renderer().vertex_buffer.get();
    ASSERT_GT(first_vertex_size, 0u);

    frame.draw(small);
    EXPECT_EQ(frame.renderer().vertex_buffer.get(), first_vertices) << "recreated needlessly";

    // 64 x 64 one-point squares: 16384 vertices, well past the first buffer.
    frame.draw([] {
        ImDrawList* list = ImGui::GetBackgroundDrawList();
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // Neighbouring squares differ in colour, so a wrong vertex or index offset shows.
                // At (63, 63) the sum 126 is even and the square white; at (62, 63) it is 125 and
                // blue.
                const ImU32 colour = (x + y) % 2 ? IM_COL32(40, 90, 200, 255) : IM_COL32_WHITE;
                list->AddRectFilled(ImVec2(float(x), float(y)), ImVec2(float(x + 1), float(y + 1)),
                                    colour);
            }
        }
    });
    const uint64_t grown = frame.renderer().vertex_buffer_size;
    EXPECT_GT(grown, first_vertex_size);
    // The least that holds the frame: 16384 vertices, at ImGui's default 20 bytes each, are 327680
    // bytes. The buffer may be larger, hence the comparison with at least.
    EXPECT_GE(grown, 64u * 64u * 4u * sizeof(ImDrawVert));
    expect_pixel(frame.at(63, 63), {255, 255, 255, 255}, "last square");
    expect_pixel(frame.at(62, 63), k_blue, "second to last square");
    expect_pixel(frame.at(64, 64), k_black, "past the squares");

    frame.draw(small);
    EXPECT_EQ(frame.renderer().vertex_buffer_size, grown) << "buffers shrink only never";
    expect_pixel(frame.at(4, 4), k_orange, "small frame after the big one");
    // With a kept buffer the big frame's vertices may still lie behind the new ones; black here
    // shows that only the current frame's ranges are drawn.
    expect_pixel(frame.at(40, 40), k_black, "old squares are gone");
    EXPECT_TRUE(context().errors->empty()) << context().errors->describe();
}

TEST(GuiRenderer, NewFontsReplaceTheFontTexture) {
    context().errors->clear();
    Frame frame(WGPUTextureFormat_RGBA8Unorm, 1.0f);
    const ImTextureID before = ImGui::GetIO().Fonts->TexID;
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(frame.renderer().textures.size(), 1u);

    // Loading fonts again clears the atlas's texture id, so upload_fonts has to follow before the
    // next draw, or text would refer to a null texture.
    editor_panels::load_fonts(ImGui::GetIO(), 2.0f);
    EXPECT_EQ(ImGui::GetIO().Fonts->TexID, nullptr);
    motestudio::upload_fonts(frame.renderer(), *ImGui::GetIO().Fonts);
    EXPECT_NE(ImGui::GetIO().Fonts->TexID, nullptr);
    EXPECT_EQ(frame.renderer().textures.size(), 1u) << "the old font texture must be released";

    frame.draw(
        [] { ImGui::GetBackgroundDrawList()->AddText(ImVec2(4, 4), IM_COL32_WHITE, "Text"); });
    EXPECT_GT(frame.lit_pixels(4, 4, 40, 20), 10);
    EXPECT_TRUE(context().errors->empty()) << context().errors->describe();
}

// Records the order of the preparation steps and hands back one command buffer from each.
class Preparing : public motestudio::PaintCallback {
  public:
    // The log is not owned and has to outlive the frames that run this callback. Both callbacks of
    // the test share one log, which is what makes the order between them visible.
    Preparing(std::string name, std::vector<std::string>* log)
        : name_(std::move(name)), log_(log) {}
    std::vector<gpu::CommandBuffer> prepare(WGPUDevice device, WGPUQueue,
                                            WGPUCommandEncoder) override {
        log_->push_back("prepare " + name_);
        return one_buffer(device);
    }
    std::vector<gpu::CommandBuffer> finish_prepare(WGPUDevice device, WGPUQueue,
                                                   WGPUCommandEncoder) override {
        log_->push_back("finish " + name_);
        return one_buffer(device);
    }
    void paint(const PaintCallbackInfo&, WGPURenderPassEncoder) const override {
        log_->push_back("paint " + name_);
    }

  private:
    // Finishes a new encoder with nothing recorded. The empty buffer is valid to submit and enough
    // for counting what the renderer passes on.
    static std::vector<gpu::CommandBuffer> one_buffer(WGPUDevice device) {
        gpu::CommandEncoder encoder =
            gpu::CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(device, nullptr));
        std::vector<gpu::CommandBuffer> buffers;
        buffers.push_back(
            gpu::CommandBuffer::adopt(wgpuCommandEncoderFinish(encoder.get(), nullptr)));
        return buffers;
    }
    std::string name_;
    std::vector<std::string>* log_;
};

TEST(GuiRenderer, PreparesEveryCallbackBeforeFinishingAndPaintsInDrawOrder) {
    context().errors->clear();
    Frame frame(WGPUTextureFormat_RGBA8Unorm, 1.0f);
    std::vector<std::string> log;
    auto a = std::make_shared<Preparing>("a", &log);
    auto b = std::make_shared<Preparing>("b", &log);
    frame.draw([&] {
        ImDrawList* list = ImGui::GetBackgroundDrawList();
        motestudio::add_paint_callback(list, ImVec2(0, 0), ImVec2(8, 8), a);
        list->AddRectFilled(ImVec2(16, 16), ImVec2(24, 24), IM_COL32(255, 128, 0, 255));
        motestudio::add_paint_callback(list, ImVec2(8, 8), ImVec2(16, 16), b);
    });
    // The two phases do not interleave: "finish a" waits for "prepare b", so a callback can rely
    // in finish_prepare on what all of them prepared.
    const std::vector<std::string> want = {"prepare a", "prepare b", "finish a",
                                           "finish b",  "paint a",   "paint b"};
    EXPECT_EQ(log, want);
    // Two callbacks return one buffer from each of the two phases, which makes four.
    EXPECT_EQ(frame.extra_count, 4u);
    // The GUI drawn after a callback still uses the GUI's own pipeline and buffers.
    expect_pixel(frame.at(20, 20), k_orange, "fill after a callback");

    // A frame without the callbacks: they are not run again.
    log.clear();
    frame.draw([] {});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(frame.extra_count, 0u);
    // Only the local pointer is left. An entry still held for the earlier frame would make the
    // count 2.
    EXPECT_EQ(a.use_count(), 1) << "the frame's entries must be released by the next frame";
    EXPECT_TRUE(context().errors->empty()) << context().errors->describe();
}

TEST(GuiRenderer, DrawsTheLeftPanelWithItsSeparatorLine) {
    context().errors->clear();
    Frame frame(WGPUTextureFormat_RGBA8Unorm, 1.0f, ImVec2(320, 120));
    editor_panels::dress(ImGui::GetCurrentContext(), 1.0f, editor_panels::Theme::Dark);
    // The expected colours come from the same theme and scale that dress applied, so a change of
    // the theme's colours does not break the test.
    const ImGuiStyle dark = editor_panels::dressed_style(editor_panels::Theme::Dark, 1.0f);
    frame.draw([] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(320, 120));
        // Without padding, rounding and border the root window's content starts at (0, 0), so
        // panel positions can be read as pixels. The values have to be pushed before Begin and are
        // popped right after it, so that the panel inside keeps its own style.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::Begin("root", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::PopStyleVar(3);
        if (editor_panels::begin_panel(editor_panels::left("controls"))) {
            ImGui::TextUnformatted("File");
        }
        // Called whether or not begin_panel returned true; only the content depends on the result.
        editor_panels::end_panel();
        ImGui::End();
    });
    // Over black only the colour's own share is left: a channel of 0.8 at alpha 0.5 gives 0.4 *
    // 255 = 102. Alpha stays 255 because the clear is opaque.
    const auto to_pixel = [](ImVec4 c) {
        // Over the opaque black clear, as the renderer blends.
        return Pixel{int(std::lround(c.x * c.w * 255)), int(std::lround(c.y * c.w * 255)),
                     int(std::lround(c.z * c.w * 255)), 255};
    };
    const ImVec4 fill = dark.Colors[ImGuiCol_WindowBg];
    const ImVec4 line = dark.Colors[ImGuiCol_Separator];
    const Pixel panel = to_pixel(fill);
    // The line blends over the panel fill.
    const Pixel separator{
        int(std::lround((line.x * line.w + fill.x * fill.w * (1 - line.w)) * 255)),
        int(std::lround((line.y * line.w + fill.y * fill.w * (1 - line.w)) * 255)),
        int(std::lround((line.z * line.w + fill.z * fill.w * (1 - line.w)) * 255)), 255};
    expect_pixel(frame.at(150, 100), panel, "inside the panel");
    // Together with the panel colour at 199 and 201 this shows a line exactly one pixel wide. Row
    // 100 is well below the text, which is looked for in rows 10 to 25.
    expect_pixel(frame.at(200, 100), separator, "the separator line");
    expect_pixel(frame.at(199, 100), panel, "left of the line");
    expect_pixel(frame.at(201, 100), panel, "right of the line");
    EXPECT_GT(frame.lit_pixels(10, 10, 40, 26), 10) << "the panel's text";
    EXPECT_TRUE(context().errors->empty()) << context().errors->describe();
}

TEST(GuiRenderer, DitheringBreaksUpBandsWithoutMovingFlatColours) {
    context().errors->clear();
    for (const Target& target : {k_targets[0], k_targets[1]}) {
        for (bool dithering : {false, true}) {
            SCOPED_TRACE(std::string(target.name) + (dithering ? " dithered" : " plain"));
            Frame frame(target.format, 1.0f, ImVec2(64, 32), dithering);
            frame.draw([] {
                // From byte level 0 to byte level 1: one step from left to right.
                ImGui::GetBackgroundDrawList()->AddRectFilledMultiColor(
                    ImVec2(0, 0), ImVec2(64, 16), IM_COL32(0, 0, 0, 255), IM_COL32(1, 1, 1, 255),
                    IM_COL32(1, 1, 1, 255), IM_COL32(0, 0, 0, 255));
                ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 16), ImVec2(64, 32),
                                                              IM_COL32(200, 100, 50, 255));
            });
            // Counts pixels on the wrong side of the step. Columns 8 to 23 hold levels of about
            // 0.13 to 0.37 and round to 0; columns 40 to 55 hold about 0.63 to 0.87 and round to
            // 1. Plain output therefore has no strays, while dithering must scatter some into both
            // blocks of 256 pixels.
            int ones_on_the_left = 0, zeros_on_the_right = 0;
            for (uint32_t y = 0; y < 16; ++y) {
                for (uint32_t x = 8; x < 24; ++x) {
                    ones_on_the_left += frame.at(x, y).g == 1;
                    zeros_on_the_right += frame.at(x + 32, y).g == 0;
                }
            }
            if (dithering) {
                EXPECT_GT(ones_on_the_left, 0);
                EXPECT_GT(zeros_on_the_right, 0);
            } else {
                EXPECT_EQ(ones_on_the_left, 0);
                EXPECT_EQ(zeros_on_the_right, 0);
            }
            // Row 24 is the middle of the flat strip. Ten columns from 0 to 63 are sampled, and
            // dithering may move none of them by more than one level.
            for (uint32_t x = 0; x < 64; x += 7) {
                expect_pixel(frame.at(x, 24), {200, 100, 50, 255}, "flat colour");
            }
        }
    }
    EXPECT_TRUE(context().errors->empty()) << context().errors->describe();
}

}  // namespace
