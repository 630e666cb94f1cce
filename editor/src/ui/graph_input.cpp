/*
 * Turns ImGui's mouse and key state into one frame's `PointerInput` for a custom-drawn item, and
 * decides from that input which entry, if any, is to be removed.
 */
#include "editor/src/ui/graph_input.h"

namespace brinmote_editor {

PointerInput pointer_input(const ImRect& frame, ImGuiID id) {
    ImGuiContext& g = *GImGui;
    const ImGuiIO& io = g.IO;
    ImGuiWindow* window = g.CurrentWindow;
    ImGui::KeepAliveID(id);

    PointerInput input;
    input.pointer = {io.MousePos.x, io.MousePos.y};
    input.hovered = ImGui::ItemHoverable(frame, id);
    if (input.hovered && io.MouseClicked[0]) {
        ImGui::SetActiveID(id, window);
        ImGui::SetFocusID(id, window);
        ImGui::FocusWindow(window);
        input.pressed = true;
        input.double_clicked = io.MouseDoubleClicked[0];
    }
    // Runs after the press above, so the frame of the press already counts as held; with the
    // button up, the active id is cleared and `held` stays false.
    if (g.ActiveId == id) {
        if (io.MouseDown[0]) {
            input.held = true;
        } else {
            ImGui::ClearActiveID();
        }
    }
    input.right_clicked = input.hovered && io.MouseClicked[1];
    const bool focused = g.NavId == id;
    input.delete_pressed = (input.hovered || focused) && !io.WantTextInput &&
                           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete), false);
    return input;
}

std::optional<std::size_t> removal(const PointerInput& input, std::optional<std::size_t> under,
                                   std::optional<std::size_t> selected, std::size_t count) {
    if (count < 2 || input.held) {
        return std::nullopt;
    }
    if (input.right_clicked && under) {
        return under;
    }
    // With nothing under the pointer and nothing selected this is empty, so Delete then removes
    // nothing.
    if (input.delete_pressed) {
        return under ? under : selected;
    }
    return std::nullopt;
}

}  // namespace brinmote_editor
