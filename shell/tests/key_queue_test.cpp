#include "shell/key_queue.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using motestudio::InputEvent;
using motestudio::take_frame_events;

constexpr bool k_release = false;
constexpr bool k_press = true;
constexpr int k_ctrl = 341;
constexpr int k_shift = 340;
constexpr int k_tab = 258;
constexpr int k_ctrl_mod = 0x2;
constexpr int k_shift_mod = 0x1;

InputEvent key(int code, bool down, int mods = 0) {
    return {.kind = InputEvent::Kind::key, .key = code, .down = down, .mods = mods};
}

InputEvent button(int number, bool down) {
    return {.kind = InputEvent::Kind::mouse_button, .key = number, .down = down};
}

InputEvent character(unsigned codepoint) {
    return {.kind = InputEvent::Kind::character, .codepoint = codepoint};
}

InputEvent pointer(float x, float y) {
    return {.kind = InputEvent::Kind::pointer, .x = x, .y = y};
}

// One frame's events written compactly: "+S" a press, "-S" a release, "'1" a character, "@3,4"
// the pointer moved.
std::string describe(const std::vector<InputEvent>& events) {
    std::string out;
    for (const InputEvent& event : events) {
        if (!out.empty()) {
            out += ' ';
        }
        if (event.kind == InputEvent::Kind::character) {
            out += '\'';
            out += char(event.codepoint);
        } else if (event.kind == InputEvent::Kind::pointer) {
            out += '@' + std::to_string(int(event.x)) + ',' + std::to_string(int(event.y));
        } else if (event.kind == InputEvent::Kind::mouse_button) {
            out += event.down ? "+M" : "-M";
            out += std::to_string(event.key);
        } else {
            out += event.down ? '+' : '-';
            out += event.key == k_ctrl    ? std::string("Ctrl")
                   : event.key == k_shift ? std::string("Shift")
                   : event.key == k_tab   ? std::string("Tab")
                                          : std::string(1, char(event.key));
        }
    }
    return out;
}

// Frames drained until the queue is empty, as the GUI would see them.
std::vector<std::string> frames(std::deque<InputEvent> queue) {
    std::vector<std::string> out;
    motestudio::FrameTaking taking;
    while (!queue.empty()) {
        out.push_back(describe(take_frame_events(queue, taking)));
    }
    return out;
}

TEST(KeyQueue, EveryPressIsSeenInAFrameEvenWhenReleasedBeforeTheFrame) {
    struct Case {
        const char* name;
        std::deque<InputEvent> queue;
        std::vector<std::string> frames;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"a held key", {key('S', k_press)}, {"+S"}},
        {"a chord sent at once",
         {key(k_ctrl, k_press), key('S', k_press), key('S', k_release), key(k_ctrl, k_release)},
         {"+Ctrl +S", "-S -Ctrl"}},
        // The modifier is let go before the key, as some tools send a chord.
        {"a chord let go modifier first",
         {key(k_ctrl, k_press), key('S', k_press), key(k_ctrl, k_release), key('S', k_release)},
         {"+Ctrl +S", "-Ctrl -S"}},
        // The press of the key comes a frame after its modifier's, with both releases.
        {"a chord across two frames",
         {key('S', k_press), key(k_ctrl, k_release), key('S', k_release)},
         {"+S", "-Ctrl -S"}},
        {"keys let go together", {key('A', k_release), key('B', k_release)}, {"-A -B"}},
        {"two taps of one key",
         {key('Z', k_press), key('Z', k_release), key('Z', k_press), key('Z', k_release)},
         {"+Z", "-Z", "+Z", "-Z"}},
        {"typed text keeps its order with the keys",
         {key('1', k_press), character('1'), key('1', k_release), character('2'),
          key('\n', k_press), key('\n', k_release)},
         {"+1 '1", "-1 '2 +\n", "-\n"}},
        // A double click that reached the window between two frames: each press and each
        // release has a frame of its own, so the GUI sees two clicks.
        {"a double click at once",
         {button(0, k_press), button(0, k_release), button(0, k_press), button(0, k_release)},
         {"+M0", "-M0", "+M0", "-M0"}},
        // A button is not the key with the same number.
        {"a button and a key", {key('A', k_press), button('A', k_press)}, {"+A +M65"}},
        {"Ctrl+click",
         {key(k_ctrl, k_press), button(0, k_press), button(0, k_release), key(k_ctrl, k_release)},
         {"+Ctrl +M0", "-M0 -Ctrl"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frames(c.queue), c.frames);
    }
}

TEST(KeyQueue, TextReachesTheFieldThatHasTheFocusWhenItWasTyped) {
    struct Case {
        const char* name;
        std::deque<InputEvent> queue;
        std::vector<std::string> frames;
    };
    const std::vector<Case> cases = {
        {"typing with Shift goes on in the frame",
         {key(k_shift, k_press), key('A', k_press, k_shift_mod), character('A'),
          key('B', k_press, k_shift_mod), character('B')},
         {"+Shift +A 'A +B 'B"}},
        // The field Tab moves to is asked for in the next frame and takes text in the one after.
        {"text after Tab waits two frames",
         {key(k_tab, k_press), character('7'), key(k_tab, k_release)},
         {"+Tab", "", "'7 -Tab"}},
        {"text after a shortcut waits too",
         {key(k_ctrl, k_press), key('V', k_press, k_ctrl_mod), character('1')},
         {"+Ctrl +V", "", "'1"}},
        {"text after a click waits",
         {pointer(5, 6), button(0, k_press), character('1'), button(0, k_release)},
         {"@5,6 +M0", "", "'1", "-M0"}},
        // The click may give the focus to a field drawn before the one the text was typed into.
        {"a click after text waits", {character('1'), button(0, k_press)}, {"'1", "+M0"}},
        // Moves before a click are where it happens; a move after it would move it.
        {"a move after a click waits",
         {pointer(1, 2), pointer(3, 4), button(0, k_press), pointer(9, 9), button(0, k_release)},
         {"@1,2 @3,4 +M0", "@9,9 -M0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frames(c.queue), c.frames);
    }
}

TEST(KeyQueue, ADoubleClickSpansThreeOfTheSlowestRecentFramesAndNeverLessThanTheUsualTime) {
    motestudio::DoubleClickTime time;
    EXPECT_EQ(time.take(1.0f / 60.0f), 0.30f);
    EXPECT_EQ(time.take(1.0f / 60.0f), 0.30f);
    // Frames slower than a tenth of a second: the two presses of a double click, each in a
    // frame of its own, are two frames apart however quick the user was.
    EXPECT_FLOAT_EQ(time.take(0.25f), 0.75f);
    EXPECT_FLOAT_EQ(time.take(0.05f), 0.75f);
    EXPECT_FLOAT_EQ(time.take(0.05f), 0.75f);
    EXPECT_FLOAT_EQ(time.take(0.05f), 0.30f) << "the slow frame is no longer recent";
}

}  // namespace
