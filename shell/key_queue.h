#pragma once
// Keyboard, mouse button, pointer and text input held between frames. The GUI toolkit only sees
// whether a key or button is down when a frame starts, so a key pressed and released between two
// frames (a quick tap, or a shortcut sent as one chord) would never count as pressed, and of a
// double click that falls between two frames only one press would be seen. Events wait here
// instead, and a frame takes them only as long as each press is still down when the frame
// starts, with its modifiers.
//
// Text and focus follow the same order. Within one frame the toolkit hands all the frame's
// characters to the field that is active while it is drawn, and a press that moves the focus (a
// click on another field, Tab, Enter, Escape, Ctrl+click) takes effect during that frame or the
// next. So characters never share a frame with an earlier press that may move the focus, a
// mouse button never shares one with earlier characters, and a click lands where the pointer
// was when it happened, not where it is when the frame starts.

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstddef>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace motestudio {

struct InputEvent {
    enum class Kind { key, mouse_button, character, pointer };
    Kind kind = Kind::key;
    // Key and mouse button events: as the window system reports them, a press or a release
    // (never a repeat); `key` is the button's number for a mouse button.
    int key = 0;
    int scancode = 0;
    bool down = false;
    int mods = 0;
    // Character events.
    unsigned codepoint = 0;
    // Pointer events: where the pointer moved, in window coordinates; -FLT_MAX when it left the
    // window.
    float x = 0.0f;
    float y = 0.0f;
};

// Key numbers as the window system (GLFW) gives them, for the keys the queue tells apart.
namespace input_keys {
inline constexpr int space = 32;
inline constexpr int last_printable = 162;  // the last key of the main block that types text
inline constexpr int keypad_first = 320;    // keypad digits, point and operators
inline constexpr int keypad_enter = 335;
inline constexpr int keypad_last = 336;
inline constexpr int left_shift = 340;
inline constexpr int left_control = 341;
inline constexpr int left_alt = 342;
inline constexpr int left_super = 343;
inline constexpr int right_shift = 344;
inline constexpr int right_control = 345;
inline constexpr int right_alt = 346;
inline constexpr int right_super = 347;
inline constexpr int shortcut_mods = 0x2 | 0x4 | 0x8;  // Ctrl, Alt, Super
}  // namespace input_keys

// True for a press that only types text (a letter, digit or sign, on the main block or the
// keypad, or Shift): such a press moves no focus, so the character it types may follow it in the
// same frame. Every other press (Tab, Enter, Escape, Backspace, arrows, any key with Ctrl, Alt or
// Super) may act on the focused field or move the focus.
inline bool types_text_only(const InputEvent& event) {
    using namespace input_keys;
    if (event.kind != InputEvent::Kind::key || (event.mods & shortcut_mods) != 0) {
        return false;
    }
    const int k = event.key;
    return (k >= space && k <= last_printable) ||
           (k >= keypad_first && k <= keypad_last && k != keypad_enter) || k == left_shift ||
           k == right_shift;
}

// What taking carries from one frame to the next.
struct FrameTaking {
    // The last frame took a press that may move the focus. A field the focus moves to by
    // keyboard (Tab) is asked for in one frame and takes text from the one after.
    bool focus_settling = false;
};

// Takes the events for one frame from the front of `queue`, in their order, up to the first that
// would hide a press or send input to the wrong place:
// - a second change of one key or button, or any release after a press (a shortcut's modifier
//   let go together with its key);
// - a character after a mouse button or after a press that does more than type text, in this
//   frame or the one before;
// - a mouse button after a character;
// - a pointer move after a mouse button, so the button acts where it happened.
// That event waits for the next frame with everything after it.
inline std::vector<InputEvent> take_frame_events(std::deque<InputEvent>& queue,
                                                 FrameTaking& taking) {
    using Kind = InputEvent::Kind;
    std::vector<InputEvent> taken;
    std::vector<std::pair<Kind, int>> changed;
    bool pressed = false;
    // A button or a press that may move the focus was taken, here or in the frame before.
    bool focus_may_move = std::exchange(taking.focus_settling, false);
    bool typed = false;
    bool clicked = false;
    while (!queue.empty()) {
        const InputEvent& event = queue.front();
        if (event.kind == Kind::character) {
            if (focus_may_move) {
                break;
            }
            typed = true;
        } else if (event.kind == Kind::pointer) {
            if (clicked) {
                break;
            }
        } else {
            const std::pair which{event.kind, event.key};
            if (std::ranges::find(changed, which) != changed.end() || (pressed && !event.down)) {
                break;
            }
            const bool button = event.kind == Kind::mouse_button;
            if (button && typed) {
                break;
            }
            changed.push_back(which);
            pressed = pressed || event.down;
            clicked = clicked || button;
            const bool moves_focus = button || (event.down && !types_text_only(event));
            focus_may_move = focus_may_move || moves_focus;
            taking.focus_settling = taking.focus_settling || (moves_focus && event.down);
        }
        taken.push_back(event);
        queue.pop_front();
    }
    return taken;
}

// What the delivered events left of the mouse: its buttons, and where the pointer was last seen
// (window coordinates; none before the first pointer event, when the window system's own reading
// stands).
struct QueuedMouse {
    std::array<bool, 5> down{};
    std::optional<ImVec2> pointer;
};

// Hands one frame's events to the toolkit in their order: keys and their modifiers, characters,
// and into `mouse` the buttons and the pointer, which the caller sets after the toolkit's
// platform integration read the live ones. Key numbers index the toolkit's key table directly.
inline void deliver_frame_events(ImGuiIO& io, const std::vector<InputEvent>& events,
                                 QueuedMouse& mouse) {
    using namespace input_keys;
    for (const InputEvent& event : events) {
        switch (event.kind) {
            case InputEvent::Kind::mouse_button:
                if (event.key >= 0 && event.key < static_cast<int>(mouse.down.size())) {
                    mouse.down[static_cast<std::size_t>(event.key)] = event.down;
                }
                break;
            case InputEvent::Kind::pointer:
                mouse.pointer = ImVec2(event.x, event.y);
                break;
            case InputEvent::Kind::character:
                io.AddInputCharacter(event.codepoint);
                break;
            case InputEvent::Kind::key:
                if (event.key >= 0 && event.key < IM_ARRAYSIZE(io.KeysDown)) {
                    io.KeysDown[event.key] = event.down;
                }
                // Modifiers as the keys left them: the window system's flags are not reliable.
                io.KeyCtrl = io.KeysDown[left_control] || io.KeysDown[right_control];
                io.KeyShift = io.KeysDown[left_shift] || io.KeysDown[right_shift];
                io.KeyAlt = io.KeysDown[left_alt] || io.KeysDown[right_alt];
                io.KeySuper = io.KeysDown[left_super] || io.KeysDown[right_super];
                break;
        }
    }
}

// The toolkit counts two presses as a double click when they lie within its double-click time,
// measured in frame times. Since every press and release has a frame of its own, the second
// press of a quick double click comes two frames after the first; when frames are slow, that
// alone takes longer than the usual 0.3 s, and no double click could ever be made. So the time
// is at least three of the slowest recent frames.
struct DoubleClickTime {
    static constexpr float usual = 0.30f;
    std::array<float, 3> recent{};  // the last frame times, oldest overwritten first
    std::size_t next = 0;

    // Takes the frame time of the frame that starts; returns the double-click time for it.
    float take(float frame_time) {
        recent[next] = frame_time;
        next = (next + 1) % recent.size();
        return std::max(usual, 3.0f * std::ranges::max(recent));
    }
};

}  // namespace motestudio
