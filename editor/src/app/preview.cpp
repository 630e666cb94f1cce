#include "editor/src/app/preview.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/src/app/live_sizes.h"
#include "editor/src/app/playback.h"
#include "editor/src/app/played_layers.h"
#include "editor/src/app/preview_overlays.h"
#include "editor/src/app/preview_playback.h"
#include "editor/src/scene/preview_emitter.h"
#include "editor/src/scene/preview_part.h"
#include "gpu/gpu.h"
#include "image/texture_path.h"

namespace brinmote_editor {

namespace {

// What a frame adds to the readout's step figures: the step it stands for and what it asked
// for, whether the preview is drawn in it or catches up with it later.
FrameSample frame_share(const Playback& playback, float frame_time) {
    if (playback.paused) {
        return {.frame_time = frame_time};
    }
    return {
        .frame_time = frame_time,
        .simulated = playback_step(playback, frame_time),
        .intended = frame_time * std::clamp(playback.time_scale, min_time_scale, max_time_scale),
        .running = true};
}

Vector to_vector(const std::array<float, 3>& value) {
    return {value[0], value[1], value[2]};
}

// What a pass drawn now for `editor`, into a preview of `size`, with the emitter at `emitter`,
// would show besides the particles.
PassView pass_view(const PreviewState& state, const Editor& editor, PixelSize size,
                   Vector emitter) {
    const Vector eye =
        camera_eye(editor.motion, editor.yaw, editor.pitch, editor.distance, editor.target);
    const Vector look_at = camera_look_at(editor.motion, editor.target);
    const float scale = preview_scale(state, editor);
    return {.target = scaled_size(size, scale),
            .scale = scale,
            .view_projection = preview_view_projection(eye, size, look_at),
            .background = editor.background,
            .wind = editor.wind,
            .wind_offset = state.wind_offset,
            .emitter = emitter,
            .grid = editor.show_grid,
            .outline = editor.show_outline,
            .axes = editor.show_axes,
            .effect = played_effect(editor.document.value(), editor.soloed),
            .layer = editor.layer};
}

// Whether a frame that skipped a slow preview leaves it something to draw at its next turn: the
// particles move, the camera was asked to, the pointer moved over it (it may lead the emitter),
// or what the last pass showed is no longer what a pass would show. A paused preview with none
// of these needs no more frames, and the loop may rest.
bool owes_pass(const PreviewState& state, const Editor& editor, const PreviewInput& held) {
    const Playback& playback = editor.playback;
    if (!playback.paused || playback.step || playback.restart) {
        return true;
    }
    if (held.drag || held.pan || held.wheel != 0.0f || held.hover != state.drawn_hover) {
        return true;
    }
    if (!state.shown_pass) {
        return true;
    }
    return needs_new_pass(state.shown_pass,
                          pass_view(state, editor, held.size, state.shown_pass->emitter), false);
}

}  // namespace

PreviewState::PreviewState(WGPUDevice device_, WGPUQueue queue_, WGPUTextureFormat format_)
    : renderer(make_preview_renderer(device_, queue_, format_)),
      device(gpu::Device::retain(device_)),
      queue(gpu::Queue::retain(queue_)),
      axes(device_, format_),
      wind_renderer(device_, format_),
      grid(device_, format_),
      outline(device_, queue_, format_),
      blit(create_blit(device_, format_)),
      format(format_) {}

Preview::Preview(WGPUDevice device, WGPUQueue queue, WGPUTextureFormat format)
    : state_(device, queue, format) {
    WGPULimits limits{};
    if (wgpuDeviceGetLimits(device, &limits) == WGPUStatus_Success) {
        state_.budget.limit =
            std::min(state_.budget.limit, device_particle_budget(limits.maxBufferSize));
    }
}

std::optional<std::string> Preview::play(const brinmote::LayeredEffect& effect) {
    state_.played = effect;
    brinmote::LayeredEffect capped = effect;
    std::uint64_t most = 0;
    for (brinmote::EffectLayer& layer : capped.layers) {
        most = std::max(most, layer.emitter.max_particles);
        layer.emitter = within_budget(std::move(layer.emitter), state_.budget);
    }
    const auto registered = state_.system.effects.find(std::string(preview_effect_name));
    if (registered == state_.system.effects.end()) {
        state_.system.register_effect(preview_effect_name, std::move(capped));
    } else {
        // Running emitters move with their layers: an edit of one layer restarts nothing.
        const brinmote::LayeredEffect before = registered->second;
        follow_layers(state_.system, preview_effect_name, state_.emitter, before, capped);
    }
    return budget_status(state_.budget, most);
}

void Preview::start() {
    state_.emitter = start_preview_emitter(state_.system, {0.0f, 0.0f, 0.0f});
}

void Preview::judge_resolution(const Editor& editor, float frame_time,
                               std::chrono::steady_clock::time_point frame_start) {
    if (state_.preview_submitted) {
        part_finished(state_.parts, seconds_between(*state_.preview_submitted, frame_start));
    }
    // With Auto, a pass that makes frames slow is answered by the resolution; otherwise the time
    // after it was submitted counts for the cadence.
    if (state_.preview_submitted && editor.resolution != PreviewResolution::Auto &&
        state_.auto_resolution == AutoResolution{}) {
        preview_finished(state_.cadence, seconds_between(*state_.preview_submitted, frame_start));
    }
    brinmote_editor::judge_resolution(state_, editor, frame_time, frame_start);
}

void Preview::frame(Editor& editor, const PreviewInput& input) {
    PreviewInput taken = held_input(state_.held_input, input);
    state_.cadence.spreading = state_.drawing.has_value();
    const CadenceTurn turn = take_cadence_turn(state_.cadence, input.frame_time, input.busy);
    if (!turn.draw) {
        // The image of the last preview frame stays; what the camera was asked meanwhile waits
        // for the next one.
        state_.turn_owed = owes_pass(state_, editor, taken);
        state_.held_input = taken;
        add_frame(state_.figures, frame_share(editor.playback, input.frame_time));
        return;
    }
    state_.turn_owed = false;
    state_.drawn_hover = taken.hover;
    state_.held_input.reset();
    taken.frame_time = turn.elapsed;
    const auto start = state_.clock();
    advance(editor, taken);
    if (!editor.playback.paused) {
        // The frames before took their shares of the step already.
        const FrameSample share = frame_share(editor.playback, input.frame_time);
        state_.sample.simulated = share.simulated;
        state_.sample.intended = share.intended;
    }
    const auto render_start = state_.clock();
    render(editor, input.size);
    const auto end = state_.clock();
    state_.sample.render += seconds_between(render_start, end);
    preview_drawn(state_.cadence, seconds_between(start, end));
    state_.sample.frame_time = input.frame_time;
    add_frame(state_.figures, state_.sample);
}

void Preview::advance(Editor& editor, const PreviewInput& input) {
    PreviewState& state = state_;
    // The real time since the last preview frame, in steps no longer than one frame may take.
    const CatchUp steps = catch_up(input.frame_time);
    const PlaybackFrame play = take_playback(editor.playback, steps.each);
    const int step_count =
        play.advance && !play.restart && !editor.playback.paused ? steps.steps : 1;
    const float dt = play.dt * static_cast<float>(step_count);

    MotionState motion{state.phase, state.follow_position};
    const EmitterPose pose = advance_motion(motion, editor, dt, input.hover, input.size);
    state.phase = motion.phase;
    state.follow_position = motion.follow_position;
    move_camera(state.system, editor, input, pose.position);

    const Vector wind = to_vector(editor.wind);
    state.system.wind = wind;

    // The emitter's velocity relative to the moving air.
    state.system.set_emitter_motion(state.emitter, pose.position, pose.velocity - wind);
    // The step and the renderer's preparation grow with the particles: when memory runs out
    // the preview keeps fewer of them.
    const auto within_memory = [this, &editor](auto&& step) {
        try {
            step();
        } catch (const std::bad_alloc&) {
            shed_particles(editor);
        }
    };
    const auto simulation_start = state.clock();
    within_memory([&] {
        for (int i = 0; i < step_count; ++i) {
            play_frame(state.system, state.threads, state.emitter, editor.playback, play,
                       pose.position);
        }
    });
    state.sample = frame_sample(editor.playback, play, input.frame_time);
    state.sample.simulated *= static_cast<float>(step_count);
    state.sample.simulation = seconds_between(simulation_start, state.clock());

    WGPUQueue queue = state.queue.get();
    const Vector eye =
        camera_eye(editor.motion, editor.yaw, editor.pitch, editor.distance, editor.target);
    const Vector look_at = camera_look_at(editor.motion, editor.target);
    const matrix4::Matrix4 view_projection = preview_view_projection(eye, input.size, look_at);
    const std::array<float, 2> wind_view = wind_on_screen(wind, eye, look_at);
    state.wind_offset = advance_wind_offset(state.wind_offset, wind_view, dt);
    state.next_pass.reset();
    if (state.drawing) {
        // The pass being drawn keeps its camera, overlays and instances until its image is
        // complete; the next pass takes up what changed meanwhile.
        state.drawing->stale = state.drawing->stale || play.advance || play.restart;
        return;
    }
    state.renderer.set_camera(queue, view_projection);
    aim_display_overlays(state, editor, view_projection, eye, look_at, pose.position, input.size);
    state.axes.set_camera(
        queue, axes_view_projection(axes_offset(editor.motion, editor.yaw, editor.pitch)));
    const float aspect =
        static_cast<float>(input.size.width) / static_cast<float>(input.size.height);
    state.wind_renderer.set_state(queue, state.wind_offset, aspect,
                                  wind_indicator_opacity(wind_view), wind_view);

    const PassView view = pass_view(state, editor, input.size, pose.position);
    if (!needs_new_pass(state.shown_pass, view, play.advance || play.restart)) {
        return;  // the last pass's image still shows all of it
    }
    state.next_pass = view;

    const auto render_start = state.clock();
    within_memory([&] {
        // Straight from the particles to the instances: nothing else reads the draw records.
        state.renderer.prepare(state.device.get(), queue, state.system, state.threads);
    });
    state.sample.render = seconds_between(render_start, state.clock());
}

void Preview::shed_particles(Editor& editor) {
    PreviewState& state = state_;
    lower_budget(state.budget, state.system.live_particles());
    std::uint64_t room = state.budget.limit;
    for (brinmote::ActiveEmitter& running : state.system.emitters) {
        std::vector<brinmote::Particle>& particles = running.emitter.particles;
        const std::uint64_t kept = std::min<std::uint64_t>(particles.size(), room);
        particles.resize(kept);
        room -= kept;
    }
    state.renderer.instances = {};
    state.shown_pass.reset();
    if (state.drawing) {
        state.drawing->stale = true;
    }
    if (auto limited = play(state.played)) {
        editor.status = std::move(*limited);
    }
}

void Preview::render(const Editor& editor, PixelSize size) {
    PreviewState& state = state_;
    if (!state.drawing) {
        if (!state.next_pass && state.shown_pass && state.offscreen) {
            return;
        }
        // A lower resolution renders a smaller target, which the blit stretches over the
        // preview.
        const float scale = preview_scale(state, editor);
        state.drawing =
            PassInProgress{.view = std::exchange(state.next_pass, std::nullopt),
                           .target = scaled_size(size, scale),
                           .scale = scale,
                           .background = editor.background,
                           // Without wind the indicator is fully transparent: it would leave every
                           // pixel as it is, at the cost of a shader over the whole target.
                           .veil = wind_strength(to_vector(editor.wind)) > 0.0f,
                           .grid = editor.show_grid,
                           .outline = editor.show_outline,
                           .axes = editor.show_axes,
                           .total = brinmote::batched_instances(state.renderer)};
    }
    PassInProgress& pass = *state.drawing;
    // With the cadence held at every frame (the baseline) the pass is drawn whole.
    const std::uint32_t left = pass.total - pass.drawn;
    const std::uint32_t count =
        state.cadence.most_every > 1 && !state.parts.whole ? next_part(state.parts, left) : left;
    const PassPart part{.first = pass.drawn,
                        .end = pass.drawn + count,
                        .opens = pass.drawn == 0,
                        .closes = count == left};
    // A pass drawn whole replaces the image at once; one drawn in parts goes to the other
    // target until it is complete.
    pass.in_parts = pass.in_parts || !(part.opens && part.closes);
    std::optional<Offscreen>& target = pass.in_parts ? state.back : state.offscreen;
    if (!target || target->size != pass.target) {
        target = create_offscreen(state.device.get(), state.blit, state.format, pass.target);
    }
    const std::array<float, 3>& background = pass.background;
    state.preview_submitted = state.clock();
    state.parts.last = count;
    render_preview_part(state.device.get(), state.queue.get(), target->view.get(), pass.target,
                        {background[0], background[1], background[2], 1.0},
                        "motestudio_preview_pass", state.renderer,
                        {.wind = pass.veil ? &state.wind_renderer : nullptr,
                         .grid = pass.grid ? &state.grid : nullptr,
                         .outline = pass.outline ? &state.outline : nullptr,
                         .other_outlines = pass.outline ? std::span<const ShapeOutlineRenderer>(
                                                              state.other_outlines)
                                                        : std::span<const ShapeOutlineRenderer>(),
                         .axes = pass.axes ? &state.axes : nullptr,
                         .pixel_scale = pass.scale},
                        part);
    pass.drawn += count;
    if (part.closes) {
        if (pass.in_parts) {
            // The complete image is shown from now on; the one it replaces takes the next
            // pass drawn in parts.
            std::swap(state.offscreen, state.back);
        }
        state.shown_pass = pass.stale ? std::nullopt : pass.view;
        state.drawing.reset();
    }
}

PreviewFigures Preview::figures(const Editor& editor) const {
    PreviewFigures figures = preview_figures(state_.system, state_.figures, editor, scale(editor));
    figures.preview_every = state_.cadence.every;
    return figures;
}

float Preview::scale(const Editor& editor) const {
    return preview_scale(state_, editor);
}

std::shared_ptr<motestudio::PaintCallback> Preview::image() const {
    if (!state_.offscreen) {
        return nullptr;
    }
    return std::make_shared<BlitCallback>(state_.blit.pipeline, state_.offscreen->bind_group);
}

LayerTextureUpdate Preview::follow_textures(
    const std::string& selected, const std::vector<std::string>& others,
    const std::optional<std::filesystem::path>& effect_file) {
    PreviewState& state = state_;
    const auto now = state.clock();
    const auto follow = [&](ImageTexture& file, std::string_view texture) {
        file.wake = state.wake;
        return follow_texture(file, state.renderer, state.device.get(), state.queue.get(), texture,
                              effect_file, now);
    };
    const auto named_by_others = [&](const std::string& name) {
        return name != selected && std::ranges::find(others, name) != others.end();
    };
    // Following a built-in name drops the file followed before.
    constexpr std::string_view no_file = "circle";
    LayerTextureUpdate update;

    // A new selected name that another layer's follower has, or an old one another layer still
    // names, trades places with that follower, image and all: changing the selection loads
    // nothing again and draws no layer as a circle meanwhile.
    ImageTexture& current = state.image_texture;
    if (selected != current.name) {
        auto taken = state.layer_textures.extract(selected);
        const bool keep_current = !current.name.empty() && named_by_others(current.name);
        if (taken || keep_current) {
            ImageTexture next = taken ? std::move(taken.mapped()) : ImageTexture{};
            next.decode = std::move(current.decode);  // a decoder set by hand stays here
            ImageTexture previous = std::exchange(current, std::move(next));
            previous.decode = decode_texture_file;
            if (keep_current) {
                std::string name = previous.name;
                state.layer_textures.emplace(std::move(name), std::move(previous));
            } else {
                update.selected = follow(previous, no_file);
            }
        }
    }
    if (const TextureUpdate own = follow(current, selected); own != TextureUpdate::unchanged) {
        update.selected = own;
    }
    bool changed = update.selected != TextureUpdate::unchanged;

    // Files no other layer names any more go, with their images.
    for (auto file = state.layer_textures.begin(); file != state.layer_textures.end();) {
        if (named_by_others(file->first)) {
            ++file;
            continue;
        }
        changed = follow(file->second, no_file) != TextureUpdate::unchanged || changed;
        file = state.layer_textures.erase(file);
    }
    for (const std::string& name : others) {
        if (name == selected || image_files::is_builtin_texture(name)) {
            continue;
        }
        ImageTexture& file = state.layer_textures.try_emplace(name).first->second;
        const TextureUpdate other = follow(file, name);
        if (other == TextureUpdate::failed) {
            update.failed.push_back({name, *file.error});
        }
        changed = other != TextureUpdate::unchanged || changed;
    }
    if (changed) {
        state.shown_pass.reset();  // the particles' image changed
        if (state.drawing) {
            state.drawing->stale = true;
        }
    }
    return update;
}

const ImageTexture& Preview::texture_file() const {
    return state_.image_texture;
}

void Preview::sample_live_sizes(std::size_t count, std::vector<brinmote::CurveKey>& points) const {
    brinmote_editor::sample_live_sizes(state_.system, preview_effect_name, count, points);
}

std::chrono::steady_clock::time_point Preview::now() const {
    return state_.clock();
}

void Preview::set_clock(Clock clock) {
    state_.clock = std::move(clock);
}

PreviewState& Preview::state_for_tests() {
    return state_;
}

const PreviewState& Preview::state_for_tests() const {
    return state_;
}

}  // namespace brinmote_editor
