#pragma once

namespace brinmote_editor {

// Whether the GUI needs the next frame at once, asked at the end of a frame: it took input in
// this frame (the pointer moved, the wheel turned, a button or key went down or up, text came),
// so hover and release states settle in the frames after; or something is held: a mouse button,
// a key (which the GUI repeats by itself), or an active control, such as a field being typed
// into (its caret blinks) or a value being dragged.
bool gui_busy();

}  // namespace brinmote_editor
