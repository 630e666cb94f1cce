#pragma once
// The undo history and the file shortcuts in the interface: the keys, the Undo and Redo buttons,
// and the point of the frame at which a finished gesture becomes one undo step.

#include "editor/src/app/editor.h"

namespace brinmote_editor {

// The key code of S in io.KeysDown. ImGui 1.86 names no S key; the shell's GLFW backend stores
// GLFW key codes there, and GLFW codes a letter as its upper-case ASCII code (GLFW_KEY_S is 83).
inline constexpr int key_code_s = 'S';

// No gesture is under way: no widget is active (dragged, pressed, or a text field being typed
// into) and no pop-up (a combo box, the colour picker) is open.
bool between_gestures();

// Ctrl+S saves, wherever the keyboard focus is (no text field uses it, and a save mid-gesture
// writes the value as it stands); an untitled effect and Ctrl+Shift+S ask for a path first. Between
// gestures only, Ctrl+Z undoes and Ctrl+Shift+Z or Ctrl+Y redoes; a text field being typed into
// keeps its own text undo. Call before the panel is laid out, so that it shows the result in the
// same frame.
void shortcuts(Editor& editor);

// A row with the "Undo" and "Redo" buttons, each greyed out while there is no step to go to.
void history_buttons(Editor& editor);

// Records the effect as an undo step when it changed and no gesture is under way. Called once
// per frame after the panel, so that a whole drag, a typed value (until Enter or focus loss),
// one opening of the colour picker, or one add, remove or switch is one step.
void commit_finished_gesture(Editor& editor);

}  // namespace brinmote_editor
