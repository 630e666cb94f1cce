#pragma once
// The preview's playback and camera keys, the playback bar over the preview, and the playback
// settings of the preview section.

#include <imgui.h>

#include "editor/src/app/editor.h"

namespace brinmote_editor {

// Key codes in io.KeysDown as the shell's GLFW backend stores them (GLFW codes a letter as its
// upper-case ASCII code and the period as 46). Space has an ImGui name of its own.
inline constexpr int key_code_period = '.';
inline constexpr int key_code_r = 'R';
inline constexpr int key_code_f = 'F';

// Space plays or pauses, the period steps one frame while paused, R restarts and F frames the
// effect, wherever the pointer is in the window; not while a text field takes the typing, and
// not with Ctrl, Alt or Super held (those are other chords). Call before the panel is laid out.
void playback_shortcuts(Editor& editor);

// A row of buttons: "Pause" (or "Play" while paused), "Step" (only while paused) and "Restart".
void playback_buttons(Playback& playback);

// The playback bar as a small floating window above the preview, its top-left corner at
// `corner` (screen points).
void playback_overlay(Playback& playback, ImVec2 corner);

// The preview section's playback settings: the time scale slider and the live figures toggle.
void playback_settings(Editor& editor);

}  // namespace brinmote_editor
