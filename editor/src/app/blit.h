#pragma once
// Copies the preview's offscreen target into the GUI: the blit pipeline, the target itself and
// the paint callback that draws it inside the GUI's render pass.

#include "editor/src/app/preview_math.h"
#include "gpu/handles.h"
#include "gui/paint_callback.h"

namespace brinmote_editor {

// The pipeline that draws a texture over the whole viewport, with its layout and sampler.
struct Blit {
    gpu::RenderPipeline pipeline;  // "motestudio_blit_pipeline"
    gpu::BindGroupLayout layout;   // "motestudio_blit_layout"
    gpu::Sampler sampler;          // "motestudio_blit_sampler"
};

// Builds the blit for targets of `format`.
Blit create_blit(WGPUDevice device, WGPUTextureFormat format);

// The preview's render target. Holding the view keeps the texture alive.
struct Offscreen {
    PixelSize size;
    gpu::TextureView view;      // of the texture "motestudio_offscreen"
    gpu::BindGroup bind_group;  // "motestudio_blit_bind_group": the view and the blit sampler
};

// A render target of `size` and `format`, usable as attachment and as sampled texture.
Offscreen create_offscreen(WGPUDevice device, const Blit& blit, WGPUTextureFormat format,
                           PixelSize size);

// Draws the preview inside the GUI pass. It shares the pipeline and the bind group, so a target
// recreated in the next frame leaves a callback still queued for drawing intact.
class BlitCallback final : public motestudio::PaintCallback {
  public:
    BlitCallback(gpu::RenderPipeline pipeline, gpu::BindGroup bind_group)
        : pipeline_(std::move(pipeline)), bind_group_(std::move(bind_group)) {}

    void paint(const motestudio::PaintCallbackInfo& info,
               WGPURenderPassEncoder pass) const override;

    const gpu::RenderPipeline& pipeline() const { return pipeline_; }
    const gpu::BindGroup& bind_group() const { return bind_group_; }

  private:
    gpu::RenderPipeline pipeline_;
    gpu::BindGroup bind_group_;
};

}  // namespace brinmote_editor
