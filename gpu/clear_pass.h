#pragma once
// A frame's one render pass: clear the target, draw into it, submit. The window's GUI, the
// editor's preview and `mote render` all record their frames this way.

#include <span>
#include <string_view>
#include <utility>

#include "gpu/handles.h"
#include "gpu/webgpu.h"

namespace gpu {

// Begins a pass on `encoder` that clears `view` to `clear` and stores what is drawn.
RenderPassEncoder begin_clear_pass(WGPUCommandEncoder encoder, WGPUTextureView view,
                                   WGPUColor clear, std::string_view label);

// Finishes `encoder` and submits `before`, in order, and then its commands.
void finish_and_submit(WGPUQueue queue, WGPUCommandEncoder encoder,
                       std::span<const CommandBuffer> before = {});

// Clears `view` to `clear`, lets `draw(pass)` record into the pass, ends it and submits the
// encoder's commands after `before` (buffers that must run first, such as the uploads of the
// GUI's paint callbacks).
template <typename Draw>
void clear_pass_and_submit(WGPUQueue queue, WGPUCommandEncoder encoder, WGPUTextureView view,
                           WGPUColor clear, std::string_view label, Draw&& draw,
                           std::span<const CommandBuffer> before = {}) {
    {
        const RenderPassEncoder pass = begin_clear_pass(encoder, view, clear, label);
        std::forward<Draw>(draw)(pass.get());
        wgpuRenderPassEncoderEnd(pass.get());
    }
    finish_and_submit(queue, encoder, before);
}

}  // namespace gpu
