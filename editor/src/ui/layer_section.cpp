#include "editor/src/ui/layer_section.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "editor/src/app/file_commands.h"
#include "editor/src/app/layer_ops.h"
#include "editor/src/locale/locale.h"
#include "editor/src/ui/widgets.h"

namespace brinmote_editor {
namespace {

constexpr const char* k_layer_payload = "motestudio_layer";
// The offset moves a hundredth of a unit per point of drag; delay and seed as the file allows.
constexpr float k_offset_speed = 0.01f;
constexpr FieldRange k_offset_range{-10.0, 10.0, -std::numeric_limits<float>::max(),
                                    std::numeric_limits<float>::max()};
constexpr FieldRange k_delay_range{0.0, 10.0, 0.0, std::numeric_limits<float>::max()};
constexpr FieldRange k_seed_range{0.0, 4294967295.0, 0.0, 4294967295.0};

// Ctrl+`key` while the pointer is over the list and no text is being typed.
bool chord(bool hovered, ImGuiKey key) {
    const ImGuiIO& io = ImGui::GetIO();
    return hovered && io.KeyCtrl && !io.KeyAlt && !io.WantTextInput &&
           ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false);
}

// The name field of a row being renamed: Enter or leaving the field renames, Escape keeps the
// old name.
void rename_field(Editor& editor, std::size_t index) {
    LayerListState& state = editor.layer_list;
    if (std::exchange(state.rename_started, false)) {
        ImGui::SetKeyboardFocusHere();
    }
    ImGui::SetNextItemWidth(-FLT_MIN);
    const bool entered =
        ImGui::InputText("##rename", &state.rename_text,
                         ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    const bool cancelled =
        ImGui::IsItemActive() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    if (cancelled) {
        state.renaming.reset();
        return;
    }
    if (entered || ImGui::IsItemDeactivated()) {
        state.renaming.reset();
        rename_layer(editor, index, state.rename_text);
    }
}

// One row: eye toggle, solo toggle, the name.
void layer_row(Editor& editor, std::size_t index) {
    const brinmote::EffectLayer& layer = editor.document.value().layers[index];
    ImGui::PushID(static_cast<int>(index));
    bool enabled = layer.enabled;
    if (ImGui::Checkbox("##enabled", &enabled)) {
        set_layer_enabled(editor, index, enabled);
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", std::string(t("layer_enabled_hint")).c_str());
    }
    ImGui::SameLine();
    const bool solo = soloed(editor, index);
    if (solo) {
        ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    }
    if (button("solo")) {
        toggle_solo(editor, index);
    }
    if (solo) {
        ImGui::PopStyleColor();
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", std::string(t("solo_hint")).c_str());
    }
    ImGui::SameLine();
    if (editor.layer_list.renaming == index) {
        rename_field(editor, index);
        ImGui::PopID();
        return;
    }
    // A lone layer has no name of its own until there are more.
    const std::string shown = layer.name.empty() ? std::string(t("layer_unnamed")) : layer.name;
    const std::string label = shown + "###name";
    if (ImGui::Selectable(label.c_str(), index == editor.layer,
                          ImGuiSelectableFlags_AllowDoubleClick)) {
        select_layer(editor, index);
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
            editor.layer_list.renaming = index;
            editor.layer_list.rename_text = layer.name;
            editor.layer_list.rename_started = true;
        }
    }
    if (ImGui::BeginDragDropSource()) {
        const int from = static_cast<int>(index);
        ImGui::SetDragDropPayload(k_layer_payload, &from, sizeof from);
        ImGui::TextUnformatted(shown.c_str());
        ImGui::EndDragDropSource();
    }
    if (ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(k_layer_payload)) {
            const int from = *static_cast<const int*>(payload->Data);
            move_layer(editor, static_cast<std::size_t>(from), index);
        }
        ImGui::EndDragDropTarget();
    }
    ImGui::PopID();
}

// A button placed after the previous one on its line while it fits there, else on the next:
// the operations take two lines in English and three in German.
bool flowing_button(std::string_view key, bool enabled, bool first) {
    const std::string label = localised_label(key);
    if (!first) {
        const ImGuiStyle& style = ImGui::GetStyle();
        const float width =
            ImGui::CalcTextSize(label.c_str(), nullptr, true).x + 2.0f * style.FramePadding.x;
        ImGui::SameLine();
        if (ImGui::GetContentRegionAvail().x < width) {
            ImGui::NewLine();
        }
    }
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(label.c_str());
    ImGui::EndDisabled();
    return clicked && enabled;
}

// The operations' buttons, and the path field of "Import layers…" while it is open.
void layer_buttons(Editor& editor) {
    const std::size_t count = editor.document.value().layers.size();
    LayerListState& state = editor.layer_list;
    if (flowing_button("add_layer", true, true)) {
        add_layer(editor);
    }
    if (flowing_button("duplicate_layer", true, false)) {
        duplicate_layer(editor);
    }
    if (flowing_button("remove_layer", count > 1, false)) {
        remove_layer(editor);
    }
    if (flowing_button("layer_up", editor.layer > 0, false)) {
        move_layer(editor, editor.layer, editor.layer - 1);
    }
    if (flowing_button("layer_down", editor.layer + 1 < count, false)) {
        move_layer(editor, editor.layer, editor.layer + 1);
    }
    if (flowing_button("import_layers", true, false)) {
        state.import_open = !state.import_open;
        if (state.import_path.empty()) {
            state.import_path = editor.path;  // where Load would read from
        }
    }
    if (!state.import_open) {
        return;
    }
    row_label("path");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputText("##import_path", &state.import_path);
    if (button("import")) {
        import_layers(editor, resolve_typed(editor, state.import_path));
        state.import_open = false;
    }
    ImGui::SameLine();
    if (button("cancel")) {
        state.import_open = false;
    }
}

// The selected layer's offset, delay and seed, edited on a copy written back on a change.
bool layer_settings(Editor& editor) {
    brinmote::EffectLayer layer = selected_layer(editor);
    bool changed = false;
    row_label("offset");
    for (const auto& [key, value] : {std::pair{"offset_x", &layer.offset.x},
                                     {"offset_y", &layer.offset.y},
                                     {"offset_z", &layer.offset.z}}) {
        ImGui::SameLine();
        changed |= drag_value(key, *value, k_offset_speed, k_offset_range);
    }
    changed |= slider("delay", layer.delay, k_delay_range);
    changed |= drag_whole("seed", layer.seed, k_seed_range);
    ImGui::SameLine();
    if (button("reroll")) {
        reroll_seed(editor);
        return false;  // an operation of its own
    }
    if (changed) {
        brinmote::EffectLayer& stored = editor.document.value_mut().layers.at(editor.layer);
        stored.offset = layer.offset;
        stored.delay = layer.delay;
        stored.seed = layer.seed;
    }
    return changed;
}

}  // namespace

bool layer_section(Editor& editor) {
    keep_selection(editor);

    ImGui::BeginGroup();
    ImGui::PushID("layers");
    for (std::size_t i = 0; i < editor.document.value().layers.size(); ++i) {
        layer_row(editor, i);
    }
    ImGui::PopID();
    ImGui::EndGroup();
    // The rows take the hover themselves, so the rows' band across the panel is asked.
    const ImVec2 window = ImGui::GetWindowPos();
    const bool over_list = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                           ImGui::IsMouseHoveringRect(ImVec2(window.x, ImGui::GetItemRectMin().y),
                                                      ImVec2(window.x + ImGui::GetWindowWidth(),
                                                             ImGui::GetItemRectMax().y));
    if (chord(over_list, ImGuiKey_C)) {
        ImGui::SetClipboardText(copied_layer(editor).c_str());
    }
    if (chord(over_list, ImGuiKey_V)) {
        const char* text = ImGui::GetClipboardText();
        paste_layer(editor, text != nullptr ? text : "");
    }

    layer_buttons(editor);
    keep_selection(editor);
    // A lone layer sits at the effect's position on the spawn's own seed, as a file without
    // layers does; its own settings show once there are more.
    return editor.document.value().layers.size() > 1 && layer_settings(editor);
}

}  // namespace brinmote_editor
