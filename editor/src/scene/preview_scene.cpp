#include "editor/src/scene/preview_scene.h"

#include <cmath>
#include <optional>

#include "editor/src/textures/grid_sheet.h"

namespace brinmote_editor {

brinmote::ParticleRenderer make_preview_renderer(WGPUDevice device, WGPUQueue queue,
                                                 WGPUTextureFormat format) {
    brinmote::ParticleRenderer renderer(device, queue, format, std::nullopt);
    const RgbaImage grid = grid_sheet();
    renderer.register_texture(device, queue, "grid", grid.pixels, grid.width, grid.height);
    return renderer;
}

simple_vectors::Vector orbit_eye(float yaw, float pitch) {
    const float c = std::cos(pitch);
    return {camera_distance * c * std::sin(yaw), camera_height + camera_distance * std::sin(pitch),
            camera_distance * c * std::cos(yaw)};
}

matrix4::Matrix4 preview_view_projection(simple_vectors::Vector eye, PixelSize size) {
    const float aspect = static_cast<float>(size.width) / static_cast<float>(size.height);
    const matrix4::Matrix4 projection =
        matrix4::Matrix4::perspective(fov_y, aspect, near_plane, far_plane);
    const matrix4::Matrix4 view =
        matrix4::Matrix4::look_at(eye, {0.0f, camera_height, 0.0f}, {0.0f, 1.0f, 0.0f});
    return projection * view;
}

}  // namespace brinmote_editor
