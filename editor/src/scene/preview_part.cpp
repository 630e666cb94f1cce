/*
 * Records and submits one render pass that draws one part of the preview, so that a frame can be
 * spread over several submissions. The opening part clears the target and draws wind and grid, the
 * closing part adds outlines and axes, and the particles of a part's own range go in between. The
 * parts have to be submitted in order, since a later one loads what the earlier ones stored.
 */
#include "editor/src/scene/preview_part.h"

#include "gpu/clear_pass.h"
#include "gpu/strings.h"

namespace brinmote_editor {

void render_preview_part(WGPUDevice device, WGPUQueue queue, WGPUTextureView view, PixelSize size,
                         WGPUColor clear, std::string_view label,
                         const brinmote::ParticleRenderer& particles, PreviewOverlays overlays,
                         PassPart part) {
    const gpu::CommandEncoder encoder =
        gpu::CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(device, nullptr));
    {
        // A later part draws over what the parts before it left in the target.
        const WGPURenderPassColorAttachment attachment{
            .view = view,
            .loadOp = part.opens ? WGPULoadOp_Clear : WGPULoadOp_Load,
            .storeOp = WGPUStoreOp_Store,
            .clearValue = clear,
        };
        const WGPURenderPassDescriptor descriptor{
            .label = gpu::to_wgpu(label),
            .colorAttachmentCount = 1,
            .colorAttachments = &attachment,
        };
        const gpu::RenderPassEncoder pass = gpu::RenderPassEncoder::adopt(
            wgpuCommandEncoderBeginRenderPass(encoder.get(), &descriptor));
        // Wind and grid come before the particles so that these are drawn over them. A null
        // overlay is left out.
        if (part.opens && overlays.wind != nullptr) {
            overlays.wind->draw(pass.get());
        }
        if (part.opens && overlays.grid != nullptr) {
            overlays.grid->draw(pass.get());
        }
        // The range is half-open and may be empty, in which case the part draws just its overlays.
        if (part.first < part.end) {
            particles.draw_range(pass.get(), part.first, part.end);
        }
        if (part.closes) {
            for (const ShapeOutlineRenderer& outline : overlays.other_outlines) {
                outline.draw(pass.get());
            }
            if (overlays.outline != nullptr) {
                overlays.outline->draw(pass.get());
            }
            if (overlays.axes != nullptr) {
                // The axes set their own small viewport, so they come last.
                overlays.axes->draw(pass.get(), static_cast<float>(size.width),
                                    static_cast<float>(size.height), overlays.pixel_scale);
            }
        }
        // WebGPU requires the pass to be ended before its command encoder is finished.
        wgpuRenderPassEncoderEnd(pass.get());
    }
    gpu::finish_and_submit(queue, encoder.get());
}

}  // namespace brinmote_editor
