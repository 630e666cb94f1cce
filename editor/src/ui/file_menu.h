#pragma once
// The "File" menu at the top of the window and its shortcuts.

#include "editor/src/app/editor_app.h"

namespace brinmote_editor {

// The key codes in io.KeysDown of the File shortcuts' letters (GLFW codes a letter as its
// upper-case ASCII code, as for S).
inline constexpr int key_code_n = 'N';
inline constexpr int key_code_o = 'O';
inline constexpr int key_code_q = 'Q';

// A menu bar across the top of the current window, from its cursor on, with "File": New (Ctrl+N),
// Open... (Ctrl+O), Save (Ctrl+S), Save As... (Ctrl+Shift+S), Open Recent (missing files greyed,
// a click removes them), Import layers... and Quit (Ctrl+Q). Takes Ctrl+N, Ctrl+O and Ctrl+Q
// (Ctrl+S is the panel's shortcut). Afterwards the cursor stands below the bar.
void file_menu(EditorApp& app);

}  // namespace brinmote_editor
