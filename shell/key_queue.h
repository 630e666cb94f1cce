#pragma once
// Keyboard input held between frames. The GUI toolkit only sees whether a key is down when a
// frame starts, so a key pressed and released between two frames (a quick tap, or a shortcut
// sent as one chord) would never count as pressed. Events wait here instead, and a frame takes
// them only as long as each press is still down when the frame starts, with its modifiers.

#include <algorithm>
#include <deque>
#include <vector>

namespace motestudio {

struct InputEvent {
    enum class Kind { key, character };
    Kind kind = Kind::key;
    // Key events: as the window system reports them, a press or a release (never a repeat).
    int key = 0;
    int scancode = 0;
    bool down = false;
    int mods = 0;
    // Character events.
    unsigned codepoint = 0;
};

// Takes the events for one frame from the front of `queue`, in their order, up to the first that
// would hide a press: a second change of one key, or any release after a press (a shortcut's
// modifier let go together with its key). That event waits for the next frame with everything
// after it.
inline std::vector<InputEvent> take_frame_events(std::deque<InputEvent>& queue) {
    std::vector<InputEvent> taken;
    std::vector<int> changed;
    bool pressed = false;
    while (!queue.empty()) {
        const InputEvent& event = queue.front();
        if (event.kind == InputEvent::Kind::key) {
            if (std::ranges::find(changed, event.key) != changed.end() ||
                (pressed && !event.down)) {
                break;
            }
            changed.push_back(event.key);
            pressed = pressed || event.down;
        }
        taken.push_back(event);
        queue.pop_front();
    }
    return taken;
}

}  // namespace motestudio
