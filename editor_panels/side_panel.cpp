#include "editor_panels/side_panel.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace editor_panels {
namespace {

// Half the width of the grab zone around the panel's right edge.
constexpr float k_grab_half_width = 5.0f;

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

    bool hovered = false;
    bool held = false;
    if (panel.resizable) {
        // Submitted before the panel's contents so the edge wins over widgets and the scroll bar
        // that reach into the grab zone.
        const ImGuiID handle = ImHashStr("#resize", 0, panel.id);
        const float edge = top_left.x + std::min(width, available.x);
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
    const float shown_width = std::max(std::min(width, available.x), 1.0f);
    if (panel.show_separator_line) {
        const ImGuiCol colour = held      ? ImGuiCol_SeparatorActive
                                : hovered ? ImGuiCol_SeparatorHovered
                                          : ImGuiCol_Separator;
        // AddLine centres a one-pixel line on the pixel right of x by itself.
        const float x = std::floor(top_left.x + shown_width);
        ImGui::GetWindowDrawList()->AddLine(ImVec2(x, top_left.y), ImVec2(x, top_left.y + height),
                                            ImGui::GetColorU32(colour), 1.0f);
    }
    return ImGui::BeginChild(panel.id, ImVec2(shown_width, height), false,
                             ImGuiWindowFlags_AlwaysUseWindowPadding);
}

void end_panel() {
    ImGui::EndChild();
    ImGui::SameLine(0.0f, 0.0f);
}

}  // namespace editor_panels
