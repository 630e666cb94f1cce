#include "editor_panels/side_panel.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace editor_panels {
namespace {

// Half the width of the grab zone around the panel's right edge.
constexpr float k_grab_half_width = 5.0f;

// The separator line is one point wide and lies right of the panel, before the caller's space.
constexpr float k_line_width = 1.0f;

// Where the panel's own storage remembers the room its line takes, for end_panel.
ImGuiID line_key() {
    return ImHashStr("#separator_line");
}

float clamp_width(float width, const SidePanel& panel) {
    if (std::isnan(width)) {
        width = panel.default_width;
    }
    // max before min so that an inverted range still honours the minimum.
    return std::max(std::min(width, panel.max_width), panel.min_width);
}

}  // namespace

SidePanel left(std::string_view name) {
    SidePanel panel;
    panel.id = ImGui::GetID(name.data(), name.data() + name.size());
    return panel;
}

float panel_width(const SidePanel& panel) {
    return clamp_width(ImGui::GetStateStorage()->GetFloat(panel.id, panel.default_width), panel);
}

bool begin_panel(const SidePanel& panel) {
    // The width lives in the parent window's storage, keyed by the panel's identity.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImVec2 top_left = ImGui::GetCursorScreenPos();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const float height = std::max(available.y, 1.0f);
    float width = panel_width(panel);
    const float line = panel.show_separator_line ? k_line_width : 0.0f;

    bool hovered = false;
    bool held = false;
    if (panel.resizable) {
        // Submitted before the panel's contents so the edge wins over widgets and the scroll bar
        // that reach into the grab zone.
        const ImGuiID handle = ImHashStr("#resize", 0, panel.id);
        const float edge = top_left.x + std::max(std::min(width, available.x - line), 1.0f);
        const ImRect grab(edge - k_grab_half_width, top_left.y, edge + k_grab_half_width,
                          top_left.y + height);
        // The edge stays the active item while it is dragged, also when the pointer runs
        // ahead of it and it is no longer under the pointer.
        ImGui::KeepAliveID(handle);
        if (ImGui::ItemAdd(grab, handle, nullptr, ImGuiItemFlags_NoNav)) {
            ImGui::ButtonBehavior(grab, handle, &hovered, &held,
                                  ImGuiButtonFlags_FlattenChildren | ImGuiButtonFlags_NoNavFocus);
        }
        if (held) {
            width = clamp_width(ImGui::GetIO().MousePos.x - top_left.x, panel);
        }
        if (hovered || held) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
        }
    }
    storage->SetFloat(panel.id, width);

    // Never wider than the free space; the stored width comes back when the space grows again.
    const float shown_width = std::max(std::min(width, available.x - line), 1.0f);
    if (panel.show_separator_line) {
        const ImGuiCol colour = held      ? ImGuiCol_SeparatorActive
                                : hovered ? ImGuiCol_SeparatorHovered
                                          : ImGuiCol_Separator;
        // AddLine centres a one-pixel line on the pixel right of x by itself.
        const float x = std::floor(top_left.x + shown_width);
        ImGui::GetWindowDrawList()->AddLine(ImVec2(x, top_left.y), ImVec2(x, top_left.y + height),
                                            ImGui::GetColorU32(colour), 1.0f);
    }
    const bool visible = ImGui::BeginChild(panel.id, ImVec2(shown_width, height), false,
                                           ImGuiWindowFlags_AlwaysUseWindowPadding);
    ImGui::GetStateStorage()->SetFloat(line_key(), line);
    return visible;
}

void end_panel() {
    const float line = ImGui::GetStateStorage()->GetFloat(line_key(), 0.0f);
    ImGui::EndChild();
    ImGui::SameLine(0.0f, line);
}

}  // namespace editor_panels
