#pragma once
// motestudio's WebGPU layer over Dawn. How to use it:
//
//   auto context = gpu::create_headless_context();      // or gpu::create_context(instance,
//   if (!context) { report(context.error()); }          //    surface) for a window
//   WGPUDevice device = context->device.get();           // raw handles for C calls
//   gpu::ShaderModule module = gpu::create_wgsl_module(device, "particle_shader", source);
//   gpu::RenderPipeline pipeline = gpu::RenderPipeline::adopt(
//       wgpuDeviceCreateRenderPipeline(device, &descriptor));   // adopt: no extra reference
//   ...
//   gpu::process_events(context->instance.get());       // once per frame
//   if (!context->errors->empty()) { ... }               // uncaptured errors, device loss
//
// - Declarations of the C API: "gpu/webgpu.h" (structs start from the API defaults, so
//   designated initialisers name only what differs). Call the wgpu* functions directly.
// - RAII handles: "gpu/handles.h" (gpu::Device, gpu::Buffer, gpu::RenderPipeline, ...).
// - Labels and messages: gpu::to_wgpu(std::string_view), gpu::to_string_view(WGPUStringView).
// - Blocking waits with timeouts: "gpu/wait.h" (map_buffer, wait_for_queue, pop_error_scope,
//   compilation_messages).
// - The chosen feature level is context->feature_level: compatibility devices (OpenGL ES,
//   OpenGL) need the renderers' compatibility shader variants.
// - Pixels back on the CPU: gpu::read_rgba8 in "gpu/readback.h".
// - Window surfaces: format choice and configuration in "gpu/surface.h".
// - A frame's render pass, cleared, drawn and submitted: "gpu/clear_pass.h".

#include <string_view>

#include "gpu/device.h"
#include "gpu/error_sink.h"
#include "gpu/handles.h"
#include "gpu/readback.h"
#include "gpu/strings.h"
#include "gpu/surface.h"
#include "gpu/wait.h"
#include "gpu/webgpu.h"

namespace gpu {

// A shader module compiled from WGSL source text. Compilation errors surface through the
// device's error channel (the context's error sink) and through `compilation_messages`.
inline ShaderModule create_wgsl_module(WGPUDevice device, std::string_view label,
                                       std::string_view wgsl) {
    WGPUShaderSourceWGSL source{};
    source.code = to_wgpu(wgsl);
    WGPUShaderModuleDescriptor descriptor{
        .nextInChain = &source.chain,
        .label = to_wgpu(label),
    };
    return ShaderModule::adopt(wgpuDeviceCreateShaderModule(device, &descriptor));
}

}  // namespace gpu
