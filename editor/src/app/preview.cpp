#include "editor/src/app/preview.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "gpu/gpu.h"
#include "gui/paint_callback.h"

namespace brinmote_editor {

namespace {

Vector to_vector(const std::array<float, 3>& value) {
    return {value[0], value[1], value[2]};
}

}  // namespace

void run_preview(EditorApp& app, float frame_time) {
    const ImVec2 space = ImGui::GetContentRegionAvail();
    if (space.x < 1.0f || space.y < 1.0f) {
        return;  // no room: the preview pauses for this frame
    }
    ImGui::InvisibleButton("preview", space, ImGuiButtonFlags_MouseButtonLeft);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const ImGuiIO& io = ImGui::GetIO();
    const float scale = io.DisplayFramebufferScale.x;

    PreviewInput input;
    input.size = pixel_size(max.x - min.x, max.y - min.y, scale);
    input.frame_time = frame_time;
    if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        input.drag = std::array<float, 2>{io.MouseDelta.x, io.MouseDelta.y};
    }
    if (ImGui::IsItemHovered() && ImGui::IsMousePosValid()) {
        input.hover =
            std::array<float, 2>{(io.MousePos.x - min.x) * scale, (io.MousePos.y - min.y) * scale};
    }

    advance_preview(app, input);
    render_preview(app, input.size);

    motestudio::add_paint_callback(
        ImGui::GetWindowDrawList(), min, max,
        std::make_shared<BlitCallback>(app.blit.pipeline, app.offscreen->bind_group));
}

void advance_preview(EditorApp& app, const PreviewInput& input) {
    Editor& editor = app.editor;
    // The mouse-follow camera does not orbit: there the drag steers nothing.
    if (input.drag && editor.motion != PreviewMotion::MouseFollow) {
        const OrbitAngles angles =
            orbit(editor.yaw, editor.pitch, (*input.drag)[0], (*input.drag)[1]);
        editor.yaw = angles.yaw;
        editor.pitch = angles.pitch;
    }

    const float dt = capped_step(input.frame_time);
    MotionState motion{app.phase, app.follow_position};
    const EmitterPose pose = advance_motion(motion, editor, dt, input.hover, input.size);
    app.phase = motion.phase;
    app.follow_position = motion.follow_position;

    const Vector wind = to_vector(editor.wind);
    app.system.wind = wind;
    app.wind_offset = advance_wind_offset(app.wind_offset, wind, dt);

    // The emitter's velocity relative to the moving air.
    app.system.set_emitter_motion(app.emitter, pose.position, pose.velocity - wind);
    // The step and the renderer's preparation grow with the particles: when memory runs out
    // the preview keeps fewer of them.
    const auto within_memory = [&app](auto&& step) {
        try {
            step();
        } catch (const std::bad_alloc&) {
            shed_particles(app);
        }
    };
    within_memory([&] {
        app.system.update(dt, app.threads);
        if (app.system.emitters.empty()) {
            // A non-looping effect has finished: play it again from where the emitter is now.
            app.emitter = app.system.spawn(preview_effect_name, pose.position);
        }
    });

    WGPUQueue queue = app.queue.get();
    const Vector eye = camera_eye(editor.motion, editor.yaw, editor.pitch);
    app.renderer.set_camera(queue, preview_view_projection(eye, input.size));
    app.axes.set_camera(queue,
                        axes_view_projection(axes_offset(editor.motion, editor.yaw, editor.pitch)));
    const float aspect =
        static_cast<float>(input.size.width) / static_cast<float>(input.size.height);
    app.wind_renderer.set_state(queue, app.wind_offset, aspect, wind_strength(wind));

    within_memory([&] {
        // Straight from the particles to the instances: nothing else reads the draw records.
        app.renderer.prepare(app.device.get(), queue, app.system, app.threads);
    });
}

void shed_particles(EditorApp& app) {
    std::uint64_t live = 0;
    for (const brinmote::ActiveEmitter& running : app.system.emitters) {
        live += running.emitter.particles.size();
    }
    lower_budget(app.budget, live);
    std::uint64_t room = app.budget.limit;
    for (brinmote::ActiveEmitter& running : app.system.emitters) {
        std::vector<brinmote::Particle>& particles = running.emitter.particles;
        const std::uint64_t kept = std::min<std::uint64_t>(particles.size(), room);
        particles.resize(kept);
        room -= kept;
    }
    app.renderer.instances = {};
    app.register_effect();
}

void render_preview(EditorApp& app, PixelSize size) {
    if (!app.offscreen || app.offscreen->size != size) {
        app.offscreen = create_offscreen(app.device.get(), app.blit, app.format, size);
    }

    const std::array<float, 3>& background = app.editor.background;
    render_preview_pass(
        app.device.get(), app.queue.get(), app.offscreen->view.get(), size,
        {background[0], background[1], background[2], 1.0}, "motestudio_preview_pass", app.renderer,
        {.wind = &app.wind_renderer, .axes = app.editor.show_axes ? &app.axes : nullptr});
}

}  // namespace brinmote_editor
