/*
 * Lays out a left-hand panel of sample widgets in several text styles, then claims the space
 * beside it with an invisible item. The buttons' results are ignored; only the slider and checkbox
 * change a value.
 */
#include "shell/placeholder_ui.h"

#include <imgui.h>

#include "editor_panels/fonts.h"
#include "editor_panels/side_panel.h"

namespace motestudio {

void placeholder_ui() {
    editor_panels::SidePanel panel = editor_panels::left("controls");
    if (editor_panels::begin_panel(panel)) {
        ImGui::PushFont(editor_panels::font(editor_panels::TextStyle::Heading));
        ImGui::TextUnformatted("brinmote editor");
        ImGui::PopFont();
        ImGui::TextUnformatted("Größe — Maßstab × 2 − 1");
        // Kept in ImGui's storage: the placeholder owns no state of its own.
        ImGuiStorage* storage = ImGui::GetStateStorage();
        // The first call stores 20 under this ID and later ones return the kept value. The pointer
        // holds only until another entry is added, so it is fetched right where it is used.
        ImGui::SliderFloat("Rate", storage->GetFloatRef(ImGui::GetID("rate"), 20.0f), 0.0f, 100.0f);
        ImGui::Checkbox("Show axes", storage->GetBoolRef(ImGui::GetID("axes"), true));
        ImGui::Button("Save");
        ImGui::SameLine();
        ImGui::Button("Load");
        ImGui::PushFont(editor_panels::font(editor_panels::TextStyle::Small));
        ImGui::TextDisabled("Editor only — not saved.");
        ImGui::PopFont();
        ImGui::PushFont(editor_panels::font(editor_panels::TextStyle::Monospace));
        ImGui::TextUnformatted("effect.particle");
        ImGui::PopFont();
    }
    // Outside the if, so it also runs when begin_panel returned false.
    editor_panels::end_panel();
    // The preview's place: the rest of the root region.
    const ImVec2 free = ImGui::GetContentRegionAvail();
    // With under one point left either way, say 0.5 by 300, no item is added.
    if (free.x >= 1.0f && free.y >= 1.0f) {
        ImGui::Dummy(free);
    }
}

}  // namespace motestudio
