#include "editor/src/app/editor_app.h"

#include <algorithm>
#include <utility>

#include "editor/src/app/played_layers.h"
#include "editor/src/app/preview.h"
#include "editor/src/app/texture_status.h"
#include "editor/src/locale/locale.h"
#include "editor/src/ui/build_ui.h"
#include "editor/src/ui/root_background.h"

namespace brinmote_editor {

float seconds_between(std::chrono::steady_clock::time_point earlier,
                      std::chrono::steady_clock::time_point now) {
    const auto elapsed = now - earlier;
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
    return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

EditorApp::EditorApp(WGPUDevice device_, WGPUQueue queue_, WGPUTextureFormat format_)
    : renderer(make_preview_renderer(device_, queue_, format_)),
      device(gpu::Device::retain(device_)),
      queue(gpu::Queue::retain(queue_)),
      axes(device_, format_),
      wind_renderer(device_, format_),
      grid(device_, format_),
      outline(device_, queue_, format_),
      blit(create_blit(device_, format_)),
      format(format_) {
    WGPULimits limits{};
    if (wgpuDeviceGetLimits(device_, &limits) == WGPUStatus_Success) {
        budget.limit = std::min(budget.limit, device_particle_budget(limits.maxBufferSize));
    }
    register_effect();
    emitter = system.spawn(preview_effect_name, {0.0f, 0.0f, 0.0f});
    last_frame = clock();
}

void EditorApp::register_effect() {
    brinmote::LayeredEffect played = played_effect(editor.document.value(), editor.soloed);
    std::uint64_t most = 0;
    for (brinmote::EffectLayer& layer : played.layers) {
        most = std::max(most, layer.emitter.max_particles);
        layer.emitter = within_budget(std::move(layer.emitter), budget);
    }
    const auto registered = system.effects.find(preview_effect_name);
    if (registered == system.effects.end()) {
        system.register_effect(preview_effect_name, played);
    } else {
        const brinmote::LayeredEffect before = registered->second;
        follow_layers(system, preview_effect_name, emitter, before, played);
    }
    if (auto limited = budget_status(budget, most)) {
        editor.status = std::move(*limited);
    }
}

void EditorApp::open(const std::filesystem::path& path) {
    auto opened = EffectDocument::open(path);
    editor.path = path.string();
    look_for_recovery(recovery, path);
    if (!opened && !recovery.pending) {
        say(editor, "status_load_failed", opened.error().text());
        return;
    }
    // Changes kept for a file that is gone are restored over the default effect. The file is
    // where the session starts: there is nothing before it to undo.
    editor.start(opened ? std::move(*opened) : EffectDocument::create(default_effect()),
                 path.string());
    editor.effect_changed = true;
    register_effect();
}

std::expected<void, std::string> EditorApp::close() {
    return close_recovery(recovery, editor);
}

namespace {

// What changed outside the editor since the last frame: a recovery copy waiting to be restored
// and the file on disk.
void take_outside_changes(EditorApp& app) {
    // A copy found by `open` is restored one frame late, once the undo history holds the file's
    // own version, so that undoing the restore goes back to it.
    restore_pending(app.recovery, app.editor);
    app.editor.follow_disk();
}

// A few live particles for the size graph, while the overlay is shown and stays cheap.
void take_live_sizes(EditorApp& app) {
    Editor& editor = app.editor;
    if (!editor.list_edits.show_live_sizes) {
        editor.live_sizes.clear();
        return;
    }
    const auto start = app.clock();
    sample_live_sizes(app.system, preview_effect_name, live_size_samples, editor.live_sizes);
    if (!app.live_sizes_cost.within_budget(app.clock() - start)) {
        editor.list_edits.show_live_sizes = false;
        editor.live_sizes.clear();
        app.live_sizes_cost = {};
    }
}

// The controls, with the shortcuts and the undo history; the simulation gets the edited effect
// and the recovery writer the edited text.
void build_controls(EditorApp& app) {
    take_live_sizes(app);
    // Also takes the shortcuts and records the frame's finished gesture as an undo step.
    const bool edited = build_ui(app.editor);
    if (edited || app.editor.effect_changed) {
        app.register_effect();
        app.editor.effect_changed = false;
    }
    // Hands the text to the recovery writer when a copy is due; never waits for the disk.
    keep_recovery(app.recovery, app.editor);
}

// The image file the effect's texture names: loaded (off this thread) when the name or the
// effect's folder changes, reloaded when the file changes on disk or goes. A file that cannot be
// used is reported on the status line when it fails and beside the texture field for as long as
// it fails; the preview draws the circle in its place. A file that breaks while its image is
// drawn keeps that image for a second, as a rewrite under way, and is reported only after.
void follow_texture_file(EditorApp& app) {
    const std::string& texture = selected_emitter(app.editor).texture;
    const TextureUpdate update =
        follow_texture(app.image_texture, app.renderer, app.device.get(), app.queue.get(), texture,
                       app.editor.document.path(), app.clock());
    app.editor.texture_loading = app.image_texture.loading.has_value();
    const auto& error = app.image_texture.error;
    if (update != TextureUpdate::unchanged) {
        app.shown_pass.reset();  // the particles' image changed
    }
    if (update == TextureUpdate::failed) {
        app.editor.status = texture_problem_text(*error, texture);
        app.texture_status = app.editor.status;
    } else if (update == TextureUpdate::ready && !app.texture_status.empty() &&
               app.editor.status == app.texture_status) {
        app.editor.status.clear();  // what it said about the file no longer holds
    }
    if (update != TextureUpdate::unchanged && update != TextureUpdate::failed) {
        app.texture_status.clear();
    }
    app.editor.texture_problem =
        error ? texture_problem_text(*error, app.image_texture.name) : std::string();
}

// Seconds since the last frame. Measured every frame, so time spent with the preview hidden is
// skipped, not accumulated.
float advance_clock(EditorApp& app) {
    const auto now = app.clock();
    const float frame_time = seconds_between(app.last_frame, now);
    app.last_frame = now;
    return frame_time;
}

}  // namespace

void EditorApp::frame() {
    take_outside_changes(*this);
    build_controls(*this);
    follow_texture_file(*this);
    // The window draws no background of its own; the preview's image covers its part.
    paint_background_around(run_preview(*this, advance_clock(*this)));
}

}  // namespace brinmote_editor
