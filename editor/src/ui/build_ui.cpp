#include "editor/src/ui/build_ui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>

#include "editor/src/ui/file_section.h"
#include "editor/src/ui/history_controls.h"
#include "editor/src/ui/parameter_section.h"
#include "editor/src/ui/playback_controls.h"
#include "editor/src/ui/preview_section.h"
#include "editor_panels/side_panel.h"

namespace brinmote_editor {
namespace {

constexpr float k_panel_width = 280.0f;
constexpr float k_reopen_offset = 8.0f;
constexpr const char* k_reopen_glyph = "\xE2\x98\xB0";  // U+2630 TRIGRAM FOR HEAVEN

bool controls_panel(Editor& editor) {
    editor_panels::SidePanel panel = editor_panels::left("controls");
    panel.default_width = k_panel_width;
    panel.min_width = std::min(panel.min_width, k_panel_width);
    panel.max_width = std::max(panel.max_width, k_panel_width);
    bool changed = false;
    if (editor_panels::begin_panel(panel)) {
        file_section(editor);
        changed = parameter_section(editor);
        ImGui::Separator();
        preview_section(editor);
    }
    editor_panels::end_panel();
    return changed;
}

// A floating window over the region, pinned 8 points in from its top-left corner; it leaves the
// region's cursor where it was, so the caller's free space is the whole region.
void reopen_button(Editor& editor) {
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    char name[32];
    std::snprintf(name, sizeof name, "##reopen_%08X", ImGui::GetID("reopen"));
    ImGui::SetNextWindowPos(ImVec2(corner.x + k_reopen_offset, corner.y + k_reopen_offset),
                            ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin(name, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar(2);
    // Above the preview even after the region was clicked.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    if (ImGui::Button(k_reopen_glyph)) {
        editor.show_controls = true;  // the panel returns from the next frame on
    }
    ImGui::End();
}

}  // namespace

bool build_ui(Editor& editor) {
    shortcuts(editor);
    playback_shortcuts(editor);
    bool changed = false;
    if (editor.show_controls) {
        changed = controls_panel(editor);
    } else {
        reopen_button(editor);
    }
    commit_finished_gesture(editor);
    return changed;
}

}  // namespace brinmote_editor
