#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document_state/document.h"
#include "document_state/recovery.h"
#include "editor/src/app/drop_areas.h"
#include "editor/src/app/file_chooser.h"
#include "editor/src/app/history.h"
#include "editor/src/app/layer_list_state.h"
#include "editor/src/app/list_edit_state.h"
#include "editor/src/app/playback.h"
#include "editor/src/app/preview_resolution.h"
#include "editor/src/app/recent_files.h"
#include "editor/src/app/texture_field_state.h"
#include "editor/src/locale/locale.h"
#include "editor/src/scene/preview_scene.h"
#include "src/effect/layered_effect.h"
#include "src/effect/particle_effect.h"
#include "src/effect_documents/particle_file_format.h"

namespace brinmote_editor {

// The edited effect: one or more layers. A file without layers is one unnamed layer and is
// written back without a layer header.
using EffectDocument = document_state::Document<brinmote::LayeredEffect>;

// How the preview emitter moves. The order is the order of the motion combo box.
enum class PreviewMotion : std::uint8_t {
    Static = 0,
    Circle = 1,
    Line = 2,
    Figure8 = 3,
    MouseFollow = 4,
};

inline constexpr std::array<PreviewMotion, 5> preview_motions = {
    PreviewMotion::Static,  PreviewMotion::Circle,      PreviewMotion::Line,
    PreviewMotion::Figure8, PreviewMotion::MouseFollow,
};

// The text key of a motion's label ("motion_static" ...).
std::string_view motion_key(PreviewMotion motion);

// The effect a new editor shows: an additive orange cone of round sparks.
brinmote::ParticleEffect default_effect();

// The effect's file text: what the history keeps and what decides whether there are unsaved
// changes.
std::string effect_text(const brinmote::LayeredEffect& effect);

// A document the undo history's steps belong to: its file, or for a document without one the
// path it was to be saved to. Undoing a Load goes back to the document it replaced this way.
struct DocumentPlace {
    std::uint64_t id = 0;
    std::string path;
    bool bound = false;  // `path` names the document's file
};

// A document the editor let go (a Load, a reload, an undo across a Load) whose unsaved changes
// the recovery session is still to keep, as on a close.
struct LeftDocument {
    std::filesystem::path key;  // what its recovery copy is keyed on
    std::string text;
    std::string disk_text;
};

// How the status line was said, so that it can be said again in another language.
struct StatusSource {
    std::function<std::string()> text;  // none: the status was written directly
    std::string said;                   // what it said; a status since written over differs
    Language language = Language::English;
};

// The part of the editor that the user interface edits: the effect document with its undo
// history, the file path and status line, and the preview settings (which are never saved).
struct Editor {
    EffectDocument document = EffectDocument::create(default_effect());
    // Kept here rather than in the document, so that a Load or a reload is a step like any edit.
    History history = start_history(effect_text(document.value()));
    // Where Save writes and Load reads: relative to the open file's folder, or to the working
    // directory while no file is open; empty for an untitled effect.
    std::string path = "effect.particle";
    std::string status;          // empty: no status shown
    StatusSource status_source;  // how to say `status` again in another language
    // The document shown and the documents of the history's steps (see `DocumentPlace`).
    std::uint64_t document_id = 0;
    std::uint64_t next_document_id = 1;
    std::vector<DocumentPlace> places = {DocumentPlace{0, path, false}};
    // The layer whose parameters the panel shows; kept within the effect's layers.
    std::size_t layer = 0;
    // The names of the soloed layers: while there are any, only they play. Preview only, never
    // saved and never an undo step.
    std::vector<std::string> soloed;
    // Documents let go since the recovery session last looked, and whether the document now
    // shown was opened from another file, so that copies left for it are looked for.
    std::vector<LeftDocument> left;
    bool look_for_copies = false;
    // Unsaved changes found for a file that changed since they were made, offered to the user
    // ("Restore mine" / "Keep the file"); kept on disk until the user chooses.
    std::optional<document_state::RecoveryCopy> recovery_offer;
    // A copy whose changes were restored, for the recovery session to take over.
    std::optional<std::filesystem::path> restored_copy;
    float path_speed = 1.0f;
    float follow_delay = 0.15f;  // seconds
    std::array<float, 3> wind = {0.0f, 0.0f, 0.0f};
    std::array<float, 3> background = {0.04f, 0.05f, 0.08f};  // RGB
    float yaw = initial_yaw;                                  // radians
    float pitch = initial_pitch;                              // radians, within [-1.4, 1.4]
    float distance = camera_distance;                         // of the orbit camera from its target
    simple_vectors::Vector target = camera_target;
    bool frame_effect = false;  // asked: fit the camera to the effect in the next preview frame
    Playback playback;
    bool show_figures = true;  // the live figures in a corner of the preview
    bool show_controls = true;
    bool show_axes = true;
    bool show_grid = false;     // the ground grid under the effect
    bool show_outline = false;  // the emitter shape's outline at the emitter
    PreviewResolution resolution = PreviewResolution::Full;
    bool effect_changed = false;  // the simulation's copy of the effect is stale
    // Another program changed the file while there were unsaved edits; shown until the user
    // reloads, keeps the edits, or saves.
    bool changed_on_disk = false;
    // The path whose file Save would overwrite although it does not look like an effect, while
    // the panel asks whether to; empty otherwise.
    std::string overwrite_asked;
    PreviewMotion motion = PreviewMotion::Static;
    TextureFieldState texture_field;
    // Why the effect's texture file cannot be used, localised, shown beside the texture field;
    // empty while it can (or the texture needs no file).
    std::string texture_problem;
    // The texture's image file is being read; the field says "loading…" meanwhile.
    bool texture_loading = false;
    ListEditState list_edits;  // the size and colour lists' held rows, selection and drag
    LayerListState layer_list;
    // The file dialog asked for (Open..., Save As..., Import layers...), until it answers.
    FileChooser chooser;
    // The files opened or saved last, newest first, as the File menu lists them.
    RecentFiles recent;
    // Where the texture field and the preview were laid out in the last frame, for drops.
    DropAreas drop_areas;
    // Quit was chosen: the shell closes the window as if the user had, keeping unsaved changes.
    bool quit_requested = false;
    // Normalised ages and sizes of a few live particles of the preview, for the size graph.
    std::vector<brinmote::CurveKey> live_sizes;

    // Starts afresh on `opened` (opened from `file`, or a new document for it): the history's
    // only step and the only document.
    void start(EffectDocument opened, const std::string& file);

    // Replaces the document with the file named by `path`, as an undo step. Writes
    // "Loaded: <path>" or "Load failed: <reason>" (localised) to `status`, the former with a
    // hint that Ctrl+Z brings back the unsaved edits it replaced; on failure the document stays.
    void load();

    // Saves the document to the file named by `path` (atomically, with a backup of the old
    // contents) and binds it to that file. Writes "Saved: <path>" or "Save failed: <reason>"
    // (localised) to `status`. A file there that does not look like an effect
    // (`brinmote::not_an_effect`: a picture or a script opened by mistake reads as an empty
    // effect) is not overwritten: `overwrite_asked` names it and the panel asks first.
    void save();

    // The answers to that question: save over the file after all, or leave it.
    void overwrite();
    void cancel_overwrite() { overwrite_asked.clear(); }

    // Looks for a change of the bound file by another program: a document without unsaved
    // changes takes it as an undo step ("Reloaded: <file>"); with unsaved changes the edits stay,
    // `changed_on_disk` is raised and the panel that shows the notice is brought back.
    void follow_disk();

    // Replaces the edits with the bound file's contents, as an undo step (the "Reload" of the
    // changed-on-disk notice).
    void reload();

    // Keeps the edits over a changed file; the next save overwrites it, and its backup keeps
    // the other program's version.
    void keep_mine() { changed_on_disk = false; }

    // Records the effect as a history step when it differs from the current step, and says
    // whether it did. Called between gestures, so that one drag, one typed value or one picker
    // opening is one step.
    bool commit();
    // The same for a layer operation that moved the selection from layer `before`: undoing it
    // selects that layer again, redoing it the one selected now.
    bool commit_from(std::size_t before);

    // Back to the previous step (forward to the next one); nothing when there is none.
    void undo();
    void redo();

    // Puts the orbit camera back to its start angles, distance and target.
    void reset_view();
};

// The selected layer and its emitter (the parameters the panel edits). The `_mut` form takes
// write access to the document.
const brinmote::EffectLayer& selected_layer(const Editor& editor);
const brinmote::ParticleEffect& selected_emitter(const Editor& editor);
brinmote::ParticleEffect& selected_emitter_mut(Editor& editor);

// Keeps the selection within the effect's layers and forgets solos and a rename of layers that
// are gone.
void keep_selection(Editor& editor);

// "<localised text of key>: <detail>", the form of every status line.
std::string status_text(std::string_view key, std::string_view detail);

// Sets the status line to what `text` says in the current language, and keeps `text` so that a
// language switch says it again.
void say(Editor& editor, std::function<std::string()> text);
// `say` of `status_text(key, detail)`.
void say(Editor& editor, std::string_view key, std::string detail);
// Adds what `more` says to the status line, after a space.
void say_also(Editor& editor, std::function<std::string()> more);
// Says the status line again when the language changed since it was said. A status written
// directly, not through `say`, is left as it is.
void restate_status(Editor& editor);

// The effect's text differs from the text of the file it was last read from or written to.
bool unsaved(const Editor& editor);

// "<file name> • — brinmote editor" while there are unsaved changes, otherwise without the "•".
// The name is the bound file's, or the path field's while no file is bound, or "untitled".
std::string window_title(const Editor& editor);

}  // namespace brinmote_editor
