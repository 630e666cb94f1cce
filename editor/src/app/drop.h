#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editor/src/app/drop_areas.h"
#include "editor/src/app/editor.h"
#include "editor/src/app/recovery_session.h"

namespace brinmote_editor {

// Files dropped on the window (the shell forwards their paths and where the pointer was): an
// effect file opens as Open does; an image on the texture field or the preview becomes the
// selected layer's texture; anything else is refused on the status line, naming the file.

// Where the drop landed, in the window's coordinates (points).
enum class DropPlace { elsewhere, texture_field, preview };

DropPlace drop_place(const DropAreas& areas, float x, float y);

enum class DropKind { open, set_texture, refuse };
struct DropDecision {
    DropKind kind = DropKind::refuse;
    std::string texture;  // set_texture: the name the layer's texture field takes
};

// What a dropped `file` does at `place` while the effect's file is `effect_file`.
DropDecision decide_drop(const std::filesystem::path& file, DropPlace place,
                         const std::optional<std::filesystem::path>& effect_file);

// The texture name of the image `file`: relative to the effect's folder when the image lies
// inside it (the effect then moves with its images), otherwise absolute.
std::string texture_name_for(const std::filesystem::path& file,
                             const std::optional<std::filesystem::path>& effect_file);

// Acts on the dropped files in order: the first effect file opens (later ones are refused, one
// document being shown at a time); images set the texture as one undo step.
void take_drop(RecoverySession& session, Editor& editor,
               const std::vector<std::filesystem::path>& files, DropPlace place);

}  // namespace brinmote_editor
