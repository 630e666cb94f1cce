#include "editor/src/app/preview.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "editor/src/app/played_layers.h"
#include "editor/src/app/preview_display.h"
#include "editor/src/app/preview_playback.h"
#include "editor/src/ui/playback_controls.h"
#include "gpu/gpu.h"
#include "gui/paint_callback.h"

namespace brinmote_editor {

namespace {

Vector to_vector(const std::array<float, 3>& value) {
    return {value[0], value[1], value[2]};
}

}  // namespace

std::optional<ScreenRect> run_preview(EditorApp& app, float frame_time) {
    judge_resolution(app, frame_time);
    const ImVec2 space = ImGui::GetContentRegionAvail();
    if (space.x < 1.0f || space.y < 1.0f) {
        return std::nullopt;  // no room: the preview pauses for this frame
    }
    ImGui::InvisibleButton("preview", space,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const ImGuiIO& io = ImGui::GetIO();
    const float scale = io.DisplayFramebufferScale.x;

    PreviewInput input;
    input.size = pixel_size(max.x - min.x, max.y - min.y, scale);
    input.points_high = max.y - min.y;
    input.frame_time = frame_time;
    const std::array<float, 2> delta{io.MouseDelta.x, io.MouseDelta.y};
    if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        (io.KeyShift ? input.pan : input.drag) = delta;
    }
    if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Middle)) {
        input.pan = delta;
    }
    if (ImGui::IsItemHovered()) {
        input.wheel = io.MouseWheel;
    }
    if (ImGui::IsItemHovered() && ImGui::IsMousePosValid()) {
        input.hover =
            std::array<float, 2>{(io.MousePos.x - min.x) * scale, (io.MousePos.y - min.y) * scale};
    }

    advance_preview(app, input);
    const auto render_start = app.clock();
    render_preview(app, input.size);
    app.sample.render += seconds_between(render_start, app.clock());
    app.sample.frame_time = frame_time;
    add_frame(app.figures, app.sample);

    motestudio::add_paint_callback(
        ImGui::GetWindowDrawList(), min, max,
        std::make_shared<BlitCallback>(app.blit.pipeline, app.offscreen->bind_group));
    // The bar first, so that the readout shows a click on it in the same frame. Top left,
    // clear of the axes in the top-right corner and of the panel's reopen button.
    const float bar_inset = app.editor.show_controls ? 8.0f : 48.0f;
    playback_overlay(app.editor.playback, ImVec2(min.x + bar_inset, min.y + 8.0f));
    if (app.editor.show_figures) {
        figures_overlay(preview_figures(app), max);
    }
    return ScreenRect{min, max};
}

void advance_preview(EditorApp& app, const PreviewInput& input) {
    Editor& editor = app.editor;
    const PlaybackFrame play = take_playback(editor.playback, input.frame_time);
    const float dt = play.dt;

    MotionState motion{app.phase, app.follow_position};
    const EmitterPose pose = advance_motion(motion, editor, dt, input.hover, input.size);
    app.phase = motion.phase;
    app.follow_position = motion.follow_position;
    move_camera(app, input, pose.position);

    const Vector wind = to_vector(editor.wind);
    app.system.wind = wind;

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
    const auto simulation_start = app.clock();
    within_memory([&] { play_frame(app, play, pose.position); });
    app.sample = frame_sample(editor.playback, play, input.frame_time);
    app.sample.simulation = seconds_between(simulation_start, app.clock());

    WGPUQueue queue = app.queue.get();
    const Vector eye =
        camera_eye(editor.motion, editor.yaw, editor.pitch, editor.distance, editor.target);
    const Vector look_at = camera_look_at(editor.motion, editor.target);
    const matrix4::Matrix4 view_projection = preview_view_projection(eye, input.size, look_at);
    const std::array<float, 2> wind_view = wind_on_screen(wind, eye, look_at);
    app.wind_offset = advance_wind_offset(app.wind_offset, wind_view, dt);
    app.renderer.set_camera(queue, view_projection);
    aim_display_overlays(app, view_projection, eye, look_at, pose.position, input.size);
    app.axes.set_camera(queue,
                        axes_view_projection(axes_offset(editor.motion, editor.yaw, editor.pitch)));
    const float aspect =
        static_cast<float>(input.size.width) / static_cast<float>(input.size.height);
    app.wind_renderer.set_state(queue, app.wind_offset, aspect, wind_indicator_opacity(wind_view),
                                wind_view);

    const float scale = preview_scale(app);
    const PassView view{.target = scaled_size(input.size, scale),
                        .scale = scale,
                        .view_projection = view_projection,
                        .background = editor.background,
                        .wind = editor.wind,
                        .wind_offset = app.wind_offset,
                        .emitter = pose.position,
                        .grid = editor.show_grid,
                        .outline = editor.show_outline,
                        .axes = editor.show_axes,
                        .effect = played_effect(editor.document.value(), editor.soloed),
                        .layer = editor.layer};
    app.next_pass.reset();
    if (!needs_new_pass(app.shown_pass, view, play.advance || play.restart)) {
        return;  // the last pass's image still shows all of it
    }
    app.next_pass = view;

    const auto render_start = app.clock();
    within_memory([&] {
        // Straight from the particles to the instances: nothing else reads the draw records.
        app.renderer.prepare(app.device.get(), queue, app.system, app.threads);
    });
    app.sample.render = seconds_between(render_start, app.clock());
}

void shed_particles(EditorApp& app) {
    lower_budget(app.budget, app.system.live_particles());
    std::uint64_t room = app.budget.limit;
    for (brinmote::ActiveEmitter& running : app.system.emitters) {
        std::vector<brinmote::Particle>& particles = running.emitter.particles;
        const std::uint64_t kept = std::min<std::uint64_t>(particles.size(), room);
        particles.resize(kept);
        room -= kept;
    }
    app.renderer.instances = {};
    app.shown_pass.reset();
    app.register_effect();
}

void render_preview(EditorApp& app, PixelSize size) {
    if (!app.next_pass && app.shown_pass && app.offscreen) {
        return;
    }
    // A lower resolution renders a smaller target, which the blit stretches over the preview.
    const float scale = preview_scale(app);
    const PixelSize target = scaled_size(size, scale);
    if (!app.offscreen || app.offscreen->size != target) {
        app.offscreen = create_offscreen(app.device.get(), app.blit, app.format, target);
    }

    const Editor& editor = app.editor;
    const std::array<float, 3>& background = editor.background;
    // Without wind the indicator is fully transparent: it would leave every pixel as it is, at
    // the cost of a shader over the whole target.
    const bool veil = wind_strength(to_vector(editor.wind)) > 0.0f;
    app.preview_submitted = app.clock();
    render_preview_pass(app.device.get(), app.queue.get(), app.offscreen->view.get(), target,
                        {background[0], background[1], background[2], 1.0},
                        "motestudio_preview_pass", app.renderer,
                        {.wind = veil ? &app.wind_renderer : nullptr,
                         .grid = editor.show_grid ? &app.grid : nullptr,
                         .outline = editor.show_outline ? &app.outline : nullptr,
                         .axes = editor.show_axes ? &app.axes : nullptr,
                         .pixel_scale = scale});
    app.shown_pass = std::exchange(app.next_pass, std::nullopt);
}

}  // namespace brinmote_editor
