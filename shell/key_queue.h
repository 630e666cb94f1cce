#pragma once
// Keyboard and mouse button input held between frames. The GUI toolkit only sees whether a key
// or button is down when a frame starts, so a key pressed and released between two frames (a
// quick tap, or a shortcut sent as one chord) would never count as pressed, and of a double
// click that falls between two frames only one press would be seen. Events wait here instead,
// and a frame takes them only as long as each press is still down when the frame starts, with
// its modifiers.

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace motestudio {

struct InputEvent {
    enum class Kind { key, mouse_button, character };
    Kind kind = Kind::key;
    // Key and mouse button events: as the window system reports them, a press or a release
    // (never a repeat); `key` is the button's number for a mouse button.
    int key = 0;
    int scancode = 0;
    bool down = false;
    int mods = 0;
    // Character events.
    unsigned codepoint = 0;
};

// Takes the events for one frame from the front of `queue`, in their order, up to the first that
// would hide a press: a second change of one key or button, or any release after a press (a
// shortcut's modifier let go together with its key). That event waits for the next frame with
// everything after it.
inline std::vector<InputEvent> take_frame_events(std::deque<InputEvent>& queue) {
    std::vector<InputEvent> taken;
    std::vector<std::pair<InputEvent::Kind, int>> changed;
    bool pressed = false;
    while (!queue.empty()) {
        const InputEvent& event = queue.front();
        if (event.kind != InputEvent::Kind::character) {
            const std::pair which{event.kind, event.key};
            if (std::ranges::find(changed, which) != changed.end() || (pressed && !event.down)) {
                break;
            }
            changed.push_back(which);
            pressed = pressed || event.down;
        }
        taken.push_back(event);
        queue.pop_front();
    }
    return taken;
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
