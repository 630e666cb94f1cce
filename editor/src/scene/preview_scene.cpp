/*
 * Turns orbit angles into a camera matrix and records one preview frame as a single render pass.
 * `orbit_eye` gives the eye position, and `preview_view_projection` takes that eye with the same
 * target to build the matrix. The pass function takes no camera, only renderers that are ready to
 * draw. It keeps no state between calls, and the order of its draw calls is the layering of the
 * image.
 */
#include "editor/src/scene/preview_scene.h"

#include <cmath>
#include <optional>

#include "editor/src/textures/grid_sheet.h"
#include "gpu/clear_pass.h"

namespace brinmote_editor {

brinmote::ParticleRenderer make_preview_renderer(WGPUDevice device, WGPUQueue queue,
                                                 WGPUTextureFormat format) {
    brinmote::ParticleRenderer renderer(device, queue, format, std::nullopt);
    const RgbaImage grid = grid_sheet();
    renderer.register_texture(device, queue, "grid", grid.pixels, grid.width, grid.height);
    return renderer;
}

simple_vectors::Vector orbit_eye(float yaw, float pitch, float distance,
                                 simple_vectors::Vector target) {
    // Pitch lifts the eye and shortens its horizontal reach by the cosine, so the distance stays
    // the same. With the defaults, yaw 0 and pitch 0.35 give about (0, 2.21, 4.70).
    const float c = std::cos(pitch);
    return {target.x + distance * c * std::sin(yaw), target.y + distance * std::sin(pitch),
            target.z + distance * c * std::cos(yaw)};
}

matrix4::Matrix4 preview_view_projection(simple_vectors::Vector eye, PixelSize size,
                                         simple_vectors::Vector target) {
    // The casts keep the fraction: 400 by 300 gives 1.333, where integer division would give 1.
    // The height must not be zero.
    const float aspect = static_cast<float>(size.width) / static_cast<float>(size.height);
    const matrix4::Matrix4 projection =
        matrix4::Matrix4::perspective(fov_y, aspect, near_plane, far_plane);
    const matrix4::Matrix4 view = matrix4::Matrix4::look_at(eye, target, {0.0f, 1.0f, 0.0f});
    // Points are column vectors on the right, so the view applies first and the projection second.
    return projection * view;
}

void render_preview_pass(WGPUDevice device, WGPUQueue queue, WGPUTextureView view, PixelSize size,
                         WGPUColor clear, std::string_view label,
                         const brinmote::ParticleRenderer& particles, PreviewOverlays overlays) {
    const gpu::CommandEncoder encoder =
        gpu::CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(device, nullptr));
    gpu::clear_pass_and_submit(
        queue, encoder.get(), view, clear, label, [&](WGPURenderPassEncoder pass) {
            if (overlays.wind != nullptr) {
                overlays.wind->draw(pass);
            }
            if (overlays.grid != nullptr) {
                overlays.grid->draw(pass);
            }
            particles.draw(pass);
            for (const ShapeOutlineRenderer& outline : overlays.other_outlines) {
                outline.draw(pass);
            }
            if (overlays.outline != nullptr) {
                overlays.outline->draw(pass);
            }
            if (overlays.axes != nullptr) {
                // The axes set their own small viewport, so they come last.
                overlays.axes->draw(pass, static_cast<float>(size.width),
                                    static_cast<float>(size.height), overlays.pixel_scale);
            }
        });
}

}  // namespace brinmote_editor
