/*
 * Turns one frame of ImGui draw data into WebGPU commands, in two steps that share the buffers and
 * texture map held in GuiRenderer. The first step runs before the render pass: it packs the
 * vertices and indices of the draw lists into one buffer each, writes the uniforms and lets paint
 * callbacks prepare their own GPU work. The second walks the same lists inside the pass and finds
 * each list's data by running offsets, so both steps need the same draw data in the same order.
 * Textures are looked up by an id that is the raw view handle, and the font atlas goes through the
 * same map as other images.
 */
#include "gui/gui_renderer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <span>

#include "embedded/gui_wgsl.h"
#include "gpu/buffer.h"
#include "gpu/common_states.h"
#include "gpu/gpu.h"
#include "gui/paint_callback.h"

namespace motestudio {
namespace {

// Mirrors `Uniforms` in gui.wgsl.
struct Uniforms {
    float scale[2];
    float translate[2];
    uint32_t linear_output;
    uint32_t dithering;
    uint32_t padding[2];
};
// The fields take 24 bytes and the padding fills them up to the 32 that are bound and written.
// Moving or resizing a field fails here at compile time instead of shifting the values the shader
// reads.
static_assert(sizeof(Uniforms) == 32);
static_assert(offsetof(Uniforms, translate) == 8);
static_assert(offsetof(Uniforms, linear_output) == 16);
static_assert(offsetof(Uniforms, dithering) == 20);

static_assert(sizeof(ImDrawVert) == 20, "the vertex layout below assumes ImGui's default vertex");
static_assert(sizeof(ImDrawIdx) == 2, "the index format below assumes 16-bit indices");

// Floors of 100000 and 20000 bytes, so small frames do not cause a series of reallocations. Both
// are multiples of four and stay so when doubled, which keeps the padded writes inside the
// buffers.
constexpr uint64_t k_min_vertex_bytes = 5000 * sizeof(ImDrawVert);
constexpr uint64_t k_min_index_bytes = 10000 * sizeof(ImDrawIdx);

// Rounds up to a multiple of four: three 16-bit indices take 6 bytes, and (6 + 3) with the low two
// bits cleared gives 8.
uint64_t align4(uint64_t bytes) {
    return (bytes + 3) & ~uint64_t(3);
}

// Doubles from the current size (or a floor) until `needed` fits.
uint64_t grown_size(uint64_t current, uint64_t needed, uint64_t floor) {
    // The floor must be above zero, or doubling would never end for a buffer that does not exist
    // yet. With a current size of 100000 and 250000 needed, the size goes to 200000 and then
    // 400000.
    uint64_t size = std::max(current, floor);
    while (size < needed) {
        size *= 2;
    }
    return size;
}

// Uses the same layout object as the pipeline's group 1, which makes the result bindable for any
// draw here. The layout must therefore exist before the first texture is registered.
gpu::BindGroup texture_bind_group(const GuiRenderer& renderer, WGPUTextureView view) {
    WGPUBindGroupEntry entry{.binding = 0, .textureView = view};
    WGPUBindGroupDescriptor descriptor{
        .label = gpu::to_wgpu("gui_texture_bind_group"),
        .layout = renderer.texture_layout.get(),
        .entryCount = 1,
        .entries = &entry,
    };
    return gpu::BindGroup::adopt(wgpuDeviceCreateBindGroup(renderer.device.get(), &descriptor));
}

// Sets what the GUI's draws have in common. It leaves out the scissor and the texture group
// because each draw sets those itself, so it can be called again after a callback has changed the
// pass.
void setup_render_state(const GuiRenderer& renderer, const ImDrawData* draw_data,
                        WGPURenderPassEncoder pass, TargetSize target) {
    wgpuRenderPassEncoderSetViewport(pass, 0.0f, 0.0f, float(target.width), float(target.height),
                                     0.0f, 1.0f);
    wgpuRenderPassEncoderSetPipeline(pass, renderer.pipeline.get());
    wgpuRenderPassEncoderSetBindGroup(pass, 0, renderer.uniform_bind_group.get(), 0, nullptr);
    // A frame of paint callbacks alone has no vertices, and may have no buffers yet.
    if (draw_data->TotalVtxCount == 0 || !renderer.vertex_buffer || !renderer.index_buffer) {
        return;
    }
    // These sizes match what prepare_frame wrote for the same draw data, including the padding of
    // an odd index count. Draw data that was not prepared could ask for a range larger than the
    // buffer, which WebGPU rejects.
    const uint64_t vertex_bytes = align4(uint64_t(draw_data->TotalVtxCount) * sizeof(ImDrawVert));
    const uint64_t index_bytes = align4(uint64_t(draw_data->TotalIdxCount) * sizeof(ImDrawIdx));
    wgpuRenderPassEncoderSetVertexBuffer(pass, 0, renderer.vertex_buffer.get(), 0, vertex_bytes);
    wgpuRenderPassEncoderSetIndexBuffer(pass, renderer.index_buffer.get(), WGPUIndexFormat_Uint16,
                                        0, index_bytes);
}

// A GUI-point rectangle in physical pixels, clamped to the target; empty when nothing is left.
struct PixelRect {
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

PixelRect clip_to_target(ImVec4 clip, const ImDrawData* draw_data, TargetSize target) {
    // Subtracting the display origin first makes the result relative to the target's corner, as
    // the clip rectangle is in the same coordinates as DisplayPos.
    const ImVec2 origin = draw_data->DisplayPos;
    const ImVec2 scale = draw_data->FramebufferScale;
    // Clamping comes before the conversion to unsigned, since converting a negative float would be
    // undefined. It also keeps the scissor inside the target, as WebGPU demands.
    const float min_x = std::clamp((clip.x - origin.x) * scale.x, 0.0f, float(target.width));
    const float min_y = std::clamp((clip.y - origin.y) * scale.y, 0.0f, float(target.height));
    const float max_x = std::clamp((clip.z - origin.x) * scale.x, 0.0f, float(target.width));
    const float max_y = std::clamp((clip.w - origin.y) * scale.y, 0.0f, float(target.height));
    PixelRect rect;
    // Rounds outwards so that partly covered pixels are kept: at scale 2 and origin 0, edges at
    // 10.3 and 50.2 points become 20.6 and 100.4, giving x = 20, right = 101 and width 81.
    rect.x = uint32_t(std::floor(min_x));
    rect.y = uint32_t(std::floor(min_y));
    const uint32_t right = uint32_t(std::ceil(max_x));
    const uint32_t bottom = uint32_t(std::ceil(max_y));
    // An inverted rectangle, such as the intersection of two that do not overlap, gives zero here
    // instead of wrapping around to a huge unsigned width.
    rect.width = right > rect.x ? right - rect.x : 0;
    rect.height = bottom > rect.y ? bottom - rect.y : 0;
    return rect;
}

void run_paint_callback(const PaintCallbackEntry& entry, const ImDrawCmd& command,
                        const ImDrawData* draw_data, WGPURenderPassEncoder pass,
                        TargetSize target) {
    const ImVec2 origin = draw_data->DisplayPos;
    const ImVec2 scale = draw_data->FramebufferScale;
    PaintCallbackInfo info;
    // Rounds both edges and subtracts, rather than rounding the size, so neighbouring rectangles
    // share an edge without a gap. At scale 1.5, edges at 10.25 and 20.5 points round to 15 and
    // 31, a width of 16. The callback gets this rectangle unclamped: it may start below zero or
    // reach past the target.
    info.viewport_x = std::round((entry.min.x - origin.x) * scale.x);
    info.viewport_y = std::round((entry.min.y - origin.y) * scale.y);
    info.viewport_width = std::round((entry.max.x - origin.x) * scale.x) - info.viewport_x;
    info.viewport_height = std::round((entry.max.y - origin.y) * scale.y) - info.viewport_y;
    // One factor serves both axes, which holds because gui_geometry sets the same scale for x and
    // y.
    info.pixels_per_point = scale.x;
    info.target_width = target.width;
    info.target_height = target.height;

    // The visible part is the overlap of the command's clip rectangle and the callback's own,
    // taken in points before the conversion to pixels.
    const PixelRect clip = clip_to_target(
        ImVec4(std::max(command.ClipRect.x, entry.min.x), std::max(command.ClipRect.y, entry.min.y),
               std::min(command.ClipRect.z, entry.max.x),
               std::min(command.ClipRect.w, entry.max.y)),
        draw_data, target);
    if (clip.width == 0 || clip.height == 0 || info.viewport_width <= 0.0f ||
        info.viewport_height <= 0.0f) {
        return;
    }
    info.clip_x = clip.x;
    info.clip_y = clip.y;
    info.clip_width = clip.width;
    info.clip_height = clip.height;

    // WebGPU requires the viewport inside the target; the scissor keeps the drawing inside the
    // callback's visible part either way.
    const float vx = std::max(info.viewport_x, 0.0f);
    // Width and height are measured from the clamped corner to the clamped far edge. With
    // viewport_x = -20, a width of 100 and a target 60 wide, vx is 0 and vw is min(80, 60) - 0 =
    // 60.
    const float vy = std::max(info.viewport_y, 0.0f);
    const float vw = std::min(info.viewport_x + info.viewport_width, float(target.width)) - vx;
    const float vh = std::min(info.viewport_y + info.viewport_height, float(target.height)) - vy;
    // Can still be empty although the clip is not, because the clip rounds outwards and the
    // viewport to the nearest pixel. A left edge at 99.6 on a target 100 wide leaves one clip
    // pixel, but the viewport starts at 100 and vw is 0.
    if (vw <= 0.0f || vh <= 0.0f) {
        return;
    }
    wgpuRenderPassEncoderSetViewport(pass, vx, vy, vw, vh, 0.0f, 1.0f);
    wgpuRenderPassEncoderSetScissorRect(pass, clip.x, clip.y, clip.width, clip.height);
    // The callback may change pipeline, bind groups and buffers freely, as render_draw_data sets
    // the GUI's state again right after this returns.
    entry.callback->paint(info, pass);
}

}  // namespace

bool is_srgb_format(WGPUTextureFormat format) {
    return format == WGPUTextureFormat_RGBA8UnormSrgb || format == WGPUTextureFormat_BGRA8UnormSrgb;
}

// Builds objects in order of dependency: layouts before the pipeline and bind groups, the uniform
// buffer and sampler before the group that refers to them. The caller's device and queue go
// through retain, while freshly created handles go through adopt. Vertex and index buffers and the
// font texture are left for the first frame.
GuiRenderer create_gui_renderer(const GuiRendererInitInfo& info) {
    GuiRenderer renderer;
    renderer.device = gpu::Device::retain(info.device);
    renderer.queue = gpu::Queue::retain(info.queue);
    renderer.target_format = info.target_format;
    renderer.target_is_srgb = info.target_is_srgb;
    renderer.dithering = info.dithering;
    WGPUDevice device = info.device;

    const gpu::ShaderModule shader = gpu::create_wgsl_module(device, "gui_shader", gui_wgsl);

    // A non-zero minBindingSize lets WebGPU check the buffer size when the bind group is made
    // instead of at each draw.
    const WGPUBindGroupLayoutEntry uniform_entries[] = {
        {.binding = 0,
         .visibility = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment,
         .buffer = {.type = WGPUBufferBindingType_Uniform, .minBindingSize = sizeof(Uniforms)}},
        {.binding = 1,
         .visibility = WGPUShaderStage_Fragment,
         .sampler = {.type = WGPUSamplerBindingType_Filtering}},
    };
    WGPUBindGroupLayoutDescriptor uniform_layout{
        .label = gpu::to_wgpu("gui_uniform_layout"),
        .entryCount = 2,
        .entries = uniform_entries,
    };
    renderer.uniform_layout =
        gpu::BindGroupLayout::adopt(wgpuDeviceCreateBindGroupLayout(device, &uniform_layout));

    // The texture has a group of its own so that a change of image between draws rebinds only this
    // and leaves the uniforms in place.
    const WGPUBindGroupLayoutEntry texture_entry{
        .binding = 0,
        .visibility = WGPUShaderStage_Fragment,
        .texture = {.sampleType = WGPUTextureSampleType_Float,
                    .viewDimension = WGPUTextureViewDimension_2D},
    };
    WGPUBindGroupLayoutDescriptor texture_layout{
        .label = gpu::to_wgpu("gui_texture_layout"),
        .entryCount = 1,
        .entries = &texture_entry,
    };
    renderer.texture_layout =
        gpu::BindGroupLayout::adopt(wgpuDeviceCreateBindGroupLayout(device, &texture_layout));

    // The position in this array is the group number, so it must agree with the indices passed to
    // SetBindGroup: 0 for the uniforms, 1 for the texture.
    const WGPUBindGroupLayout layouts[] = {renderer.uniform_layout.get(),
                                           renderer.texture_layout.get()};
    WGPUPipelineLayoutDescriptor pipeline_layout_descriptor{
        .label = gpu::to_wgpu("gui_pipeline_layout"),
        .bindGroupLayoutCount = 2,
        .bindGroupLayouts = layouts,
    };
    const gpu::PipelineLayout pipeline_layout = gpu::PipelineLayout::adopt(
        wgpuDeviceCreatePipelineLayout(device, &pipeline_layout_descriptor));

    // Offsets come from ImDrawVert itself, and the locations must match the inputs of vertex_main.
    // Unorm8x4 turns each colour byte into a float from 0 to 1, with 255 becoming 1.0.
    const WGPUVertexAttribute attributes[] = {
        {.format = WGPUVertexFormat_Float32x2,
         .offset = offsetof(ImDrawVert, pos),
         .shaderLocation = 0},
        {.format = WGPUVertexFormat_Float32x2,
         .offset = offsetof(ImDrawVert, uv),
         .shaderLocation = 1},
        {.format = WGPUVertexFormat_Unorm8x4,
         .offset = offsetof(ImDrawVert, col),
         .shaderLocation = 2},
    };
    const WGPUVertexBufferLayout vertex_layout{
        .stepMode = WGPUVertexStepMode_Vertex,
        .arrayStride = sizeof(ImDrawVert),
        .attributeCount = 3,
        .attributes = attributes,
    };
    // Premultiplied by the source alpha on the way in; coverage accumulates in alpha.
    const WGPUColorTargetState target{
        .format = info.target_format,
        .blend = &gpu::k_alpha_blend,
        .writeMask = WGPUColorWriteMask_All,
    };
    const WGPUFragmentState fragment{
        .module = shader.get(),
        .entryPoint = gpu::to_wgpu("fragment_main"),
        .targetCount = 1,
        .targets = &target,
    };
    // With a sample count of one and no depth state, the pipeline fits only a pass that is not
    // multisampled and has no depth-stencil attachment. Culling is off, so the winding of ImGui's
    // triangles does not matter.
    WGPURenderPipelineDescriptor pipeline{
        .label = gpu::to_wgpu("gui_pipeline"),
        .layout = pipeline_layout.get(),
        .vertex = {.module = shader.get(),
                   .entryPoint = gpu::to_wgpu("vertex_main"),
                   .bufferCount = 1,
                   .buffers = &vertex_layout},
        .primitive = {.topology = WGPUPrimitiveTopology_TriangleList,
                      .frontFace = WGPUFrontFace_CCW,
                      .cullMode = WGPUCullMode_None},
        .multisample = {.count = 1, .mask = 0xFFFFFFFFu},
        .fragment = &fragment,
    };
    renderer.pipeline =
        gpu::RenderPipeline::adopt(wgpuDeviceCreateRenderPipeline(device, &pipeline));

    // CopyDst is required for the queue write in prepare_frame, which fills the buffer before it
    // is first drawn with.
    renderer.uniform_buffer =
        gpu::create_buffer(device, "gui_uniform_buffer",
                           WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst, sizeof(Uniforms));
    renderer.sampler = gpu::create_linear_clamp_sampler(device, "gui_sampler");

    // The group stays valid for the renderer's life because the uniform buffer is only rewritten,
    // not replaced. Replacing it would mean building this group again.
    const WGPUBindGroupEntry uniform_bindings[] = {
        {.binding = 0, .buffer = renderer.uniform_buffer.get(), .size = sizeof(Uniforms)},
        {.binding = 1, .sampler = renderer.sampler.get()},
    };
    WGPUBindGroupDescriptor uniform_group{
        .label = gpu::to_wgpu("gui_uniform_bind_group"),
        .layout = renderer.uniform_layout.get(),
        .entryCount = 2,
        .entries = uniform_bindings,
    };
    renderer.uniform_bind_group =
        gpu::BindGroup::adopt(wgpuDeviceCreateBindGroup(device, &uniform_group));
    return renderer;
}

ImTextureID register_texture(GuiRenderer& renderer, gpu::TextureView view) {
    // The view handle doubles as the id. The map entry keeps the view alive, so its address cannot
    // be reused for another texture while registered. Registering the same view again replaces its
    // entry.
    const auto id = static_cast<ImTextureID>(view.get());
    GuiRenderer::TextureEntry entry;
    // Must come before the move below, which hands the view over to the entry.
    entry.bind_group = texture_bind_group(renderer, view.get());
    entry.view = std::move(view);
    renderer.textures.insert_or_assign(id, std::move(entry));
    return id;
}

void free_texture(GuiRenderer& renderer, ImTextureID id) {
    // An unknown id is ignored. A draw command that still carries a freed id gets the font texture
    // in render_draw_data, so free a texture only after the last frame that shows it has been
    // recorded.
    renderer.textures.erase(id);
}

void upload_fonts(GuiRenderer& renderer, ImFontAtlas& atlas) {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // Builds the atlas if that has not happened yet. The pixels stay the atlas's property and are
    // not freed here.
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    assert(pixels != nullptr && width > 0 && height > 0);

    // The old id can only be derived while font_view still holds the old view. Once that is
    // overwritten, the map entry would stay behind and keep the previous texture alive.
    if (renderer.font_view) {
        free_texture(renderer, static_cast<ImTextureID>(renderer.font_view.get()));
    }
    // A plain, not sRGB, format, so sampling returns the stored values without conversion to
    // linear.
    WGPUTextureDescriptor texture{
        .label = gpu::to_wgpu("gui_font_texture"),
        .usage = WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst,
        .dimension = WGPUTextureDimension_2D,
        .size = {uint32_t(width), uint32_t(height), 1},
        .format = WGPUTextureFormat_RGBA8Unorm,
    };
    renderer.font_texture =
        gpu::Texture::adopt(wgpuDeviceCreateTexture(renderer.device.get(), &texture));
    renderer.font_view =
        gpu::TextureView::adopt(wgpuTextureCreateView(renderer.font_texture.get(), nullptr));

    const WGPUTexelCopyTextureInfo destination{.texture = renderer.font_texture.get(),
                                               .aspect = WGPUTextureAspect_All};
    // Rows are tightly packed, for example 2000 bytes for a width of 500. Queue writes do not need
    // the 256-byte row alignment that buffer-to-texture copies do.
    const WGPUTexelCopyBufferLayout layout{.bytesPerRow = uint32_t(width) * 4,
                                           .rowsPerImage = uint32_t(height)};
    wgpuQueueWriteTexture(renderer.queue.get(), &destination, pixels,
                          size_t(width) * size_t(height) * 4, &layout, &texture.size);
    // Passes a copy of the view handle, so the renderer and the map each keep one. Commands built
    // after this carry the new id.
    atlas.SetTexID(register_texture(renderer, renderer.font_view));
}

// Queue writes take effect ahead of command buffers submitted later, so each frame must be
// submitted before the next call. Otherwise both frames would draw with the second one's vertices
// and uniforms.
std::vector<gpu::CommandBuffer> prepare_frame(GuiRenderer& renderer, const ImDrawData* draw_data,
                                              WGPUCommandEncoder encoder) {
    std::vector<gpu::CommandBuffer> extra;
    // Also guards the divisions by the display size below. Callbacks are not prepared for such a
    // frame.
    if (draw_data == nullptr || draw_data->DisplaySize.x <= 0.0f ||
        draw_data->DisplaySize.y <= 0.0f) {
        return extra;
    }

    const ImVec2 size = draw_data->DisplaySize;
    const ImVec2 origin = draw_data->DisplayPos;
    Uniforms uniforms{};
    // Maps points to clip space as position * scale + translate, with y flipped because clip space
    // points up. For an 800 by 600 display at origin (100, 0), scale x is 0.0025 and translate x
    // is -1.25, so x = 100 lands on -1 and x = 900 on 1.
    uniforms.scale[0] = 2.0f / size.x;
    uniforms.scale[1] = -2.0f / size.y;
    uniforms.translate[0] = -1.0f - origin.x * uniforms.scale[0];
    uniforms.translate[1] = 1.0f - origin.y * uniforms.scale[1];
    // Passed as integers because WGSL does not allow bool in a uniform buffer.
    uniforms.linear_output = renderer.target_is_srgb ? 1u : 0u;
    uniforms.dithering = renderer.dithering ? 1u : 0u;
    wgpuQueueWriteBuffer(renderer.queue.get(), renderer.uniform_buffer.get(), 0, &uniforms,
                         sizeof(uniforms));

    // All lists' vertices and indices back to back; draws address them by offset.
    renderer.vertex_staging.clear();
    renderer.index_staging.clear();
    // Indices are copied unchanged and stay relative to their own list, so render_draw_data has to
    // add each list's base vertex.
    for (const ImDrawList* list :
         std::span(draw_data->CmdLists, size_t(draw_data->CmdListsCount))) {
        renderer.vertex_staging.insert(renderer.vertex_staging.end(), list->VtxBuffer.begin(),
                                       list->VtxBuffer.end());
        renderer.index_staging.insert(renderer.index_staging.end(), list->IdxBuffer.begin(),
                                      list->IdxBuffer.end());
    }
    // Writes must be a multiple of four bytes.
    renderer.index_staging.resize(align4(renderer.index_staging.size() * sizeof(ImDrawIdx)) /
                                  sizeof(ImDrawIdx));
    // The vertex size needs no padding, being a multiple of 20. The index size includes it: three
    // indices become four entries, 8 bytes, and the extra zero lies beyond the range of the draws.
    const uint64_t vertex_bytes = renderer.vertex_staging.size() * sizeof(ImDrawVert);
    const uint64_t index_bytes = renderer.index_staging.size() * sizeof(ImDrawIdx);

    WGPUDevice device = renderer.device.get();
    // The old contents need not be carried over to a larger buffer, since the whole frame is
    // written again below. The recorded size must change together with the buffer, as it decides
    // the next growth.
    if (!renderer.vertex_buffer || vertex_bytes > renderer.vertex_buffer_size) {
        renderer.vertex_buffer_size =
            grown_size(renderer.vertex_buffer_size, vertex_bytes, k_min_vertex_bytes);
        renderer.vertex_buffer = gpu::create_buffer(
            device, "gui_vertex_buffer", WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst,
            renderer.vertex_buffer_size);
    }
    if (!renderer.index_buffer || index_bytes > renderer.index_buffer_size) {
        renderer.index_buffer_size =
            grown_size(renderer.index_buffer_size, index_bytes, k_min_index_bytes);
        renderer.index_buffer = gpu::create_buffer(device, "gui_index_buffer",
                                                   WGPUBufferUsage_Index | WGPUBufferUsage_CopyDst,
                                                   renderer.index_buffer_size);
    }
    if (vertex_bytes > 0) {
        wgpuQueueWriteBuffer(renderer.queue.get(), renderer.vertex_buffer.get(), 0,
                             renderer.vertex_staging.data(), vertex_bytes);
    }
    if (index_bytes > 0) {
        wgpuQueueWriteBuffer(renderer.queue.get(), renderer.index_buffer.get(), 0,
                             renderer.index_staging.data(), index_bytes);
    }

    // Plain pointers suffice, as the entries share ownership of the callbacks until the next ImGui
    // frame starts. A callback added twice in a frame is also prepared twice.
    std::vector<PaintCallback*> callbacks;
    for (const ImDrawList* list :
         std::span(draw_data->CmdLists, size_t(draw_data->CmdListsCount))) {
        for (const ImDrawCmd& command : list->CmdBuffer) {
            if (const PaintCallbackEntry* entry = paint_callback_entry(command)) {
                callbacks.push_back(entry->callback.get());
            }
        }
    }
    // Two separate loops, so that each finish_prepare can count on all callbacks having been
    // through prepare. The returned buffers keep that order: those from prepare come first, then
    // those from finish_prepare.
    for (PaintCallback* callback : callbacks) {
        for (gpu::CommandBuffer& buffer :
             callback->prepare(device, renderer.queue.get(), encoder)) {
            extra.push_back(std::move(buffer));
        }
    }
    for (PaintCallback* callback : callbacks) {
        for (gpu::CommandBuffer& buffer :
             callback->finish_prepare(device, renderer.queue.get(), encoder)) {
            extra.push_back(std::move(buffer));
        }
    }
    return extra;
}

void render_draw_data(const GuiRenderer& renderer, const ImDrawData* draw_data,
                      WGPURenderPassEncoder pass, TargetSize target) {
    // Paint callbacks run even when nothing else is drawn: the preview alone has no vertices.
    if (draw_data == nullptr || target.width == 0 || target.height == 0) {
        return;
    }
    setup_render_state(renderer, draw_data, pass, target);

    // Where the current list starts in the shared buffers. If the first list has 100 vertices and
    // 300 indices, a command in the second with IdxOffset 6 and VtxOffset 0 reads from index 306,
    // and an index value of 2 means vertex 102.
    uint32_t list_index_offset = 0;
    int32_t list_vertex_offset = 0;
    for (const ImDrawList* list :
         std::span(draw_data->CmdLists, size_t(draw_data->CmdListsCount))) {
        for (const ImDrawCmd& command : list->CmdBuffer) {
            if (command.UserCallback != nullptr) {
                // This value is a marker that ImGui defines, not a function to call, so it has to
                // be tested before the general case. The same goes for paint callbacks, whose
                // function only asserts.
                if (command.UserCallback == ImDrawCallback_ResetRenderState) {
                    setup_render_state(renderer, draw_data, pass, target);
                } else if (const PaintCallbackEntry* entry = paint_callback_entry(command)) {
                    run_paint_callback(*entry, command, draw_data, pass, target);
                    setup_render_state(renderer, draw_data, pass, target);
                } else {
                    // The state is not restored after an ordinary callback. One that changes the
                    // pass must be followed by a reset command in the draw list.
                    command.UserCallback(list, &command);
                }
                continue;
            }
            const PixelRect clip = clip_to_target(command.ClipRect, draw_data, target);
            // Skipping a command does not disturb the ones after it, since each carries its own
            // offsets within the list.
            if (clip.width == 0 || clip.height == 0 || command.ElemCount == 0) {
                continue;
            }
            ImTextureID texture = command.GetTexID();
            auto found = renderer.textures.find(texture);
            if (found == renderer.textures.end() && renderer.font_view) {
                // A list built before the fonts were uploaded carries a null id.
                found = renderer.textures.find(static_cast<ImTextureID>(renderer.font_view.get()));
            }
            // Reached when no font has been uploaded either; without a texture for group 1 the
            // draw would be invalid.
            if (found == renderer.textures.end()) {
                continue;
            }
            wgpuRenderPassEncoderSetBindGroup(pass, 1, found->second.bind_group.get(), 0, nullptr);
            wgpuRenderPassEncoderSetScissorRect(pass, clip.x, clip.y, clip.width, clip.height);
            // VtxOffset goes into the base vertex, which lets a list hold more vertices than a
            // 16-bit index can reach.
            wgpuRenderPassEncoderDrawIndexed(pass, command.ElemCount, 1,
                                             list_index_offset + command.IdxOffset,
                                             list_vertex_offset + int32_t(command.VtxOffset), 0);
        }
        // Advances by the list's full buffer sizes, as packed by prepare_frame, and not by what
        // was drawn. Skipped commands and callbacks would otherwise shift all later lists.
        list_index_offset += uint32_t(list->IdxBuffer.Size);
        list_vertex_offset += list->VtxBuffer.Size;
    }
}

}  // namespace motestudio
