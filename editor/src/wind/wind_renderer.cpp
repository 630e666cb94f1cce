#include "editor/src/wind/wind_renderer.h"

#include <cmath>
#include <utility>

#include "embedded/wind_wgsl.h"
#include "gpu/common_states.h"
#include "gpu/gpu.h"
#include "gpu/uniform_binding.h"

namespace brinmote_editor {

WindRenderer::WindRenderer(WGPUDevice device, WGPUTextureFormat color_format) {
    gpu::ShaderModule module = gpu::create_wgsl_module(device, "wind_shader", wind_wgsl);

    gpu::UniformBinding uniforms =
        gpu::create_uniform_binding(device, "wind", sizeof(WindUniform), WGPUShaderStage_Fragment);
    uniform_buffer = std::move(uniforms.buffer);
    bind_group = uniforms.bind_group;

    const gpu::TrianglePipelineOptions pipeline_options{
        .label = "wind_pipeline",
        .layout = uniforms.pipeline_layout.get(),
        .module = module.get(),
        .color_format = color_format,
        .blend = &gpu::k_alpha_blend,
    };
    pipeline = gpu::create_triangle_pipeline(device, pipeline_options);
}

void WindRenderer::set_state(WGPUQueue queue, std::array<float, 2> offset, float aspect,
                             float opacity, std::array<float, 2> on_screen) const {
    const float length = std::hypot(on_screen[0], on_screen[1]);
    const bool has_direction = length > 1e-6f;
    WindUniform uniform{
        .offset = offset,
        .scale = {aspect, 1.0f},
        .opacity = has_direction ? opacity : 0.0f,
        .reserved = 0.0f,
        .direction = has_direction
                         ? std::array<float, 2>{on_screen[0] / length, on_screen[1] / length}
                         : std::array<float, 2>{0.0f, 0.0f},
    };
    wgpuQueueWriteBuffer(queue, uniform_buffer.get(), 0, &uniform, sizeof(uniform));
}

void WindRenderer::draw(WGPURenderPassEncoder pass) const {
    wgpuRenderPassEncoderSetPipeline(pass, pipeline.get());
    wgpuRenderPassEncoderSetBindGroup(pass, 0, bind_group.get(), 0, nullptr);
    wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
}

}  // namespace brinmote_editor
