/*
 * Tells whether ImGui has input in hand this frame, from active items and the mouse to typed
 * characters and keys.
 */
#include "editor/src/ui/gui_activity.h"

#include <imgui.h>

namespace brinmote_editor {

bool gui_busy() {
    const ImGuiIO& io = ImGui::GetIO();
    if (ImGui::IsAnyItemActive() || ImGui::IsAnyMouseDown()) {
        return true;
    }
    if (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f || io.MouseWheel != 0.0f ||
        io.MouseWheelH != 0.0f || !io.InputQueueCharacters.empty()) {
        return true;
    }
    for (int button = 0; button < IM_ARRAYSIZE(io.MouseDown); ++button) {
        if (ImGui::IsMouseReleased(button)) {
            return true;
        }
    }
    // The frame of a release counts as well: the key is no longer down then, but the GUI may still
    // react to it.
    for (int key = 0; key < IM_ARRAYSIZE(io.KeysDown); ++key) {
        if (io.KeysDown[key] || ImGui::IsKeyReleased(key)) {
            return true;
        }
    }
    return false;
}

}  // namespace brinmote_editor
