#include "editor/src/app/editor.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "document_state/file_io.h"
#include "editor/src/app/file_commands.h"
#include "editor/src/locale/locale.h"
#include "src/effect/particle_lint.h"

namespace brinmote_editor {

std::string_view motion_key(PreviewMotion motion) {
    switch (motion) {
        case PreviewMotion::Static:
            return "motion_static";
        case PreviewMotion::Circle:
            return "motion_circle";
        case PreviewMotion::Line:
            return "motion_line";
        case PreviewMotion::Figure8:
            return "motion_figure8";
        case PreviewMotion::MouseFollow:
            return "motion_mouse_follow";
    }
    return "motion_static";
}

brinmote::ParticleEffect default_effect() {
    // Start from what empty text reads as, so every field not set here keeps the reader's
    // fallback.
    brinmote::ParticleEffect effect = brinmote::ParticleEffect::parse("");
    effect.texture = "circle";
    effect.blend = brinmote::BlendMode::Additive;
    effect.looping = true;
    effect.rate = 80.0f;
    effect.shape.value = brinmote::EmitterShape::Cone{.radius = 0.1f, .angle = 28.0f};
    effect.lifetime_min = 0.6f;
    effect.lifetime_max = 1.0f;
    effect.speed_min = 2.0f;
    effect.speed_max = 3.5f;
    effect.spin_min = -2.0f;
    effect.spin_max = 2.0f;
    effect.gravity = {0.0f, -2.0f, 0.0f};
    effect.drag = 0.1f;
    effect.size = brinmote::Curve::linear(0.3f, 0.0f);
    effect.color = brinmote::Gradient::linear({1.0f, 0.85f, 0.4f, 1.0f}, {1.0f, 0.3f, 0.1f, 0.0f});
    return effect;
}

std::string status_text(std::string_view key, std::string_view detail) {
    std::string text(t(key));
    text += ": ";
    text += detail;
    return text;
}

void say(Editor& editor, std::function<std::string()> text) {
    editor.status = text();
    editor.status_source = {std::move(text), editor.status, current()};
}

void say(Editor& editor, std::string_view key, std::string detail) {
    say(editor,
        [key = std::string(key), detail = std::move(detail)] { return status_text(key, detail); });
}

void say_also(Editor& editor, std::function<std::string()> more) {
    std::function<std::string()> before;
    if (editor.status_source.text && editor.status_source.said == editor.status) {
        before = std::move(editor.status_source.text);
    } else {
        before = [text = editor.status] { return text; };
    }
    say(editor, [before = std::move(before), more = std::move(more)] {
        std::string text = before();
        if (!text.empty()) {
            text += ' ';
        }
        return text + more();
    });
}

void restate_status(Editor& editor) {
    StatusSource& source = editor.status_source;
    if (!source.text || source.language == current() || source.said != editor.status) {
        return;
    }
    say(editor, std::move(source.text));
}

std::string effect_text(const brinmote::LayeredEffect& effect) {
    return EffectDocument::Format::store(effect);
}

namespace {

std::size_t selected_index(const Editor& editor) {
    const std::size_t count = editor.document.value().layers.size();
    return count == 0 ? 0 : std::min(editor.layer, count - 1);
}

}  // namespace

const brinmote::EffectLayer& selected_layer(const Editor& editor) {
    return editor.document.value().layers.at(selected_index(editor));
}

const brinmote::ParticleEffect& selected_emitter(const Editor& editor) {
    return selected_layer(editor).emitter;
}

brinmote::ParticleEffect& selected_emitter_mut(Editor& editor) {
    const std::size_t index = selected_index(editor);
    return editor.document.value_mut().layers.at(index).emitter;
}

void keep_selection(Editor& editor) {
    const auto& layers = editor.document.value().layers;
    editor.layer = selected_index(editor);
    if (editor.layer_list.renaming >= layers.size()) {
        editor.layer_list.renaming.reset();  // its row went with an undo
    }
    std::erase_if(editor.soloed, [&](const std::string& name) {
        return std::ranges::find(layers, name, &brinmote::EffectLayer::name) == layers.end();
    });
}

bool unsaved(const Editor& editor) {
    return effect_text(editor.document.value()) != editor.document.disk_text();
}

std::string window_title(const Editor& editor) {
    constexpr std::string_view unsaved_mark = "\xE2\x80\xA2";  // U+2022 BULLET
    constexpr std::string_view app_name = "brinmote editor";
    const std::filesystem::path file = editor.document.path().value_or(editor.path);
    std::string title = untitled(editor) ? std::string(t("untitled")) : file.filename().string();
    if (unsaved(editor)) {
        title += title.empty() ? "" : " ";
        title += unsaved_mark;
    }
    if (title.empty()) {
        return std::string(app_name);
    }
    title += " \xE2\x80\x94 ";  // U+2014 EM DASH
    title += app_name;
    return title;
}

namespace {

// The place of document `id`; none when the list has lost it.
const DocumentPlace* find_place(const Editor& editor, std::uint64_t id) {
    for (const DocumentPlace& place : editor.places) {
        if (place.id == id) {
            return &place;
        }
    }
    return nullptr;
}

// What the recovery copy of the shown document is keyed on: its file, or the path it was to be
// saved to (the path field may already name the file that replaces it).
std::filesystem::path leaving_key(const Editor& editor) {
    if (const auto& file = editor.document.path()) {
        return *file;
    }
    const DocumentPlace* place = find_place(editor, editor.document_id);
    return place ? std::filesystem::path(place->path) : std::filesystem::path(editor.path);
}

// The shown document is let go: the recovery session keeps its unsaved changes, and an offer of
// changes for its file stays on disk for the next opening.
void leave_document(Editor& editor) {
    editor.left.push_back(
        {leaving_key(editor), effect_text(editor.document.value()), editor.document.disk_text()});
    editor.recovery_offer.reset();
    editor.changed_on_disk = false;
}

// Shows `document` as a new document of the history, bound to its file.
void bind_new(Editor& editor, EffectDocument document) {
    editor.document = std::move(document);
    editor.document_id = editor.next_document_id++;
    editor.places.push_back({editor.document_id, editor.document.path()->string(), true});
}

// Shows the document `id` of the history again: its file as it is now, or a new document for a
// file that is gone; the path field names it, so that a save goes where it belongs.
void rebind(Editor& editor, std::uint64_t id) {
    const DocumentPlace* place = find_place(editor, id);
    if (place == nullptr) {
        return;
    }
    const DocumentPlace to = *place;
    leave_document(editor);
    std::optional<EffectDocument> opened;
    if (to.bound) {
        if (auto file = EffectDocument::open(to.path)) {
            opened = std::move(*file);
        }
    }
    editor.document = opened ? std::move(*opened) : EffectDocument::create(default_effect());
    editor.document_id = id;
    editor.path = to.path;
}

// Replaces the document with `opened` as an undo step and reports it with the status `key` and
// `detail`, saying that the replaced unsaved edits are one Ctrl+Z away when there were any.
void take_document(Editor& editor, EffectDocument opened, std::string_view key,
                   std::string_view detail) {
    editor.commit();
    const bool had_edits = unsaved(editor);
    const std::string previous = effect_text(editor.document.value());
    const std::size_t before = editor.layer;
    leave_document(editor);
    bind_new(editor, std::move(opened));
    editor.layer = 0;
    editor.soloed.clear();
    editor.commit_from(before);
    // A file that holds exactly the unsaved edits replaces nothing of them.
    const bool replaced = effect_text(editor.document.value()) != previous;
    editor.effect_changed = true;
    say(editor,
        [key = std::string(key), detail = std::string(detail), hint = had_edits && replaced] {
            std::string text = status_text(key, detail);
            if (hint) {
                text += ' ';
                text += t("status_undo_hint");
            }
            return text;
        });
}

// Puts the effect at a history step's text, with the layer the step concerns selected.
void show_step(Editor& editor, std::optional<std::string_view> text, std::size_t layer) {
    if (!text) {
        return;
    }
    if (const std::uint64_t id = current_document(editor.history); id != editor.document_id) {
        rebind(editor, id);
    }
    editor.document.value_mut() = brinmote::LayeredEffect::parse(*text);
    editor.layer = layer;
    keep_selection(editor);
    editor.effect_changed = true;
}

// Saves the document to the path and reports it on the status line; the shared step of Save
// and of its "Overwrite" answer.
void write_document(Editor& editor) {
    const std::filesystem::path file = resolve_typed(editor, editor.path);
    auto saved = editor.document.save_as(file);
    if (!saved) {
        say(editor, "status_save_failed", saved.error().text());
        return;
    }
    editor.changed_on_disk = false;
    if (const auto place = std::ranges::find(editor.places, editor.document_id, &DocumentPlace::id);
        place != editor.places.end()) {
        *place = {editor.document_id, file.string(), true};
    }
    say(editor,
        [path = editor.path, no_backup = saved->no_backup, not_flushed = saved->not_flushed] {
            std::string text = status_text("status_saved", path);
            // The file holds the new text either way, but the user should know what is missing.
            for (const auto& [key, problem] : {std::pair{"status_no_backup", &no_backup},
                                               std::pair{"status_not_flushed", &not_flushed}}) {
                if (*problem) {
                    text += " (" + status_text(key, **problem) + ")";
                }
            }
            return text;
        });
}

}  // namespace

void Editor::start(EffectDocument opened, const std::string& file) {
    document = std::move(opened);
    document_id = next_document_id++;
    places = {DocumentPlace{document_id, file, document.path().has_value()}};
    history = start_history(effect_text(document.value()), document_id);
    layer = 0;
    soloed.clear();
    left.clear();
    recovery_offer.reset();
    restored_copy.reset();
    look_for_copies = false;
}

void Editor::load() {
    auto opened = EffectDocument::open(resolve_typed(*this, path));
    if (!opened) {
        say(*this, "status_load_failed", opened.error().text());
        return;
    }
    // Loading the shown file again is a revert: its changes are not offered back at once.
    look_for_copies = document.path() != opened->path();
    take_document(*this, std::move(*opened), "status_loaded", path);
}

void Editor::save() {
    overwrite_asked.clear();
    if (const auto bytes = document_state::read_file(resolve_typed(*this, path));
        bytes && brinmote::not_an_effect(*bytes)) {
        overwrite_asked = path;
        show_controls = true;  // the question is in the panel: never pass it by unseen
        return;
    }
    write_document(*this);
}

void Editor::overwrite() {
    if (overwrite_asked.empty()) {
        return;
    }
    // The path may have been edited since the question: then that file is judged afresh.
    const bool asked_about_this = overwrite_asked == path;
    overwrite_asked.clear();
    if (asked_about_this) {
        write_document(*this);
    } else {
        save();
    }
}

void Editor::follow_disk() {
    switch (document.poll()) {
        case document_state::PollResult::Reloaded:
            keep_selection(*this);
            commit();
            effect_changed = true;
            changed_on_disk = false;
            say(*this, "status_reloaded", document.path()->string());
            break;
        case document_state::PollResult::Conflict:
            changed_on_disk = true;
            show_controls = true;  // the notice is in the panel: never pass it by unseen
            break;
        case document_state::PollResult::Unchanged:
            break;
    }
}

void Editor::reload() {
    if (!document.path()) {
        return;
    }
    const std::filesystem::path file = *document.path();
    auto opened = EffectDocument::open(file);
    if (!opened) {
        say(*this, "status_load_failed", opened.error().text());
        return;
    }
    look_for_copies = false;
    take_document(*this, std::move(*opened), "status_reloaded", file.string());
}

bool Editor::commit() {
    return commit_from(layer);
}

bool Editor::commit_from(std::size_t before) {
    return record(history, effect_text(document.value()), document_id, {before, layer});
}

void Editor::undo() {
    commit();  // an edit not yet recorded is what undo takes back first
    const auto text = brinmote_editor::undo(history);
    show_step(*this, text, undone_layer(history));
}

void Editor::redo() {
    commit();  // a new edit ends what redo could bring back
    const auto text = brinmote_editor::redo(history);
    show_step(*this, text, redone_layer(history));
}

void Editor::reset_view() {
    yaw = initial_yaw;
    pitch = initial_pitch;
    distance = camera_distance;
    target = camera_target;
}

}  // namespace brinmote_editor
