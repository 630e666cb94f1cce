#include "editor/src/ground_grid/ground_grid_renderer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "embedded/ground_grid_wgsl.h"
#include "gpu/common_states.h"
#include "gpu/gpu.h"
#include "gpu/uniform_binding.h"

namespace brinmote_editor {

GroundGridRenderer::GroundGridRenderer(WGPUDevice device, WGPUTextureFormat color_format) {
    gpu::ShaderModule module =
        gpu::create_wgsl_module(device, "ground_grid_shader", ground_grid_wgsl);

    gpu::UniformBinding uniforms =
        gpu::create_uniform_binding(device, "ground_grid", sizeof(GridUniform),
                                    WGPUShaderStage_Vertex | WGPUShaderStage_Fragment);
    uniform_buffer = std::move(uniforms.buffer);
    bind_group = uniforms.bind_group;

    const gpu::TrianglePipelineOptions pipeline_options{
        .label = "ground_grid_pipeline",
        .layout = uniforms.pipeline_layout.get(),
        .module = module.get(),
        .color_format = color_format,
        .blend = &gpu::k_alpha_blend,
    };
    pipeline = gpu::create_triangle_pipeline(device, pipeline_options);
}

void GroundGridRenderer::set_camera(WGPUQueue queue, const matrix4::Matrix4& view_projection,
                                    simple_vectors::Vector eye, float fade_distance,
                                    float pixel_scale) const {
    GridUniform uniform{};
    std::memcpy(uniform.view_projection.data(), view_projection.columns().data(), 64);
    uniform.eye = {eye.x, eye.y, eye.z};
    uniform.fade_distance = fade_distance;
    uniform.color = k_grid_color;
    uniform.line_width = std::max(k_grid_line_width * pixel_scale, 1.0f);
    uniform.reserved = {0.0f, 0.0f, 0.0f};
    wgpuQueueWriteBuffer(queue, uniform_buffer.get(), 0, &uniform, sizeof(uniform));
}

void GroundGridRenderer::draw(WGPURenderPassEncoder pass) const {
    wgpuRenderPassEncoderSetPipeline(pass, pipeline.get());
    wgpuRenderPassEncoderSetBindGroup(pass, 0, bind_group.get(), 0, nullptr);
    wgpuRenderPassEncoderDraw(pass, 6, 1, 0, 0);
}

}  // namespace brinmote_editor
