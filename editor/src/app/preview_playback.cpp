/*
 * Turns one frame's playback requests and camera input into changes to the simulation and the
 * editor. take_playback uses up the one-shot requests and returns a PlaybackFrame, which
 * play_frame and frame_sample both take, so it is called once a frame and its result passed on.
 * move_camera writes only to the editor's camera fields and its framing request, and reads the
 * particles as the simulation last left them. preview_figures only reads.
 */
#include "editor/src/app/preview_playback.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "editor/src/scene/orbit_camera.h"

namespace brinmote_editor {

PlaybackFrame take_playback(Playback& playback, float frame_time) {
    // A step asked for while playing is dropped.
    const bool stepping = playback.paused && std::exchange(playback.step, false);
    // The short-circuit above leaves the request set while playing; without this line it would
    // fire at the next pause.
    playback.step = false;
    // The record has already lost its step request, so playback_step gets a copy that still
    // carries it.
    Playback asked = playback;
    asked.step = stepping;
    return {.dt = playback_step(asked, frame_time),
            .advance = !playback.paused || stepping,
            .restart = std::exchange(playback.restart, false)};
}

void play_frame(brinmote::ParticleSystem& system, brinmote::ParticleThreads& threads,
                std::uint64_t& emitter, Playback& playback, const PlaybackFrame& play,
                Vector position) {
    // A restart wins over an advance: the system is not updated in this frame, and a paused
    // preview stays paused at time 0.
    if (play.restart) {
        // From the start: no particles, the emitter at time 0 where the preview emitter is.
        system.emitters.clear();
        emitter = start_preview_emitter(system, position);
        playback.ended = false;
        return;
    }
    if (!play.advance) {
        return;
    }
    system.update(play.dt, threads);
    // Reached while paused only by a single step. The mark stays set over further steps until a
    // restart, or until play resumes and the effect starts again.
    if (playback.paused) {
        playback.ended = playback.ended || system.emitters.empty();
        return;
    }
    // A non-looping effect that has finished plays again from where the emitter is now.
    if (restart_ended_preview(system, emitter, position)) {
        playback.ended = false;
    }
}

// The intended time follows the clamped speed even while paused: 0.02 s at a time scale of 1 gives
// 0.02 intended and 0 simulated, with running false to tell the two apart.
FrameSample frame_sample(const Playback& playback, const PlaybackFrame& play, float frame_time) {
    return {
        .frame_time = frame_time,
        .simulated = play.advance ? play.dt : 0.0f,
        .intended = frame_time * std::clamp(playback.time_scale, min_time_scale, max_time_scale),
        .running = !playback.paused};
}

namespace {

// Before any particle shows, framing takes every layer's emitter shape where the layer emits.
Bounds layers_bounds(const Editor& editor, Vector emitter_position) {
    // Disabled layers count too. The union stays empty only for a document without layers, and
    // then the selected emitter's shape stands in.
    std::optional<Bounds> all;
    for (const brinmote::EffectLayer& layer : editor.document.value().layers) {
        const Bounds box = shape_bounds(layer.emitter.shape, emitter_position + layer.offset);
        include(all, box.min);
        include(all, box.max);
    }
    return all.value_or(shape_bounds(selected_emitter(editor).shape, emitter_position));
}

}  // namespace

void move_camera(const brinmote::ParticleSystem& system, Editor& editor, const PreviewInput& input,
                 Vector emitter_position) {
    // Taken before the mouse-follow return, so a request made in that mode is dropped instead of
    // moving the camera after the mode changes.
    const bool frame_effect = std::exchange(editor.frame_effect, false);
    if (editor.motion == PreviewMotion::MouseFollow) {
        return;
    }
    if (input.drag) {
        const OrbitAngles angles =
            orbit(editor.yaw, editor.pitch, (*input.drag)[0], (*input.drag)[1]);
        editor.yaw = angles.yaw;
        editor.pitch = angles.pitch;
    }
    if (input.pan) {
        // Uses the angles the drag has just set, but the distance from before this frame's wheel.
        editor.target = pan(editor.target, editor.yaw, editor.pitch, editor.distance,
                            (*input.pan)[0], (*input.pan)[1], input.points_high);
    }
    if (input.wheel != 0.0f) {
        editor.distance = zoom(editor.distance, input.wheel);
    }
    // Framing comes last: it fits the box to the new angles and replaces the target and distance
    // that pan and wheel set above.
    if (frame_effect) {
        // The preview writes its instances straight from the particles; framing is rare
        // enough to collect the draw records just for it.
        std::vector<brinmote::EffectDraw> draws;
        system.collect_into(draws);
        const std::optional<Bounds> particles = particle_bounds(draws);
        const Bounds box = particles ? *particles : layers_bounds(editor, emitter_position);
        const Framing framing = frame_bounds(
            box, editor.yaw, editor.pitch,
            static_cast<float>(input.size.width) / static_cast<float>(input.size.height));
        editor.target = framing.target;
        editor.distance = framing.distance;
    }
}

PreviewFigures preview_figures(const brinmote::ParticleSystem& system,
                               const FigureAverager& averages, const Editor& editor,
                               float resolution_scale) {
    PreviewFigures figures;
    figures.live = system.live_particles();
    if (const auto effect = system.effects.find(std::string(preview_effect_name));
        effect != system.effects.end()) {
        const auto& layers = effect->second.layers;
        for (std::size_t k = 0; k < layers.size(); ++k) {
            // Only enabled layers add to the maximum, while the rows below include disabled ones:
            // limits of 100, 200 (disabled) and 300 give 400.
            figures.max_particles += layers[k].enabled ? layers[k].emitter.max_particles : 0;
            if (layers.size() > 1 && k < readout_layers) {
                figures.layers.push_back(
                    {layers[k].name, system.live_particles(preview_effect_name, k)});
            }
        }
    }
    figures.timing = current_figures(averages);
    const Playback& playback = editor.playback;
    figures.time_scale = playback.time_scale;
    figures.resolution_scale = resolution_scale;
    figures.paused = playback.paused;
    figures.ended = playback.ended;
    return figures;
}

}  // namespace brinmote_editor
