// Smoke tests on the real GPU path: WGSL embedded from tests/shaders/gpu_smoke.wgsl, rendered
// offscreen on the headless device and read back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "embedded/gpu_smoke_wgsl.h"
#include "gpu/clear_pass.h"
#include "gpu/gpu.h"

namespace {

// Contents of the uniform buffer, copied byte for byte by write_frame, so the order and size have
// to agree with the shader's structure. The tests set width and height to the size of the target
// in texels; depth is what the depth test compares, and alpha ends up in the colour's fourth
// channel.
struct Frame {
    float width;
    float height;
    float depth;
    float alpha;
};
static_assert(sizeof(Frame) == 16);

// One instance in the vertex buffer. The pipeline reads left and right together as a pair at
// offset 0 and the colour at offset 8; adding or moving a field means changing the attributes in
// make_pipeline too. The edges are horizontal clip-space positions from -1 to 1.
struct Band {
    float left;
    float right;
    float color[4];
};
static_assert(sizeof(Band) == 24);

// What a test wants different from the plain gradient pipeline. The pointers and the layout are
// borrowed and have to stay valid until make_pipeline returns. A null blend replaces the target's
// colour, and an undefined depth format means no depth state at all.
struct PipelineOptions {
    const char* vertex_entry = "fullscreen_vertex";
    const char* fragment_entry = "gradient_fragment";
    WGPUTextureFormat format = WGPUTextureFormat_RGBA8Unorm;
    const WGPUBlendState* blend = nullptr;
    WGPUTextureFormat depth_format = WGPUTextureFormat_Undefined;
    bool bands = false;
    WGPUPipelineLayout layout = nullptr;  // the fixture's one-group layout when null
};

// Red at alpha 0.25 over opaque blue gives red 1 * 0.25 = 0.25, blue 1 * (1 - 0.25) = 0.75 and
// alpha 0.25 + 1 * 0.75 = 1, stored as 64, 191 and 255.
constexpr WGPUBlendState k_alpha_blend{
    .color = {WGPUBlendOperation_Add, WGPUBlendFactor_SrcAlpha, WGPUBlendFactor_OneMinusSrcAlpha},
    .alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_OneMinusSrcAlpha},
};
// The target keeps its full weight. Red at alpha 0.25 over opaque blue leaves blue at 1, and the
// alpha sum of 1.25 is clamped to 1 by the 8-bit format.
constexpr WGPUBlendState k_additive_blend{
    .color = {WGPUBlendOperation_Add, WGPUBlendFactor_SrcAlpha, WGPUBlendFactor_One},
    .alpha = {WGPUBlendOperation_Add, WGPUBlendFactor_One, WGPUBlendFactor_One},
};

// Turns a fraction from 0 to 1 into the nearest 8-bit value: 0.25 gives 63.75, hence 64. Values
// outside that range are not clamped.
int unorm8(double value) {
    return static_cast<int>(std::lround(value * 255.0));
}

// Gives each test a new headless context together with the shader module, the uniform buffer and
// the bind group that the drawing tests share. A test usually makes a target and a pipeline,
// writes the frame values, renders and reads the target back. At the end any GPU error the test
// did not clear makes it fail.
class GpuRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto created = gpu::create_headless_context();
        ASSERT_TRUE(created.has_value()) << created.error();
        context_ = std::move(*created);
        device_ = context_.device.get();
        module_ = gpu::create_wgsl_module(device_, "gpu_smoke_shader", gpu_smoke_wgsl);

        WGPUBindGroupLayoutEntry entry{
            .binding = 0,
            .visibility = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment,
            .buffer = {.type = WGPUBufferBindingType_Uniform},
        };
        WGPUBindGroupLayoutDescriptor layout_descriptor{
            .label = gpu::to_wgpu("gpu_smoke_layout"), .entryCount = 1, .entries = &entry};
        bind_group_layout_ = gpu::BindGroupLayout::adopt(
            wgpuDeviceCreateBindGroupLayout(device_, &layout_descriptor));
        // CopyDst is needed besides Uniform because write_frame fills the buffer through the
        // queue.
        WGPUBufferDescriptor buffer_descriptor{
            .label = gpu::to_wgpu("gpu_smoke_frame"),
            .usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst,
            .size = sizeof(Frame),
        };
        frame_buffer_ = gpu::Buffer::adopt(wgpuDeviceCreateBuffer(device_, &buffer_descriptor));
        WGPUBindGroupEntry binding{.binding = 0, .buffer = frame_buffer_.get()};
        WGPUBindGroupDescriptor group_descriptor{.label = gpu::to_wgpu("gpu_smoke_bind_group"),
                                                 .layout = bind_group_layout_.get(),
                                                 .entryCount = 1,
                                                 .entries = &binding};
        bind_group_ = gpu::BindGroup::adopt(wgpuDeviceCreateBindGroup(device_, &group_descriptor));
        // The layout behind the bind group is also group 0 of the default pipeline layout, which
        // makes the shared bind group fit pipelines built without a layout of their own.
        WGPUBindGroupLayout layouts[] = {bind_group_layout_.get()};
        WGPUPipelineLayoutDescriptor pipeline_layout_descriptor{
            .label = gpu::to_wgpu("gpu_smoke_pipeline_layout"),
            .bindGroupLayoutCount = 1,
            .bindGroupLayouts = layouts};
        pipeline_layout_ = gpu::PipelineLayout::adopt(
            wgpuDeviceCreatePipelineLayout(device_, &pipeline_layout_descriptor));
    }

    void TearDown() override {
        // GoogleTest runs this even after SetUp has failed, and then there may be no instance or
        // error sink to ask.
        if (context_.instance) {
            // Errors arrive through callbacks, so events are processed before the sink is checked.
            // A test that provokes errors on purpose has to clear the sink before it ends.
            gpu::process_events(context_.instance.get());
            EXPECT_TRUE(context_.errors->empty()) << context_.errors->describe();
        }
    }

    // One set of usages serves the different roles: drawn into, sampled from, filled through the
    // queue and copied out for reading back.
    gpu::Texture make_texture(uint32_t width, uint32_t height, WGPUTextureFormat format) {
        WGPUTextureDescriptor descriptor{
            .label = gpu::to_wgpu("gpu_smoke_target"),
            .usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_TextureBinding |
                     WGPUTextureUsage_CopySrc | WGPUTextureUsage_CopyDst,
            .dimension = WGPUTextureDimension_2D,
            .size = {width, height, 1},
            .format = format,
        };
        return gpu::Texture::adopt(wgpuDeviceCreateTexture(device_, &descriptor));
    }

    // Builds a pipeline from the shared shader module. The structures below live on the stack and
    // point to each other, which is fine because WebGPU reads descriptors during the call and does
    // not keep them.
    gpu::RenderPipeline make_pipeline(const PipelineOptions& options) {
        const std::array<WGPUVertexAttribute, 2> attributes{{
            {.format = WGPUVertexFormat_Float32x2, .offset = 0, .shaderLocation = 0},
            {.format = WGPUVertexFormat_Float32x4, .offset = 8, .shaderLocation = 1},
        }};
        // Stepping per instance means the vertices of a quad share one Band, and the next Band is
        // read for the next instance.
        WGPUVertexBufferLayout band_layout{
            .stepMode = WGPUVertexStepMode_Instance,
            .arrayStride = sizeof(Band),
            .attributeCount = attributes.size(),
            .attributes = attributes.data(),
        };
        // The format has to match the texture the pipeline later draws into; a mismatch is a
        // validation error.
        WGPUColorTargetState target{.format = options.format, .blend = options.blend};
        WGPUFragmentState fragment{
            .module = module_.get(),
            .entryPoint = gpu::to_wgpu(options.fragment_entry),
            .targetCount = 1,
            .targets = &target,
        };
        // Fragments pass when they are nearer than the stored depth, but they do not write their
        // own, so the depth buffer keeps its cleared value. The state is always filled in and is
        // passed on only when a depth format was chosen.
        WGPUDepthStencilState depth{
            .format = options.depth_format,
            .depthWriteEnabled = WGPUOptionalBool_False,
            .depthCompare = WGPUCompareFunction_Less,
            .stencilFront = {.compare = WGPUCompareFunction_Always},
            .stencilBack = {.compare = WGPUCompareFunction_Always},
            .stencilReadMask = 0,
            .stencilWriteMask = 0,
        };
        WGPURenderPipelineDescriptor descriptor{
            .label = gpu::to_wgpu("gpu_smoke_pipeline"),
            .layout = options.layout != nullptr ? options.layout : pipeline_layout_.get(),
            .vertex = {.module = module_.get(),
                       .entryPoint = gpu::to_wgpu(options.vertex_entry),
                       .bufferCount = options.bands ? 1u : 0u,
                       .buffers = options.bands ? &band_layout : nullptr},
            .primitive = {.topology = WGPUPrimitiveTopology_TriangleList,
                          .frontFace = WGPUFrontFace_CCW,
                          .cullMode = WGPUCullMode_None},
            .depthStencil = options.depth_format == WGPUTextureFormat_Undefined ? nullptr : &depth,
            .fragment = &fragment,
        };
        return gpu::RenderPipeline::adopt(wgpuDeviceCreateRenderPipeline(device_, &descriptor));
    }

    // Queue writes take effect in order with submissions, so this must come before the render call
    // that should see the values. As render submits by itself, a loop can write new values for
    // each case without disturbing the earlier ones.
    void write_frame(const Frame& frame) {
        wgpuQueueWriteBuffer(context_.queue.get(), frame_buffer_.get(), 0, &frame, sizeof frame);
    }

    // Adds CopyDst to the wanted usage because the data goes in through the queue. WebGPU wants
    // the size of such a write to be a multiple of four; the callers pass 48 bytes of bands and 12
    // bytes of indices.
    gpu::Buffer make_buffer(WGPUBufferUsage usage, const void* data, size_t size) {
        WGPUBufferDescriptor descriptor{.usage = usage | WGPUBufferUsage_CopyDst, .size = size};
        gpu::Buffer buffer = gpu::Buffer::adopt(wgpuDeviceCreateBuffer(device_, &descriptor));
        wgpuQueueWriteBuffer(context_.queue.get(), buffer.get(), 0, data, size);
        return buffer;
    }

    // One render pass into `target`, cleared to `clear`; `record` draws into it.
    template <typename Record>
    void render(WGPUTexture target, WGPUColor clear, Record record,
                WGPUTexture depth_target = nullptr, float depth_clear = 1.0f) {
        // A null descriptor gives a view of the whole texture in its own format.
        gpu::TextureView view = gpu::TextureView::adopt(wgpuTextureCreateView(target, nullptr));
        gpu::TextureView depth_view;
        if (depth_target != nullptr) {
            depth_view = gpu::TextureView::adopt(wgpuTextureCreateView(depth_target, nullptr));
        }
        gpu::CommandEncoder encoder =
            gpu::CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(device_, nullptr));
        WGPURenderPassColorAttachment color{.view = view.get(),
                                            .loadOp = WGPULoadOp_Clear,
                                            .storeOp = WGPUStoreOp_Store,
                                            .clearValue = clear};
        // Without a depth target this holds an empty view, and the pass descriptor below then
        // leaves the attachment out. A pipeline with a depth state needs a pass with a depth
        // attachment of the same format, and one without it needs a pass without.
        WGPURenderPassDepthStencilAttachment depth{.view = depth_view.get(),
                                                   .depthLoadOp = WGPULoadOp_Clear,
                                                   .depthStoreOp = WGPUStoreOp_Store,
                                                   .depthClearValue = depth_clear};
        WGPURenderPassDescriptor pass_descriptor{
            .label = gpu::to_wgpu("gpu_smoke_pass"),
            .colorAttachmentCount = 1,
            .colorAttachments = &color,
            .depthStencilAttachment = depth_target != nullptr ? &depth : nullptr,
        };
        gpu::RenderPassEncoder pass = gpu::RenderPassEncoder::adopt(
            wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_descriptor));
        // Group 0 is bound before the callback runs, so a callback sets its pipeline and any
        // further groups, then draws.
        wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, bind_group_.get(), 0, nullptr);
        // Called once, before render returns, so the lambdas may capture local variables by
        // reference.
        record(pass.get());
        // The pass has to be ended before the encoder can be finished.
        wgpuRenderPassEncoderEnd(pass.get());
        gpu::CommandBuffer commands =
            gpu::CommandBuffer::adopt(wgpuCommandEncoderFinish(encoder.get(), nullptr));
        // Submission takes an array of raw handles; ownership stays with the command buffer object
        // until the function returns.
        WGPUCommandBuffer raw = commands.get();
        wgpuQueueSubmit(context_.queue.get(), 1, &raw);
    }

    // A failed readback is recorded and gives an empty image instead of ending the test, since a
    // helper that returns a value cannot use a fatal assertion. Callers therefore check the size
    // of the image before they look at texels.
    gpu::Rgba8Image read(WGPUTexture texture) {
        auto image = gpu::read_rgba8(context_, texture);
        EXPECT_TRUE(image.has_value()) << image.error();
        return image.value_or(gpu::Rgba8Image{});
    }

    // Declared first so that it is destroyed last: members go in reverse order, and the module,
    // buffer, groups and layouts below are released while the device still exists.
    gpu::GpuContext context_;
    // Borrowed from the context, which owns the reference.
    WGPUDevice device_ = nullptr;
    gpu::ShaderModule module_;
    gpu::BindGroupLayout bind_group_layout_;
    gpu::Buffer frame_buffer_;
    gpu::BindGroup bind_group_;
    gpu::PipelineLayout pipeline_layout_;
};

// Compares the four channels of one texel in red, green, blue, alpha order. A difference of one is
// allowed because drivers may round a value such as 63.75 either way. The image must contain the
// texel; this is not checked here.
void expect_pixel(const gpu::Rgba8Image& image, uint32_t x, uint32_t y, std::array<int, 4> expected,
                  const std::string& what) {
    const uint8_t* texel = image.at(x, y);
    for (int channel = 0; channel < 4; ++channel) {
        EXPECT_NEAR(texel[channel], expected[channel], 1)
            << what << ": channel " << channel << " of texel (" << x << ", " << y << ")";
    }
}

TEST_F(GpuRenderTest, FullScreenTriangleCoversEveryTexelWhereItBelongs) {
    // 50 texels make 200-byte rows, which the readback pads to 256 and must pack again.
    constexpr uint32_t width = 50;
    constexpr uint32_t height = 30;
    gpu::Texture target = make_texture(width, height, WGPUTextureFormat_RGBA8Unorm);
    gpu::RenderPipeline pipeline = make_pipeline({});
    // The sizes are compile-time constants, which is why the braces accept them as floats; a
    // variable of this integer type would be a narrowing error.
    write_frame({width, height, 0.5f, 1.0f});
    render(target.get(), {0, 0, 0, 1}, [&](WGPURenderPassEncoder pass) {
        wgpuRenderPassEncoderSetPipeline(pass, pipeline.get());
        // Three vertices without any vertex buffer: the vertex shader has to derive the positions
        // by itself, one triangle large enough to cover the whole target.
        wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
    });
    gpu::Rgba8Image image = read(target.get());
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    // 50 * 30 * 4 = 6000 bytes; padding left in the rows would make the array longer.
    ASSERT_EQ(image.pixels.size(), width * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Fragments are shaded at texel centres, hence the added 0.5. In the first column 0.5
            // / 50 gives 2.55, so 3, and in the last one 49.5 / 50 gives 252.45, so 252.
            expect_pixel(image, x, y,
                         {unorm8((x + 0.5) / width), unorm8((y + 0.5) / height), 64, 255},
                         "gradient");
        }
        // Stops after the first wrong row; a broken image could otherwise report up to 6000
        // channels.
        if (HasFailure()) {
            return;
        }
    }
}

TEST_F(GpuRenderTest, AClearPassDrawsOnceAndRunsAfterTheBuffersGivenBeforeIt) {
    constexpr uint32_t size = 4;
    gpu::Texture target = make_texture(size, size, WGPUTextureFormat_RGBA8Unorm);
    gpu::TextureView view = gpu::TextureView::adopt(wgpuTextureCreateView(target.get(), nullptr));
    WGPUQueue queue = context_.queue.get();

    // A buffer that paints the target red: run after the pass, it would leave the target red.
    gpu::CommandEncoder first =
        gpu::CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(device_, nullptr));
    {
        const gpu::RenderPassEncoder pass =
            gpu::begin_clear_pass(first.get(), view.get(), {1, 0, 0, 1}, "gpu_smoke_first");
        // The pass comes back open, so ending it is the caller's part here, before the encoder is
        // finished.
        wgpuRenderPassEncoderEnd(pass.get());
    }
    std::vector<gpu::CommandBuffer> before;
    // This buffer is finished but not submitted; it is handed to the call below, which has to
    // submit it ahead of its own work.
    before.push_back(gpu::CommandBuffer::adopt(wgpuCommandEncoderFinish(first.get(), nullptr)));

    gpu::RenderPipeline pipeline = make_pipeline({});
    write_frame({size, size, 0.5f, 1.0f});
    gpu::CommandEncoder encoder =
        gpu::CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(device_, nullptr));
    // Counts the calls of the drawing callback, which must run exactly once.
    int draws = 0;
    gpu::clear_pass_and_submit(
        queue, encoder.get(), view.get(), {0, 1, 0, 1}, "gpu_smoke_clear_pass",
        [&](WGPURenderPassEncoder pass) {
            ++draws;
            // The left half gets the gradient; the right half keeps the clear colour.
            wgpuRenderPassEncoderSetBindGroup(pass, 0, bind_group_.get(), 0, nullptr);
            wgpuRenderPassEncoderSetPipeline(pass, pipeline.get());
            // Limits drawing to columns 0 and 1 of 4. The scissor does not limit the clear, so the
            // other columns show the clear colour.
            wgpuRenderPassEncoderSetScissorRect(pass, 0, 0, size / 2, size);
            wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
        },
        before);

    EXPECT_EQ(draws, 1);
    gpu::Rgba8Image image = read(target.get());
    ASSERT_EQ(image.pixels.size(), size * size * 4);
    // The centre of the first texel is at 0.5 / 4 = 0.125, which is 31.875 and so 32 in both red
    // and green. Red left over from the first buffer would show as 255.
    expect_pixel(image, 0, 0, {unorm8(0.5 / size), unorm8(0.5 / size), 64, 255}, "drawn");
    // The last texel lies outside the scissor, so it shows that the green clear came after the red
    // one.
    expect_pixel(image, size - 1, size - 1, {0, 255, 0, 255}, "cleared");
}

TEST_F(GpuRenderTest, BlendStatesMixTheFragmentWithTheTarget) {
    struct Case {
        const char* name;
        const WGPUBlendState* blend;
        std::array<int, 4> expected;
    };
    // Red at alpha 0.25 over opaque blue.
    const Case cases[] = {
        {"alpha", &k_alpha_blend, {64, 0, 191, 255}},
        {"additive", &k_additive_blend, {64, 0, 255, 255}},
        {"replace", nullptr, {255, 0, 0, 64}},
    };
    gpu::Texture target = make_texture(8, 8, WGPUTextureFormat_RGBA8Unorm);
    write_frame({8, 8, 0.5f, 0.25f});
    for (const Case& c : cases) {
        // Blending is a fixed part of a WebGPU pipeline, so each case needs one of its own. The
        // target can be shared because the pass clears it to blue again.
        gpu::RenderPipeline pipeline =
            make_pipeline({.fragment_entry = "translucent_fragment", .blend = c.blend});
        render(target.get(), {0, 0, 1, 1}, [&](WGPURenderPassEncoder pass) {
            wgpuRenderPassEncoderSetPipeline(pass, pipeline.get());
            wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
        });
        gpu::Rgba8Image image = read(target.get());
        ASSERT_FALSE(image.pixels.empty());
        expect_pixel(image, 4, 4, c.expected, c.name);
    }
}

// The depth buffer is cleared to 0.5 and the pipeline keeps fragments with a smaller depth. At
// 0.25 the gradient is drawn; at 0.75 the fragments are dropped and the black clear colour
// remains.
TEST_F(GpuRenderTest, DepthTestKeepsOnlyFragmentsNearerThanTheDepthBuffer) {
    struct Case {
        float depth;
        bool drawn;
    };
    const Case cases[] = {{0.25f, true}, {0.75f, false}};
    gpu::Texture target = make_texture(8, 8, WGPUTextureFormat_RGBA8Unorm);
    WGPUTextureDescriptor depth_descriptor{
        .label = gpu::to_wgpu("gpu_smoke_depth"),
        .usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_TextureBinding,
        .dimension = WGPUTextureDimension_2D,
        .size = {8, 8, 1},
        .format = WGPUTextureFormat_Depth32Float,
    };
    gpu::Texture depth = gpu::Texture::adopt(wgpuDeviceCreateTexture(device_, &depth_descriptor));
    gpu::RenderPipeline pipeline = make_pipeline({.depth_format = WGPUTextureFormat_Depth32Float});
    for (const Case& c : cases) {
        write_frame({8, 8, c.depth, 1.0f});
        render(
            target.get(), {0, 0, 0, 1},
            [&](WGPURenderPassEncoder pass) {
                wgpuRenderPassEncoderSetPipeline(pass, pipeline.get());
                wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
            },
            depth.get(), 0.5f);
        gpu::Rgba8Image image = read(target.get());
        ASSERT_FALSE(image.pixels.empty());
        // The centre of texel 4 is at 4.5 / 8 = 0.5625, which is 143.4 and so 143.
        std::array<int, 4> expected =
            c.drawn ? std::array<int, 4>{unorm8(4.5 / 8), unorm8(4.5 / 8), 64, 255}
                    : std::array<int, 4>{0, 0, 0, 255};
        expect_pixel(image, 4, 4, expected, "depth " + std::to_string(c.depth));
    }
}

TEST_F(GpuRenderTest, InstancedBandsTakeTheirPlaceAndColourFromTheInstanceBuffer) {
    constexpr uint32_t width = 40;
    constexpr uint32_t height = 20;
    // Clip space from -1 to 1 spans the 40 columns, so the first band covers columns 0 to 19 and
    // the second 20 to 39.
    const Band bands[] = {{-1.0f, 0.0f, {1, 0, 0, 1}}, {0.0f, 1.0f, {0, 1, 0, 1}}};
    // Two triangles that share the edge from corner 0 to corner 2 make up a quad from four
    // vertices. Sixteen-bit values need the matching index format in the draw below.
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    gpu::Buffer instances = make_buffer(WGPUBufferUsage_Vertex, bands, sizeof bands);
    gpu::Buffer index_buffer = make_buffer(WGPUBufferUsage_Index, indices, sizeof indices);
    gpu::Texture target = make_texture(width, height, WGPUTextureFormat_RGBA8Unorm);
    gpu::RenderPipeline pipeline = make_pipeline(
        {.vertex_entry = "band_vertex", .fragment_entry = "band_fragment", .bands = true});
    write_frame({width, height, 0.5f, 1.0f});
    render(target.get(), {0, 0, 1, 1}, [&](WGPURenderPassEncoder pass) {
        wgpuRenderPassEncoderSetPipeline(pass, pipeline.get());
        // Slot 0 is the single vertex buffer that the bands option declares.
        wgpuRenderPassEncoderSetVertexBuffer(pass, 0, instances.get(), 0, sizeof bands);
        wgpuRenderPassEncoderSetIndexBuffer(pass, index_buffer.get(), WGPUIndexFormat_Uint16, 0,
                                            sizeof indices);
        // Six indices for each of two instances. Both quads use the same corners and differ only
        // in the Band read for the instance.
        wgpuRenderPassEncoderDrawIndexed(pass, 6, 2, 0, 0, 0);
    });
    gpu::Rgba8Image image = read(target.get());
    ASSERT_FALSE(image.pixels.empty());
    // Samples two columns on either side of the border at 20, close to it and near the outer edge.
    // A band out of place would show the blue clear colour or the other band's colour.
    for (uint32_t y = 0; y < height; y += 3) {
        expect_pixel(image, 2, y, {255, 0, 0, 255}, "left band");
        expect_pixel(image, 17, y, {255, 0, 0, 255}, "left band");
        expect_pixel(image, 22, y, {0, 255, 0, 255}, "right band");
        expect_pixel(image, 37, y, {0, 255, 0, 255}, "right band");
    }
}

TEST_F(GpuRenderTest, SampledTexturesReachOnlyTheViewportAndScissorRectangle) {
    // A 2 x 2 source sampled with nearest filtering over an 8 x 8 target gives four 4 x 4
    // quadrants; the viewport or the scissor then lets exactly one of them through.
    const uint8_t source_texels[] = {255, 0, 0,   255, 0,   255, 0, 255,   // top: red, green
                                     0,   0, 255, 255, 255, 255, 0, 255};  // bottom: blue, yellow
    gpu::Texture source = make_texture(2, 2, WGPUTextureFormat_RGBA8Unorm);
    WGPUTexelCopyTextureInfo destination{.texture = source.get()};
    // Two texels of four bytes make a row of 8. The 256-byte row alignment applies to copies
    // between buffers and textures, not to writes through the queue.
    WGPUTexelCopyBufferLayout layout{.bytesPerRow = 8, .rowsPerImage = 2};
    WGPUExtent3D size{2, 2, 1};
    wgpuQueueWriteTexture(context_.queue.get(), &destination, source_texels, sizeof source_texels,
                          &layout, &size);
    gpu::TextureView source_view =
        gpu::TextureView::adopt(wgpuTextureCreateView(source.get(), nullptr));
    WGPUSamplerDescriptor sampler_descriptor{
        .label = gpu::to_wgpu("gpu_smoke_sampler"),
        .addressModeU = WGPUAddressMode_ClampToEdge,
        .addressModeV = WGPUAddressMode_ClampToEdge,
        .addressModeW = WGPUAddressMode_ClampToEdge,
        .magFilter = WGPUFilterMode_Nearest,
        .minFilter = WGPUFilterMode_Nearest,
        .mipmapFilter = WGPUMipmapFilterMode_Nearest,
    };
    gpu::Sampler sampler =
        gpu::Sampler::adopt(wgpuDeviceCreateSampler(device_, &sampler_descriptor));

    // Layout of the second bind group, with the texture at 0 and the sampler at 1. Both are
    // visible to the fragment stage only, and the bindings further down must use the same numbers
    // and kinds.
    const WGPUBindGroupLayoutEntry entries[] = {
        {.binding = 0,
         .visibility = WGPUShaderStage_Fragment,
         .texture = {.sampleType = WGPUTextureSampleType_Float,
                     .viewDimension = WGPUTextureViewDimension_2D}},
        {.binding = 1,
         .visibility = WGPUShaderStage_Fragment,
         .sampler = {.type = WGPUSamplerBindingType_Filtering}},
    };
    WGPUBindGroupLayoutDescriptor texture_layout_descriptor{
        .label = gpu::to_wgpu("gpu_smoke_texture_layout"), .entryCount = 2, .entries = entries};
    gpu::BindGroupLayout texture_layout = gpu::BindGroupLayout::adopt(
        wgpuDeviceCreateBindGroupLayout(device_, &texture_layout_descriptor));
    const WGPUBindGroupEntry bindings[] = {{.binding = 0, .textureView = source_view.get()},
                                           {.binding = 1, .sampler = sampler.get()}};
    WGPUBindGroupDescriptor group_descriptor{.label = gpu::to_wgpu("gpu_smoke_texture_group"),
                                             .layout = texture_layout.get(),
                                             .entryCount = 2,
                                             .entries = bindings};
    gpu::BindGroup texture_group =
        gpu::BindGroup::adopt(wgpuDeviceCreateBindGroup(device_, &group_descriptor));
    // The position in this array is the group number: the frame values stay group 0, as render
    // binds them there, and the texture becomes group 1.
    WGPUBindGroupLayout layouts[] = {bind_group_layout_.get(), texture_layout.get()};
    WGPUPipelineLayoutDescriptor pipeline_layout_descriptor{.bindGroupLayoutCount = 2,
                                                            .bindGroupLayouts = layouts};
    gpu::PipelineLayout pipeline_layout = gpu::PipelineLayout::adopt(
        wgpuDeviceCreatePipelineLayout(device_, &pipeline_layout_descriptor));
    gpu::RenderPipeline pipeline =
        make_pipeline({.fragment_entry = "sampled_fragment", .layout = pipeline_layout.get()});
    write_frame({8, 8, 0.5f, 1.0f});

    struct Case {
        const char* name;
        bool use_viewport;  // else the scissor
        uint32_t x, y;      // top-left corner of the 4 x 4 rectangle let through
        std::array<int, 4> color;
    };
    // A viewport squeezes the whole triangle into its rectangle, while a scissor just cuts it.
    // Both are expected to show a single source colour, so the shader must sample by the position
    // in the target and not by the position in the triangle; otherwise the small viewport would
    // show all four colours.
    const Case cases[] = {
        {"viewport top right", true, 4, 0, {0, 255, 0, 255}},
        {"viewport bottom left", true, 0, 4, {0, 0, 255, 255}},
        {"scissor top left", false, 0, 0, {255, 0, 0, 255}},
        {"scissor bottom right", false, 4, 4, {255, 255, 0, 255}},
    };
    gpu::Texture target = make_texture(8, 8, WGPUTextureFormat_RGBA8Unorm);
    for (const Case& c : cases) {
        // Cleared to transparent black, which differs from the four source colours, so a texel
        // drawn outside the rectangle is noticed.
        render(target.get(), {0, 0, 0, 0}, [&](WGPURenderPassEncoder pass) {
            wgpuRenderPassEncoderSetPipeline(pass, pipeline.get());
            // Only group 1 is set here; group 0 has already been bound by render.
            wgpuRenderPassEncoderSetBindGroup(pass, 1, texture_group.get(), 0, nullptr);
            if (c.use_viewport) {
                wgpuRenderPassEncoderSetViewport(pass, static_cast<float>(c.x),
                                                 static_cast<float>(c.y), 4, 4, 0, 1);
            } else {
                wgpuRenderPassEncoderSetScissorRect(pass, c.x, c.y, 4, 4);
            }
            wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
        });
        gpu::Rgba8Image image = read(target.get());
        ASSERT_FALSE(image.pixels.empty());
        for (uint32_t y = 0; y < 8; ++y) {
            for (uint32_t x = 0; x < 8; ++x) {
                // The rectangle includes its first row and column but not the ones 4 further on:
                // starting at 4 it covers 4 to 7.
                const bool inside = x >= c.x && x < c.x + 4 && y >= c.y && y < c.y + 4;
                expect_pixel(image, x, y, inside ? c.color : std::array<int, 4>{0, 0, 0, 0},
                             c.name);
            }
        }
    }
}

// Uploads known bytes and expects the same ones back in red, green, blue, alpha order, whatever
// the order in the texture. The sRGB case expects unchanged bytes too, so reading back must not
// convert colours.
TEST_F(GpuRenderTest, ReadbackReturnsTightlyPackedRgbaForEachReadableFormat) {
    struct Case {
        const char* name;
        WGPUTextureFormat format;
        bool bgra;
    };
    const Case cases[] = {
        {"rgba8unorm", WGPUTextureFormat_RGBA8Unorm, false},
        {"rgba8unorm-srgb", WGPUTextureFormat_RGBA8UnormSrgb, false},
        {"bgra8unorm", WGPUTextureFormat_BGRA8Unorm, true},
    };
    constexpr uint32_t width = 3;
    constexpr uint32_t height = 2;
    std::vector<uint8_t> rgba(width * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i) {
        // Gives 24 different bytes, 3, 14, 25 and so on, so any swapped channel or shifted row
        // shows up. The last one, 23 * 11 + 3 = 256, wraps to 0.
        rgba[i] = static_cast<uint8_t>(i * 11 + 3);
    }
    for (const Case& c : cases) {
        std::vector<uint8_t> upload = rgba;
        if (c.bgra) {
            for (size_t i = 0; i < upload.size(); i += 4) {
                // Stores red and blue in the texture's order: 3, 14, 25, 36 is uploaded as 25, 14,
                // 3, 36, and the readback has to swap them back.
                std::swap(upload[i], upload[i + 2]);
            }
        }
        gpu::Texture texture = make_texture(width, height, c.format);
        WGPUTexelCopyTextureInfo destination{.texture = texture.get()};
        // The rows are 12 bytes long, far from the 256-byte alignment of a texture-to-buffer copy,
        // so leftover padding would break the comparison below.
        WGPUTexelCopyBufferLayout layout{.bytesPerRow = width * 4, .rowsPerImage = height};
        WGPUExtent3D size{width, height, 1};
        wgpuQueueWriteTexture(context_.queue.get(), &destination, upload.data(), upload.size(),
                              &layout, &size);
        gpu::Rgba8Image image = read(texture.get());
        EXPECT_EQ(image.pixels, rgba) << c.name;
    }
    gpu::Texture unreadable = make_texture(width, height, WGPUTextureFormat_R8Unorm);
    // An unsupported format must be refused with a reason and without causing a GPU error, since
    // TearDown still expects an empty sink.
    auto refused = gpu::read_rgba8(context_, unreadable.get());
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().find("cannot read back"), std::string::npos);
}

TEST_F(GpuRenderTest, InvalidWgslIsACapturedValidationErrorWithDawnsMessage) {
    // The error is expected, so it should not be printed to standard error.
    context_.errors->echo = false;
    gpu::ShaderModule broken =
        gpu::create_wgsl_module(device_, "gpu_broken_shader", "fn main( { let x = ; }");
    // Delivers the error callback; before this the sink may still be empty.
    gpu::process_events(context_.instance.get());
    ASSERT_EQ(context_.errors->errors().size(), 1u) << context_.errors->describe();
    const gpu::GpuError& error = context_.errors->errors().front();
    EXPECT_EQ(error.kind, gpu::ErrorKind::validation);
    EXPECT_NE(error.message.find("error: expected ')'"), std::string::npos) << error.message;
    EXPECT_NE(error.message.find("gpu_broken_shader"), std::string::npos) << error.message;

    // A module that failed to compile still has a handle, and its compiler messages can be asked
    // for through it.
    auto messages = gpu::compilation_messages(context_.instance.get(), broken.get());
    ASSERT_TRUE(messages.has_value()) << messages.error();
    ASSERT_FALSE(messages->empty());
    EXPECT_EQ(messages->front().type, WGPUCompilationMessageType_Error);
    EXPECT_EQ(messages->front().line, 1u);
    // Columns count from 1: "fn main(" takes 8, the blank is the 9th, and the brace found in place
    // of the closing parenthesis is the 10th.
    EXPECT_EQ(messages->front().column, 10u);
    // Without this TearDown would count the expected error as a failure.
    context_.errors->clear();
}

TEST_F(GpuRenderTest, ErrorScopesCatchErrorsBeforeTheSink) {
    // Errors raised between the push and the pop go to this scope instead of the device's sink.
    // The test never clears the sink, so the check in TearDown proves that nothing reached it.
    wgpuDevicePushErrorScope(device_, WGPUErrorFilter_Validation);
    gpu::ShaderModule broken = gpu::create_wgsl_module(device_, "gpu_broken_shader", "nonsense");
    auto caught = gpu::pop_error_scope(context_.instance.get(), device_);
    // Two layers again: the outer one tells whether popping the scope worked, the inner one
    // whether an error was caught.
    ASSERT_TRUE(caught.has_value()) << caught.error();
    ASSERT_TRUE(caught->has_value());
    EXPECT_EQ((*caught)->kind, gpu::ErrorKind::validation);
    EXPECT_NE((*caught)->message.find("gpu_broken_shader"), std::string::npos);

    // A second scope around a valid shader must come back empty, so the earlier error does not
    // linger.
    wgpuDevicePushErrorScope(device_, WGPUErrorFilter_Validation);
    gpu::ShaderModule valid = gpu::create_wgsl_module(device_, "gpu_valid_shader", gpu_smoke_wgsl);
    auto clean = gpu::pop_error_scope(context_.instance.get(), device_);
    ASSERT_TRUE(clean.has_value()) << clean.error();
    EXPECT_FALSE(clean->has_value());
}

TEST_F(GpuRenderTest, MappingABufferWithoutMapUsageFailsInsteadOfHanging) {
    context_.errors->echo = false;
    // The buffer lacks the MapRead usage, so the request to map it for reading is invalid and must
    // end in an error text instead of an endless wait.
    WGPUBufferDescriptor descriptor{.usage = WGPUBufferUsage_CopyDst, .size = 16};
    gpu::Buffer buffer = gpu::Buffer::adopt(wgpuDeviceCreateBuffer(device_, &descriptor));
    auto mapped = gpu::map_buffer(context_.instance.get(), buffer.get(), WGPUMapMode_Read, 0, 16);
    ASSERT_FALSE(mapped.has_value());
    EXPECT_NE(mapped.error().find("could not be mapped"), std::string::npos) << mapped.error();
    // Drops what the refused mapping left in the sink, which TearDown would otherwise report.
    context_.errors->clear();
}

}  // namespace
