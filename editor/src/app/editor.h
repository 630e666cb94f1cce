#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "document_state/document.h"
#include "editor/src/ui/list_edit_state.h"
#include "src/effect/particle_effect.h"
#include "src/effect/particle_file_format.h"

namespace brinmote_editor {

using EffectDocument = document_state::Document<brinmote::ParticleEffect>;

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

// The camera angles the editor starts with and returns to on "Reset view".
inline constexpr float initial_yaw = 0.0f;
inline constexpr float initial_pitch = 0.35f;

// The part of the editor that the user interface edits: the effect document, the file path and
// status line, and the preview settings (which are never saved).
struct Editor {
    EffectDocument document = EffectDocument::create(default_effect());
    std::string path = "effect.particle";  // relative to the working directory
    std::string status;                    // empty: no status shown
    float path_speed = 1.0f;
    float follow_delay = 0.15f;  // seconds
    std::array<float, 3> wind = {0.0f, 0.0f, 0.0f};
    std::array<float, 3> background = {0.04f, 0.05f, 0.08f};  // RGB
    float yaw = initial_yaw;                                  // radians
    float pitch = initial_pitch;                              // radians, within [-1.4, 1.4]
    bool show_controls = true;
    bool show_axes = true;
    bool effect_changed = false;  // the simulation's copy of the effect is stale
    PreviewMotion motion = PreviewMotion::Static;
    ListEditState list_edits;  // rows of the size and colour lists while one of them is held

    // Replaces the document with the file named by `path`. Writes "Loaded: <path>" or
    // "Load failed: <reason>" (localised) to `status`; on failure the document stays.
    void load();

    // Saves the document to the file named by `path` (atomically, with a backup of the old
    // contents) and binds it to that file. Writes "Saved: <path>" or "Save failed: <reason>"
    // (localised) to `status`.
    void save();

    // Puts the orbit camera back to its start angles.
    void reset_view();
};

// "<localised text of key>: <detail>", the form of every status line.
std::string status_text(std::string_view key, std::string_view detail);

}  // namespace brinmote_editor
