#include "editor/src/ui/playback_controls.h"

#include <imgui_internal.h>

#include <string>

#include "editor/src/locale/locale.h"
#include "editor/src/ui/widgets.h"

namespace brinmote_editor {
namespace {

// Keys a backend does not map have the index -1, which is never pressed.
bool pressed(int key) {
    return key >= 0 && ImGui::IsKeyPressed(key, false);
}

// Typing into a field must not play, step or restart. io.WantTextInput covers a field typed
// into in the last frame; the active field covers the frame it was clicked in.
bool text_field_has_focus() {
    const ImGuiContext& g = *GImGui;
    return ImGui::GetIO().WantTextInput || (g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId);
}

// Acts when the button goes down, not when it comes up: under a heavy effect a frame can take
// long, and waiting for the release frame would double the time the click takes to show.
bool press_button(const std::string& label, bool enabled = true) {
    ImGui::BeginDisabled(!enabled);
    const bool pressed =
        ImGui::ButtonEx(label.c_str(), ImVec2(0.0f, 0.0f), ImGuiButtonFlags_PressedOnClick);
    ImGui::EndDisabled();
    return pressed && enabled;
}

}  // namespace

void playback_shortcuts(Editor& editor) {
    const ImGuiIO& io = ImGui::GetIO();
    if (io.KeyCtrl || io.KeyAlt || io.KeySuper || text_field_has_focus()) {
        return;
    }
    Playback& playback = editor.playback;
    if (pressed(ImGui::GetKeyIndex(ImGuiKey_Space))) {
        toggle_pause(playback);
    }
    if (pressed(key_code_period)) {
        request_step(playback);
    }
    if (pressed(key_code_r)) {
        playback.restart = true;
    }
    if (pressed(key_code_f)) {
        editor.frame_effect = true;
    }
}

void playback_buttons(Playback& playback) {
    // One identity for both faces, so the button stays the same widget when it flips.
    if (press_button(stable_label(t(playback.paused ? "play" : "pause"), "play_pause"))) {
        toggle_pause(playback);
    }
    ImGui::SameLine();
    if (press_button(localised_label("step"), playback.paused)) {
        request_step(playback);
    }
    ImGui::SameLine();
    if (press_button(localised_label("restart"))) {
        playback.restart = true;
    }
}

void playback_overlay(Playback& playback, ImVec2 corner) {
    ImGui::SetNextWindowPos(corner, ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.8f);
    ImGui::Begin("##playback", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    // Above the preview even after the preview was clicked.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    playback_buttons(playback);
    ImGui::End();
}

void playback_settings(Editor& editor) {
    float& scale = editor.playback.time_scale;
    clamp_into_range(scale, min_time_scale, max_time_scale);
    slider("time_scale", scale,
           {.drag_min = min_time_scale,
            .drag_max = max_time_scale,
            .valid_min = min_time_scale,
            .valid_max = max_time_scale});
    checkbox("show_figures", editor.show_figures);
}

}  // namespace brinmote_editor
