#include "editor/src/ui/parameter_section.h"

#include <imgui.h>

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "editor/src/ui/history_controls.h"
#include "editor/src/ui/list_editors.h"
#include "editor/src/ui/shapes.h"
#include "editor/src/ui/widgets.h"

namespace brinmote_editor {
namespace {

using brinmote::BlendMode;
using brinmote::EmitterShape;
using brinmote::ParticleEffect;

// Texture names the renderer always has.
constexpr std::array<std::string_view, 2> k_texture_names = {"circle", "grid"};

// Write access to the effect; every call marks the document edited, whether or not the caller
// then changes anything. The section takes it at fixed points so that the document's edited flag
// follows the panel, not the values.
ParticleEffect& write_access(Editor& editor) {
    return editor.document.value_mut();
}

bool scalar_controls(ParticleEffect& effect) {
    bool changed = false;
    changed |= slider("rate", effect.rate, 0.0f, 400.0f);
    changed |= slider("rate_distance", effect.rate_distance, 0.0f, 200.0f);
    // Minimum and maximum pairs are independent: the minimum may exceed the maximum.
    changed |= slider("lifetime_min", effect.lifetime_min, 0.05f, 4.0f);
    changed |= slider("lifetime_max", effect.lifetime_max, 0.05f, 4.0f);
    changed |= slider("speed_min", effect.speed_min, 0.0f, 12.0f);
    changed |= slider("speed_max", effect.speed_max, 0.0f, 12.0f);

    // Gravity goes back as one vector, and only when one of its sliders changed it.
    simple_vectors::Vector gravity = effect.gravity;
    bool gravity_changed = false;
    gravity_changed |= slider("gravity_x", gravity.x, -20.0f, 20.0f);
    gravity_changed |= slider("gravity_y", gravity.y, -20.0f, 20.0f);
    gravity_changed |= slider("gravity_z", gravity.z, -20.0f, 20.0f);
    if (gravity_changed) {
        effect.gravity = gravity;
        changed = true;
    }

    changed |= slider("drag", effect.drag, 0.0f, 5.0f);
    changed |= slider("spin_min", effect.spin_min, -12.0f, 12.0f);
    changed |= slider("spin_max", effect.spin_max, -12.0f, 12.0f);
    changed |= drag_whole("max_particles", effect.max_particles, 1, 100000);
    changed |= drag_whole("burst", effect.burst, 0, 1000);
    changed |= checkbox("looping", effect.looping);
    // Follows the checkbox in the same frame.
    if (!effect.looping) {
        changed |= slider("duration", effect.duration, 0.05f, 10.0f);
    }
    return changed;
}

bool blend_checkbox(Editor& editor) {
    bool additive = editor.document.value().blend == BlendMode::Additive;
    if (!checkbox("additive_blend", additive)) {
        return false;
    }
    write_access(editor).blend = additive ? BlendMode::Additive : BlendMode::Alpha;
    return true;
}

// The face shows the stored name as it is, also one the combo box does not offer.
bool texture_combo(Editor& editor) {
    bool changed = false;
    const std::string current = editor.document.value().texture;
    if (ImGui::BeginCombo("##texture", current.c_str())) {
        for (const std::string_view name : k_texture_names) {
            const std::string entry(name);
            if (ImGui::Selectable(entry.c_str(), current == name) && current != name) {
                write_access(editor).texture = entry;
                changed = true;
            }
        }
        ImGui::EndCombo();
    }
    return changed;
}

bool sheet_row(Editor& editor) {
    bool changed = false;
    row_label("sheet");
    ImGui::SameLine();
    changed |= drag_whole("sheet_columns", write_access(editor).sheet_columns, 1, 16);
    ImGui::SameLine();
    changed |= drag_whole("sheet_rows", write_access(editor).sheet_rows, 1, 16);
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
                changed |= slider("radius", s.radius, 0.0f, 3.0f);
            } else if constexpr (std::is_same_v<S, EmitterShape::Cone>) {
                changed |= slider("radius", s.radius, 0.0f, 3.0f);
                changed |= slider("angle", s.angle, 0.0f, 90.0f);
            } else if constexpr (std::is_same_v<S, EmitterShape::Box>) {
                changed |= slider("width", s.size.x, 0.0f, 5.0f);
                changed |= slider("height", s.size.y, 0.0f, 5.0f);
                changed |= slider("depth", s.size.z, 0.0f, 5.0f);
            } else if constexpr (std::is_same_v<S, EmitterShape::Line>) {
                changed |= slider("length", s.length, 0.0f, 8.0f);
            } else if constexpr (std::is_same_v<S, EmitterShape::Rect>) {
                changed |= slider("width", s.size.x, 0.0f, 8.0f);
                changed |= slider("depth", s.size.z, 0.0f, 8.0f);
            }
            return changed;
        },
        shape.value);
}

}  // namespace

bool parameter_section(Editor& editor) {
    bool changed = false;

    ImGui::Separator();
    heading("parameters");
    history_buttons(editor);
    label("parameters_hint");
    changed |= scalar_controls(write_access(editor));

    label("size_over_lifetime");
    changed |= curve_editor(write_access(editor).size);

    label("color_over_lifetime");
    changed |= gradient_editor(write_access(editor).color);

    changed |= blend_checkbox(editor);

    label("texture");
    changed |= texture_combo(editor);

    changed |= sheet_row(editor);

    label("emitter_shape");
    EmitterShape& shape = write_access(editor).shape;
    changed |= shape_combo(shape);
    changed |= shape_sliders(shape);

    return changed;
}

}  // namespace brinmote_editor
