/*
 * Draws the ground grid from a uniform alone, with no vertex buffer. set_camera queues the matrix,
 * eye, fade and line style, and draw issues six vertices that read them, so the uniform must be
 * written before the pass is submitted.
 */
#include "editor/src/ground_grid/ground_grid_renderer.h"

#include <algorithm>
#include <cstring>

#include "editor/src/overlays/flat_overlay.h"
#include "embedded/ground_grid_wgsl.h"
#include "gpu/common_states.h"
#include "gpu/uniform_binding.h"

namespace brinmote_editor {

// Both shader stages are given access to the uniform. Alpha blending is needed because the grid
// colour's alpha is 0.45, which lets the background show through.
GroundGridRenderer::GroundGridRenderer(WGPUDevice device, WGPUTextureFormat color_format)
    : drawing(gpu::create_uniform_pipeline(
          device, {.owner = "ground_grid",
                   .wgsl = flat_overlay_source(ground_grid_wgsl),
                   .uniform_size = sizeof(GridUniform),
                   .uniform_visibility = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment,
                   .color_format = color_format,
                   .blend = &gpu::k_alpha_blend})) {}

void GroundGridRenderer::set_camera(WGPUQueue queue, const matrix4::Matrix4& view_projection,
                                    simple_vectors::Vector eye, float fade_distance,
                                    float pixel_scale) const {
    GridUniform uniform{};
    std::memcpy(uniform.view_projection.data(), view_projection.columns().data(), 64);
    uniform.eye = {eye.x, eye.y, eye.z};
    uniform.fade_distance = fade_distance;
    uniform.color = k_grid_color;
    // At a pixel_scale of 0.25 the product is 0.25 and is raised to 1; at 2 the lines are 2 target
    // pixels wide.
    uniform.line_width = std::max(k_grid_line_width * pixel_scale, 1.0f);
    uniform.reserved = {0.0f, 0.0f, 0.0f};
    wgpuQueueWriteBuffer(queue, drawing.uniform_buffer.get(), 0, &uniform, sizeof(uniform));
}

void GroundGridRenderer::draw(WGPURenderPassEncoder pass) const {
    gpu::bind_uniform_pipeline(pass, drawing);
    wgpuRenderPassEncoderDraw(pass, 6, 1, 0, 0);
}

}  // namespace brinmote_editor
