/*
 * Builds the render pipeline for overlays made of line bands: it joins the shared WGSL to the
 * overlay's own, describes the one instance buffer and leaves the rest to
 * `gpu::create_uniform_pipeline`.
 */
#include "editor/src/overlays/line_band_pipeline.h"

#include <string>

#include "embedded/line_band_wgsl.h"
#include "gpu/common_states.h"

namespace brinmote_editor {

gpu::UniformPipeline create_line_band_pipeline(WGPUDevice device, const LineBandOptions& options) {
    const std::string wgsl = std::string(line_band_wgsl) + std::string(options.wgsl);
    // The layout points at the caller's attributes, and the options below point at this local, so
    // both have to live until the call returns. Stepping by instance gives all vertices of a
    // segment the same data.
    const WGPUVertexBufferLayout instance_layout{
        .stepMode = WGPUVertexStepMode_Instance,
        .arrayStride = options.instance_stride,
        .attributeCount = options.instance_attributes.size(),
        .attributes = options.instance_attributes.data(),
    };
    return gpu::create_uniform_pipeline(device, {.owner = options.owner,
                                                 .wgsl = wgsl,
                                                 .uniform_size = options.uniform_size,
                                                 .uniform_visibility = options.uniform_visibility,
                                                 .color_format = options.color_format,
                                                 .blend = &gpu::k_alpha_blend,
                                                 .vertex_buffers = {&instance_layout, 1}});
}

}  // namespace brinmote_editor
