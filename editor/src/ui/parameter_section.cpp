#include "editor/src/ui/parameter_section.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "editor/src/locale/locale.h"
#include "editor/src/ui/field_ranges.h"
#include "editor/src/ui/history_controls.h"
#include "editor/src/ui/layer_section.h"
#include "editor/src/ui/lifetime_editors.h"
#include "editor/src/ui/shapes.h"
#include "editor/src/ui/widgets.h"
#include "header_parsing/unicode_space.h"
#include "image/texture_path.h"

namespace brinmote_editor {
namespace {

using brinmote::BlendMode;
using brinmote::EmitterShape;
using brinmote::ParticleEffect;

// The colour of a texture file's problem: the warning tint of out-of-range fields, lightened to
// be read as text.
const ImVec4 k_problem_text{1.0f, 0.72f, 0.30f, 1.0f};

// Texture names the renderer always has.
constexpr std::array<std::string_view, 2> k_texture_names = {"circle", "grid"};

// `prewarm` is the selected layer's, shown beside Looping.
bool scalar_controls(ParticleEffect& effect, bool& prewarm) {
    bool changed = false;
    changed |= slider("rate", effect.rate, field_range("rate"));
    changed |= slider("rate_distance", effect.rate_distance, field_range("rate_distance"));
    // Minimum and maximum pairs are independent: the minimum may exceed the maximum.
    changed |= slider("lifetime_min", effect.lifetime_min, field_range("lifetime_min"));
    changed |= slider("lifetime_max", effect.lifetime_max, field_range("lifetime_max"));
    changed |= slider("speed_min", effect.speed_min, field_range("speed_min"));
    changed |= slider("speed_max", effect.speed_max, field_range("speed_max"));

    // Gravity goes back as one vector, and only when one of its sliders changed it.
    constexpr FieldRange gravity_range = field_range("gravity");
    simple_vectors::Vector gravity = effect.gravity;
    bool gravity_changed = false;
    gravity_changed |= slider("gravity_x", gravity.x, gravity_range);
    gravity_changed |= slider("gravity_y", gravity.y, gravity_range);
    gravity_changed |= slider("gravity_z", gravity.z, gravity_range);
    if (gravity_changed) {
        effect.gravity = gravity;
        changed = true;
    }

    changed |= slider("drag", effect.drag, field_range("drag"));
    changed |= slider("spin_min", effect.spin_min, field_range("spin"));
    changed |= slider("spin_max", effect.spin_max, field_range("spin"));
    changed |= drag_whole("max_particles", effect.max_particles, field_range("max_particles"));
    changed |= drag_whole("burst", effect.burst, field_range("burst"));
    changed |= checkbox("looping", effect.looping);
    ImGui::SameLine();
    changed |= checkbox("prewarm", prewarm);
    // Follows the checkbox in the same frame.
    if (!effect.looping) {
        changed |= slider("duration", effect.duration, field_range("duration"));
    }
    return changed;
}

bool blend_checkbox(ParticleEffect& effect) {
    bool additive = effect.blend == BlendMode::Additive;
    if (!checkbox("additive_blend", additive)) {
        return false;
    }
    effect.blend = additive ? BlendMode::Additive : BlendMode::Alpha;
    return true;
}

// The folder the effect's image files are listed from and relative texture names lead into.
std::filesystem::path effect_folder(const Editor& editor) {
    const auto& file = editor.document.path();
    if (!file || file->parent_path().empty()) {
        return ".";
    }
    return file->parent_path();
}

bool texture_entry(ParticleEffect& effect, const std::string& name) {
    const bool selected = effect.texture == name;
    if (ImGui::Selectable(name.c_str(), selected) && !selected) {
        effect.texture = name;
        return true;
    }
    return false;
}

// The built-in textures, then the image files beside the effect. The face shows the stored name
// as it is, also one the combo box does not offer.
bool texture_combo(Editor& editor, ParticleEffect& effect) {
    bool changed = false;
    const std::string current = effect.texture;
    if (ImGui::BeginCombo("##texture", current.c_str())) {
        // The folder is read once as the list opens, not in every frame it stays open.
        if (ImGui::IsWindowAppearing()) {
            editor.texture_field.files = image_files::image_files_in(effect_folder(editor));
        }
        for (const std::string_view name : k_texture_names) {
            changed |= texture_entry(effect, std::string(name));
        }
        if (!editor.texture_field.files.empty()) {
            ImGui::Separator();
        }
        for (const std::string& name : editor.texture_field.files) {
            changed |= texture_entry(effect, name);
        }
        ImGui::EndCombo();
    }
    return changed;
}

// Any name or path, typed; the effect takes it, trimmed as the file reader would, when the field
// is left.
bool texture_path_field(TextureFieldState& field, ParticleEffect& effect) {
    if (!field.typing) {
        field.typed = effect.texture;
    }
    ImGui::SetNextItemWidth(-FLT_MIN);
    const std::string hint(t("texture_path_hint"));
    ImGui::InputTextWithHint("##texture_path", hint.c_str(), &field.typed);
    field.typing = ImGui::IsItemActive();
    if (!ImGui::IsItemDeactivatedAfterEdit()) {
        return false;
    }
    const std::string typed(header_parsing::trim(field.typed));
    if (typed == effect.texture) {
        return false;
    }
    effect.texture = typed;
    return true;
}

// Says, beside the texture field, which file cannot be used and why.
void texture_problem_marker(const std::string& problem) {
    if (problem.empty()) {
        return;
    }
    ImGui::PushStyleColor(ImGuiCol_Text, k_problem_text);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(("(!) " + problem).c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    if (ImGui::IsItemHovered()) {
        const std::string fallback(t("texture_fallback"));
        ImGui::SetTooltip("%s", fallback.c_str());
    }
}

bool texture_row(Editor& editor, ParticleEffect& effect) {
    bool changed = false;
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x * 0.4f);
    changed |= texture_combo(editor, effect);
    ImGui::SameLine();
    changed |= texture_path_field(editor.texture_field, effect);
    const ImVec2 field_min = ImGui::GetItemRectMin();
    const ImVec2 field_max = ImGui::GetItemRectMax();
    editor.drop_areas.texture_field = DropArea{field_min.x, field_min.y, field_max.x, field_max.y};
    if (editor.texture_loading) {
        ImGui::TextDisabled("%s", std::string(t("texture_loading")).c_str());
    }
    texture_problem_marker(editor.texture_problem);
    return changed;
}

bool sheet_row(ParticleEffect& effect) {
    constexpr FieldRange cells = field_range("sheet_cells");
    bool changed = false;
    row_label("sheet");
    ImGui::SameLine();
    changed |= drag_whole("sheet_columns", effect.sheet_columns, cells);
    ImGui::SameLine();
    changed |= drag_whole("sheet_rows", effect.sheet_rows, cells);
    return changed;
}

// Picking another shape starts it from its default parameters; the old ones are gone.
bool shape_combo(EmitterShape& shape) {
    bool changed = false;
    const std::string_view current = brinmote::shape_name(shape);
    const std::string face(shape_label(current));
    if (ImGui::BeginCombo("##shape", face.c_str())) {
        for (const std::string_view name : k_shape_names) {
            const bool selected = name == current;
            if (ImGui::Selectable(stable_label(shape_label(name), name).c_str(), selected) &&
                !selected) {
                shape = default_shape(name);
                changed = true;
            }
        }
        ImGui::EndCombo();
    }
    return changed;
}

bool shape_sliders(EmitterShape& shape) {
    return std::visit(
        [](auto& s) {
            using S = std::decay_t<decltype(s)>;
            bool changed = false;
            if constexpr (std::is_same_v<S, EmitterShape::Sphere> ||
                          std::is_same_v<S, EmitterShape::Hemisphere> ||
                          std::is_same_v<S, EmitterShape::Disc> ||
                          std::is_same_v<S, EmitterShape::Ring>) {
                changed |= slider("radius", s.radius, field_range("radius"));
            } else if constexpr (std::is_same_v<S, EmitterShape::Cone>) {
                changed |= slider("radius", s.radius, field_range("radius"));
                changed |= slider("angle", s.angle, field_range("cone_angle"));
            } else if constexpr (std::is_same_v<S, EmitterShape::Box>) {
                constexpr FieldRange size = field_range("box_size");
                changed |= slider("width", s.size.x, size);
                changed |= slider("height", s.size.y, size);
                changed |= slider("depth", s.size.z, size);
            } else if constexpr (std::is_same_v<S, EmitterShape::Line>) {
                changed |= slider("length", s.length, field_range("line_length"));
            } else if constexpr (std::is_same_v<S, EmitterShape::Rect>) {
                constexpr FieldRange size = field_range("rect_size");
                changed |= slider("width", s.size.x, size);
                changed |= slider("depth", s.size.z, size);
            }
            return changed;
        },
        shape.value);
}

}  // namespace

bool parameter_section(Editor& editor) {
    ImGui::Separator();
    heading("parameters");
    history_buttons(editor);  // an undo or redo there is seen by the copy below
    label("parameters_hint");
    // The layers first: an operation there changes which layer the controls below show.
    const bool layer_changed = layer_section(editor);

    // The widgets edit a copy, and the document is written only when one of them changed it:
    // drawing the panel neither alters the effect nor marks the document edited.
    ParticleEffect effect = selected_emitter(editor);
    bool prewarm = editor.document.value().layers.at(editor.layer).prewarm;
    bool changed = false;
    changed |= scalar_controls(effect, prewarm);

    label("size_over_lifetime");
    changed |= size_editor(effect.size, editor.list_edits, editor.live_sizes, editor.status);

    label("color_over_lifetime");
    changed |= color_editor(effect.color, editor.list_edits, editor.status);

    changed |= blend_checkbox(effect);

    label("texture");
    changed |= texture_row(editor, effect);

    changed |= sheet_row(effect);

    label("emitter_shape");
    changed |= shape_combo(effect.shape);
    changed |= shape_sliders(effect.shape);

    if (changed) {
        selected_emitter_mut(editor) = std::move(effect);
        editor.document.value_mut().layers.at(editor.layer).prewarm = prewarm;
    }
    return changed || layer_changed;
}

}  // namespace brinmote_editor
