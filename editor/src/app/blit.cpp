/*
 * Copies a sampled offscreen texture into the GUI's render pass with a single three-vertex draw.
 * `create_blit` makes the bind group layout first, because both the pipeline and each later bind
 * group have to match it. `create_offscreen` then makes a texture and ties its view and the blit's
 * sampler into one bind group, which is all that `BlitCallback::paint` needs besides the pipeline.
 * A change of size therefore calls for a new `Offscreen` only, while the same `Blit` goes on
 * serving.
 */
#include "editor/src/app/blit.h"

#include "embedded/blit_wgsl.h"
#include "gpu/common_states.h"
#include "gpu/gpu.h"
#include "gpu/uniform_binding.h"

namespace brinmote_editor {

using gpu::to_wgpu;

Blit create_blit(WGPUDevice device, WGPUTextureFormat format) {
    Blit blit;
    gpu::ShaderModule module = gpu::create_wgsl_module(device, "motestudio_blit_shader", blit_wgsl);

    // Bindings 0 and 1 have to agree with the shader and with the entries in `create_offscreen`.
    // The filtering sampler needs a filterable float texture, so an integer format would fail
    // validation.
    const WGPUBindGroupLayoutEntry entries[] = {
        {
            .binding = 0,
            .visibility = WGPUShaderStage_Fragment,
            .texture = {.sampleType = WGPUTextureSampleType_Float,
                        .viewDimension = WGPUTextureViewDimension_2D,
                        .multisampled = 0},
        },
        {
            .binding = 1,
            .visibility = WGPUShaderStage_Fragment,
            .sampler = {.type = WGPUSamplerBindingType_Filtering},
        },
    };
    const WGPUBindGroupLayoutDescriptor layout_descriptor{
        .label = to_wgpu("motestudio_blit_layout"), .entryCount = 2, .entries = entries};
    blit.layout =
        gpu::BindGroupLayout::adopt(wgpuDeviceCreateBindGroupLayout(device, &layout_descriptor));

    // This layout and the shader module are needed only while the pipeline is built; `blit.layout`
    // is stored because bind groups are made from it later.
    const gpu::PipelineLayout pipeline_layout =
        gpu::create_pipeline_layout(device, "motestudio_blit_pipeline_layout", blit.layout.get());
    const gpu::TrianglePipelineOptions pipeline_options{
        .label = "motestudio_blit_pipeline",
        .layout = pipeline_layout.get(),
        .module = module.get(),
        .color_format = format,
    };
    blit.pipeline = gpu::create_triangle_pipeline(device, pipeline_options);

    blit.sampler = gpu::create_linear_clamp_sampler(device, "motestudio_blit_sampler");
    return blit;
}

Offscreen create_offscreen(WGPUDevice device, const Blit& blit, WGPUTextureFormat format,
                           PixelSize size) {
    // The preview is rendered into the texture and the blit samples it, hence both usages. WebGPU
    // rejects a zero width or height, so `size` must be at least 1 by 1.
    const WGPUTextureDescriptor texture_descriptor{
        .label = to_wgpu("motestudio_offscreen"),
        .usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_TextureBinding,
        .dimension = WGPUTextureDimension_2D,
        .size = {size.width, size.height, 1},
        .format = format,
        .mipLevelCount = 1,
        .sampleCount = 1,
    };
    const gpu::Texture texture =
        gpu::Texture::adopt(wgpuDeviceCreateTexture(device, &texture_descriptor));

    Offscreen offscreen;
    offscreen.size = size;
    offscreen.view = gpu::TextureView::adopt(wgpuTextureCreateView(texture.get(), nullptr));

    const WGPUBindGroupEntry entries[] = {
        {.binding = 0, .textureView = offscreen.view.get()},
        {.binding = 1, .sampler = blit.sampler.get()},
    };
    const WGPUBindGroupDescriptor group_descriptor{
        .label = to_wgpu("motestudio_blit_bind_group"),
        .layout = blit.layout.get(),
        .entryCount = 2,
        .entries = entries,
    };
    offscreen.bind_group =
        gpu::BindGroup::adopt(wgpuDeviceCreateBindGroup(device, &group_descriptor));
    return offscreen;
}

void BlitCallback::paint(const motestudio::PaintCallbackInfo& /*info*/,
                         WGPURenderPassEncoder pass) const {
    // The GUI renderer has already set the viewport to the callback's rectangle.
    wgpuRenderPassEncoderSetPipeline(pass, pipeline_.get());
    wgpuRenderPassEncoderSetBindGroup(pass, 0, bind_group_.get(), 0, nullptr);
    // No vertex buffer is bound, so the shader has to derive the three positions from the vertex
    // index.
    wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
}

}  // namespace brinmote_editor
