#pragma once
// What the editor's preview and `mote render` draw alike, with no GUI: the effect's name in the
// simulation, the longest simulation step, the particle renderer with its "grid" sheet, the
// orbit camera with the angles the editor starts with, and the pass that draws a frame.

#include <cstdint>
#include <span>
#include <string_view>

#include "editor/src/axes/axis_renderer.h"
#include "editor/src/ground_grid/ground_grid_renderer.h"
#include "editor/src/scene/preview_emitter.h"
#include "editor/src/shape_outline/shape_outline_renderer.h"
#include "editor/src/wind/wind_renderer.h"
#include "gpu/handles.h"
#include "math/matrix4.h"
#include "math/simple_vectors.h"
#include "src/render/particle_renderer.h"

namespace brinmote_editor {

inline constexpr float max_step = 0.1f;  // seconds; a stalled frame never jumps further

inline constexpr float camera_distance = 5.0f;
inline constexpr float camera_height = 0.5f;  // the camera looks at (0, 0.5, 0)
inline constexpr simple_vectors::Vector camera_target{0.0f, camera_height, 0.0f};
inline constexpr float fov_y = 0.7853982f;  // pi / 4
inline constexpr float near_plane = 0.1f;
inline constexpr float far_plane = 100.0f;

// The camera angles the editor starts with and returns to on "Reset view".
inline constexpr float initial_yaw = 0.0f;
inline constexpr float initial_pitch = 0.35f;

// A size in physical pixels.
struct PixelSize {
    std::uint32_t width = 1;
    std::uint32_t height = 1;

    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The particle renderer for targets of `format`, with the "grid" sheet registered.
brinmote::ParticleRenderer make_preview_renderer(WGPUDevice device, WGPUQueue queue,
                                                 WGPUTextureFormat format);

// The orbit camera's eye on the sphere of radius `distance` around `target` at the given angles.
simple_vectors::Vector orbit_eye(float yaw, float pitch, float distance = camera_distance,
                                 simple_vectors::Vector target = camera_target);

// Projection times view of the preview camera at `eye`, looking at `target`.
matrix4::Matrix4 preview_view_projection(simple_vectors::Vector eye, PixelSize size,
                                         simple_vectors::Vector target = camera_target);

// The overlays a preview frame draws with the particles; a null one is left out.
struct PreviewOverlays {
    const WindRenderer* wind = nullptr;
    const GroundGridRenderer* grid = nullptr;
    const ShapeOutlineRenderer* outline = nullptr;
    // The other layers' outlines, drawn under the selected layer's.
    std::span<const ShapeOutlineRenderer> other_outlines;
    const AxisRenderer* axes = nullptr;
    // Target pixels per pixel shown: below 1 the target is rendered smaller and stretched, and
    // the gizmo shrinks with it so that it keeps its size on screen.
    float pixel_scale = 1.0f;
};

// Clears `view`, a target of `size`, to `clear`, draws the wind veil, the ground grid, the
// particles, the shape outline and the axes over it, and submits the pass.
void render_preview_pass(WGPUDevice device, WGPUQueue queue, WGPUTextureView view, PixelSize size,
                         WGPUColor clear, std::string_view label,
                         const brinmote::ParticleRenderer& particles, PreviewOverlays overlays);

}  // namespace brinmote_editor
