/*
 * Opens a render pass with a single colour attachment and, after the caller has drawn and ended
 * it, finishes the encoder and submits the result. The encoder can't record again after that.
 */
#include "gpu/clear_pass.h"

#include <vector>

#include "gpu/strings.h"

namespace gpu {

RenderPassEncoder begin_clear_pass(WGPUCommandEncoder encoder, WGPUTextureView view,
                                   WGPUColor clear, std::string_view label) {
    const WGPURenderPassColorAttachment attachment{
        .view = view,
        .loadOp = WGPULoadOp_Clear,
        .storeOp = WGPUStoreOp_Store,
        .clearValue = clear,
    };
    const WGPURenderPassDescriptor descriptor{
        .label = to_wgpu(label),
        .colorAttachmentCount = 1,
        .colorAttachments = &attachment,
    };
    return RenderPassEncoder::adopt(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));
}

void finish_and_submit(WGPUQueue queue, WGPUCommandEncoder encoder,
                       std::span<const CommandBuffer> before) {
    const CommandBuffer commands = CommandBuffer::adopt(wgpuCommandEncoderFinish(encoder, nullptr));
    std::vector<WGPUCommandBuffer> submission;
    submission.reserve(before.size() + 1);
    for (const CommandBuffer& buffer : before) {
        submission.push_back(buffer.get());
    }
    // This frame's commands go last, because buffers in one submission run in array order. The
    // array holds borrowed handles; `commands` and `before` own them throughout the submit.
    submission.push_back(commands.get());
    wgpuQueueSubmit(queue, submission.size(), submission.data());
}

}  // namespace gpu
