/*
 * Draws the wind streaks with one pipeline whose fragment shader reads a single uniform block. The
 * constructor creates the pipeline and its buffer, set_state fills that buffer through the queue,
 * and draw binds both and issues one triangle. Call set_state before submitting the commands that
 * hold the draw, since the shader reads what the buffer contains when the pass executes.
 */
#include "editor/src/wind/wind_renderer.h"

#include <cmath>

#include "editor/src/overlays/flat_overlay.h"
#include "embedded/wind_wgsl.h"
#include "gpu/common_states.h"
#include "gpu/uniform_binding.h"

namespace brinmote_editor {

WindRenderer::WindRenderer(WGPUDevice device, WGPUTextureFormat color_format)
    : drawing(gpu::create_uniform_pipeline(device, {.owner = "wind",
                                                    .wgsl = flat_overlay_source(wind_wgsl),
                                                    .uniform_size = sizeof(WindUniform),
                                                    .uniform_visibility = WGPUShaderStage_Fragment,
                                                    .color_format = color_format,
                                                    .blend = &gpu::k_alpha_blend})) {}

void WindRenderer::set_state(WGPUQueue queue, std::array<float, 2> offset, float aspect,
                             float opacity, std::array<float, 2> on_screen) const {
    const float length = std::hypot(on_screen[0], on_screen[1]);
    // Guards the division below: a wind with no part on screen gets zero opacity and a zero
    // direction instead of NaN, while (3, 4) becomes (0.6, 0.8).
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
    wgpuQueueWriteBuffer(queue, drawing.uniform_buffer.get(), 0, &uniform, sizeof(uniform));
}

void WindRenderer::draw(WGPURenderPassEncoder pass) const {
    gpu::bind_uniform_pipeline(pass, drawing);
    wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
}

}  // namespace brinmote_editor
