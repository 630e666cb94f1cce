#include "editor/src/ui/history_controls.h"

#include <imgui.h>

#include "editor/src/app/file_commands.h"
#include "editor/src/ui/widgets.h"

namespace brinmote_editor {
namespace {

// Keys a backend does not map have the index -1, which is never pressed.
bool pressed(int key, bool repeat) {
    return key >= 0 && ImGui::IsKeyPressed(key, repeat);
}

// A button that shows greyed out and does nothing while `enabled` is false.
bool button_if(std::string_view key, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    const bool clicked = button(key);
    ImGui::EndDisabled();
    return clicked && enabled;
}

}  // namespace

bool between_gestures() {
    return !ImGui::IsAnyItemActive() &&
           !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

void shortcuts(Editor& editor) {
    const ImGuiIO& io = ImGui::GetIO();
    // Alt held as well is another chord (AltGr on some layouts).
    if (!io.KeyCtrl || io.KeyAlt) {
        return;
    }
    if (pressed(key_code_s, false)) {
        if (io.KeyShift) {
            ask_for_file(editor, ChooserPurpose::save_as);
        } else {
            save_or_ask(editor);  // an untitled effect asks where first
        }
    }
    if (!between_gestures()) {
        return;
    }
    // Held keys repeat, as in text editors.
    const bool z = pressed(ImGui::GetKeyIndex(ImGuiKey_Z), true);
    const bool y = pressed(ImGui::GetKeyIndex(ImGuiKey_Y), true);
    if (z && !io.KeyShift) {
        editor.undo();
    } else if (z || y) {
        editor.redo();
    }
}

void history_buttons(Editor& editor) {
    if (button_if("undo", can_undo(editor.history))) {
        editor.undo();
    }
    ImGui::SameLine();
    if (button_if("redo", can_redo(editor.history))) {
        editor.redo();
    }
}

void commit_finished_gesture(Editor& editor) {
    if (between_gestures()) {
        editor.commit();
    }
}

}  // namespace brinmote_editor
