#include "editor/src/app/editor_app.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "editor/src/app/drop.h"
#include "editor/src/app/file_commands.h"
#include "editor/src/app/layer_ops.h"
#include "editor/src/app/played_layers.h"
#include "editor/src/app/texture_status.h"
#include "editor/src/locale/locale.h"

namespace brinmote_editor {

EditorApp::EditorApp(WGPUDevice device, WGPUQueue queue, WGPUTextureFormat format)
    : preview_(device, queue, format), recent_list_(recent_files_path()) {
    editor_.recent = read_recent(recent_list_);
    register_effect();
    preview_.start();
    last_frame_ = preview_.now();
}

void EditorApp::register_effect() {
    if (auto limited = preview_.play(played_effect(editor_.document.value(), editor_.soloed))) {
        editor_.status = std::move(*limited);
    }
}

void EditorApp::open(const std::filesystem::path& path) {
    open_from_command_line(recovery_, editor_, path);
    if (editor_.effect_changed) {
        register_effect();
    }
}

void EditorApp::new_effect() {
    brinmote_editor::new_effect(recovery_, editor_);
}

void EditorApp::open_file(const std::filesystem::path& typed) {
    open_effect(recovery_, editor_, typed);
}

std::expected<void, std::string> EditorApp::close() {
    // A file bound in the last frame (a Save As just before the window closed) is listed too.
    keep_recent(editor_, recorded_file_, recent_list_);
    return close_recovery(recovery_, editor_);
}

float EditorApp::advance_clock() {
    const auto now = preview_.now();
    const float frame_time = seconds_between(last_frame_, now);
    last_frame_ = now;
    return frame_time;
}

void EditorApp::take_outside_changes() {
    // A copy found by `open` is restored one frame late, once the undo history holds the file's
    // own version, so that undoing the restore goes back to it.
    restore_pending(recovery_, editor_);
    // A document opened or reloaded since the last frame has its own watcher.
    editor_.document.wake_with(wake_);
    editor_.follow_disk();
}

void EditorApp::wake_with(document_state::Wake wake) {
    wake_ = std::move(wake);
    editor_.document.wake_with(wake_);
    recovery_.keeper.writer.wake_with(wake_);
    preview_.wake_with(wake_);
}

bool EditorApp::wants_frames() const {
    return gui_busy_ || editor_.effect_changed || recovery_.pending.has_value() ||
           preview_.wants_frames(editor_);
}

std::optional<std::chrono::steady_clock::time_point> EditorApp::next_timed_frame() const {
    std::optional<std::chrono::steady_clock::time_point> first = recovery_.keeper.due;
    if (const auto grace = preview_.next_timed_frame(); grace && (!first || *grace < *first)) {
        first = grace;
    }
    if (waits_for_portal(editor_.chooser)) {
        const auto look = preview_.now() + portal_poll_interval;
        if (!first || look < *first) {
            first = look;
        }
    }
    return first;
}

void EditorApp::rested() {
    last_frame_ = preview_.now();
}

void EditorApp::take_live_sizes() {
    if (!editor_.list_edits.show_live_sizes) {
        editor_.live_sizes.clear();
        return;
    }
    const auto start = preview_.now();
    preview_.sample_live_sizes(live_size_samples, editor_.live_sizes);
    if (!live_sizes_cost_.within_budget(preview_.now() - start)) {
        editor_.list_edits.show_live_sizes = false;
        editor_.live_sizes.clear();
        live_sizes_cost_ = {};
    }
}

void EditorApp::controls_built(bool edited) {
    if (edited || editor_.effect_changed) {
        register_effect();
        editor_.effect_changed = false;
    }
    // Hands the text to the recovery writer when a copy is due; never waits for the disk.
    keep_recovery(recovery_, editor_);
    keep_recent(editor_, recorded_file_, recent_list_);
}

void EditorApp::open_recent(const std::filesystem::path& file) {
    brinmote_editor::open_recent(recovery_, editor_, file, recent_list_);
}

void EditorApp::dropped(const std::vector<std::filesystem::path>& files, float x, float y) {
    take_drop(recovery_, editor_, files, drop_place(editor_.drop_areas, x, y));
}

void EditorApp::take_chooser_answer() {
    auto result = poll_chooser(editor_.chooser);
    if (!result || !result->answer.path) {
        return;
    }
    const std::filesystem::path& path = *result->answer.path;
    switch (result->purpose) {
        case ChooserPurpose::open:
            open_file(path);
            break;
        case ChooserPurpose::save_as:
            save_effect_as(editor_, path);
            break;
        case ChooserPurpose::import_layers:
            import_layers(editor_, path);
            break;
    }
}

// The image files the layers' textures name, each loaded (off this thread) when its name or the
// effect's folder changes, reloaded when the file changes on disk or goes. A file that cannot be
// used is reported on the status line when it fails and beside the texture field for as long as
// it fails; the preview draws the circle in its place. A file that breaks while its image is
// drawn keeps that image for a second, as a rewrite under way, and is reported only after. The
// texture field speaks of the selected layer's file only.
void EditorApp::follow_texture_file() {
    const std::string& texture = selected_emitter(editor_).texture;
    std::vector<std::string> others;
    for (const brinmote::EffectLayer& layer : editor_.document.value().layers) {
        const std::string& name = layer.emitter.texture;
        if (name != texture && std::ranges::find(others, name) == others.end()) {
            others.push_back(name);
        }
    }
    const LayerTextureUpdate updates =
        preview_.follow_textures(texture, others, editor_.document.path());
    const TextureUpdate update = updates.selected;
    const ImageTexture& file = preview_.texture_file();
    editor_.texture_loading = file.loading.has_value();
    const auto& error = file.error;
    if (update == TextureUpdate::failed) {
        editor_.status = texture_problem_text(*error, texture);
        texture_status_ = editor_.status;
    } else if (update == TextureUpdate::ready && !texture_status_.empty() &&
               editor_.status == texture_status_) {
        editor_.status.clear();  // what it said about the file no longer holds
    }
    if (update != TextureUpdate::unchanged && update != TextureUpdate::failed) {
        texture_status_.clear();
    }
    // Another layer's file is reported on the status line in the same words; its field shows
    // the problem once that layer is selected.
    for (const TextureProblem& problem : updates.failed) {
        editor_.status = texture_problem_text(problem.error, problem.name);
        texture_status_ = editor_.status;
    }
    editor_.texture_problem = error ? texture_problem_text(*error, file.name) : std::string();
}

}  // namespace brinmote_editor
