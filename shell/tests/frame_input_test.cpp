// The shell's per-frame input path (take_frame_events, then deliver_frame_events) driving the
// real parameter section headless: everything a user does while one slow frame is drawn reaches
// the fields it was meant for.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/src/app/editor.h"
#include "editor/src/locale/locale.h"
#include "editor/src/ui/parameter_section.h"
#include "shell/key_queue.h"
#include "tests/ui_harness.h"

namespace {

using brinmote::ParticleEffect;
using motestudio::InputEvent;

// The named keys lie above 255, so none can collide with the digits, signs and points that type()
// sends as key codes. The constructor enters the first four in ImGui's key map; a code changed
// here changes in both places.
constexpr int k_escape = 256;
constexpr int k_enter = 257;
constexpr int k_tab = 258;
constexpr int k_backspace = 259;
constexpr int k_ctrl = 341;
constexpr int k_ctrl_mod = 0x2;

// What the window system sends, in order, while the user works.
struct Script {
    // Events carry no time stamps. Only their order counts, and the whole script is queued before
    // the first frame runs.
    std::deque<InputEvent> events;

    Script& move(ImVec2 at) {
        events.push_back({.kind = InputEvent::Kind::pointer, .x = at.x, .y = at.y});
        return *this;
    }
    Script& button(bool down, int mods = 0) {
        events.push_back(
            {.kind = InputEvent::Kind::mouse_button, .key = 0, .down = down, .mods = mods});
        return *this;
    }
    Script& click(ImVec2 at, int mods = 0) {
        return move(at).button(true, mods).button(false, mods);
    }
    // Four button events with no pause between them. The two presses count as a double click only
    // if the frame path shows ImGui each press and release separately.
    Script& double_click(ImVec2 at) { return click(at).click(at); }
    // The modifier bit follows the key's state before each event: the press of Ctrl itself carries
    // none, while the click and the release of Ctrl carry it.
    Script& ctrl_click(ImVec2 at) {
        return key_down(k_ctrl).click(at, k_ctrl_mod).key_up(k_ctrl, k_ctrl_mod);
    }
    Script& key_down(int code, int mods = 0) {
        events.push_back({.kind = InputEvent::Kind::key, .key = code, .down = true, .mods = mods});
        return *this;
    }
    Script& key_up(int code, int mods = 0) {
        events.push_back({.kind = InputEvent::Kind::key, .key = code, .down = false, .mods = mods});
        return *this;
    }
    Script& key(int code) { return key_down(code).key_up(code); }
    // Digits, signs and the point: each key press, its character, its release.
    Script& type(std::string_view text) {
        for (const char c : text) {
            key_down(c);
            // The cast matters where char is signed: a byte above 127 would otherwise become a
            // huge codepoint. Each byte is sent as one character, so the text must be ASCII.
            events.push_back(
                {.kind = InputEvent::Kind::character, .codepoint = static_cast<unsigned char>(c)});
            key_up(c);
        }
        return *this;
    }
};

// Plays a script through the shell's frame functions into the real parameter section and leaves
// the outcome in the editor's document. Positions come from the last frame drawn, so a frame must
// be drawn before a script is built.
class FrameInputTest : public ::testing::Test {
  public:
    FrameInputTest() {
        brinmote_editor::set(brinmote_editor::Language::English);
        ImGuiIO& io = ImGui::GetIO();
        // The key table as the shell's platform integration sets it up.
        io.KeyMap[ImGuiKey_Tab] = k_tab;
        io.KeyMap[ImGuiKey_Enter] = k_enter;
        io.KeyMap[ImGuiKey_Escape] = k_escape;
        io.KeyMap[ImGuiKey_Backspace] = k_backspace;
        // The first frame lays out the section, so that centre() has rectangles to find.
        ui.frame();
    }

    const ParticleEffect& effect() const { return brinmote_editor::selected_emitter(editor); }

    ImVec2 centre(const char* id) {
        const auto rect = ui.find(UiHarness::host(), UiHarness::id_in(UiHarness::host(), {id}));
        EXPECT_TRUE(rect.has_value()) << id;
        // A missing widget fails the test but doesn't stop it: the script goes on with a click at
        // the corner.
        return rect ? rect->GetCenter() : ImVec2(0, 0);
    }

    // Frames as the shell runs them, one second each, until the queue is empty and two more.
    void run(Script script) {
        ImGuiIO& io = ImGui::GetIO();
        // Where the window system says the pointer is as each frame starts: where the user left
        // it, long before the slow frame ends.
        ImVec2 live(-1, -1);
        // The last move wins. In a script that clicks max particles and then burst, the live
        // pointer is on burst from the first frame on, although the first clicks belong to max
        // particles.
        for (const InputEvent& event : script.events) {
            if (event.kind == InputEvent::Kind::pointer) {
                live = ImVec2(event.x, event.y);
            }
        }
        for (int idle = 0; idle < 3;) {
            // The queue is checked, not the events taken: a frame may take nothing while text
            // waits for the focus to move, and that must not count as idle. Three frames with an
            // empty queue end the run, which gives the last edit time to settle.
            idle = script.events.empty() ? idle + 1 : 0;
            const std::vector<InputEvent> events =
                motestudio::take_frame_events(script.events, taking);
            motestudio::deliver_frame_events(io, events, mouse);
            io.DeltaTime = 1.0f;
            // At one second a frame, the presses of a double click are two frames, so 2 s, apart.
            // The time allowed must be set before the frame is drawn and grow with the slow
            // frames, or ImGui would see two single clicks.
            io.MouseDoubleClickTime = double_click_time.take(io.DeltaTime);
            // The queued pointer goes before the live one, so that a click lands where it was made
            // and not where the pointer went later.
            ui.gui().frame(body, mouse.pointer.value_or(live), mouse.down[0]);
        }
    }

    // Members are initialised in this order: the editor before the body that draws it, and the
    // body before the harness that is given it.
    brinmote_editor::Editor editor;
    std::function<void()> body = [this] { brinmote_editor::parameter_section(editor); };
    UiHarness ui{body, ImVec2(900, 2400)};
    // These three carry state from one frame to the next, and from one case to the next.
    motestudio::FrameTaking taking;
    motestudio::QueuedMouse mouse;
    motestudio::DoubleClickTime double_click_time;
};

TEST_F(FrameInputTest, WhatIsTypedIntoTwoFieldsInOneSlowFrameArrivesInBoth) {
    struct Case {
        const char* name;
        // A function rather than a ready script, so that the widgets are looked up after the
        // case's own document has been drawn.
        std::function<Script(FrameInputTest&)> script;
        std::function<bool(const ParticleEffect&)> arrived;
    };
    const std::vector<Case> cases = {
        {"a double click, Tab to the next field, Enter",
         [](FrameInputTest& t) {
             // No click leads to the second field: the 7 reaches burst only if it is held back
             // until Tab has moved the focus. The 500 must replace the old number, not join it.
             return Script()
                 .double_click(t.centre("##max_particles"))
                 .type("500")
                 .key(k_tab)
                 .type("7")
                 .key(k_enter);
         },
         [](const ParticleEffect& e) { return e.max_particles == 500u && e.burst == 7u; }},
        {"a double click on each field",
         [](FrameInputTest& t) {
             const ImVec2 burst = t.centre("##burst");
             return Script()
                 .double_click(t.centre("##max_particles"))
                 .type("500")
                 .double_click(burst)
                 .type("7")
                 .key(k_enter);
         },
         [](const ParticleEffect& e) { return e.max_particles == 500u && e.burst == 7u; }},
        {"Ctrl+click on each slider, Enter between",
         [](FrameInputTest& t) {
             // Ctrl+click turns an ImGui slider into a text field. Enter closes the first one
             // before the second opens.
             const ImVec2 speed_max = t.centre("###speed_max");
             return Script()
                 .ctrl_click(t.centre("###speed_min"))
                 .type("2")
                 .key(k_enter)
                 .ctrl_click(speed_max)
                 .type("4")
                 .key(k_enter);
         },
         [](const ParticleEffect& e) { return e.speed_min == 2.0f && e.speed_max == 4.0f; }},
        {"Escape drops the first, the second arrives",
         [](FrameInputTest& t) {
             const ImVec2 burst = t.centre("##burst");
             return Script()
                 .double_click(t.centre("##max_particles"))
                 .type("500")
                 .key(k_escape)
                 .double_click(burst)
                 .type("7")
                 .key(k_enter);
         },
         [](const ParticleEffect& e) {
             // Escape must bring back the old value, so the 500 may not show up here, nor may the
             // Escape swallow the clicks on burst that follow it.
             return e.max_particles == brinmote_editor::default_effect().max_particles &&
                    e.burst == 7u;
         }},
        {"a mistake mended with Backspace, then Tab",
         [](FrameInputTest& t) {
             // 59 loses its 9 and gains 00, which makes 500. A Backspace out of order with the
             // characters would leave another number.
             return Script()
                 .double_click(t.centre("##max_particles"))
                 .type("59")
                 .key(k_backspace)
                 .type("00")
                 .key(k_tab)
                 .type("7")
                 .key(k_enter);
         },
         [](const ParticleEffect& e) { return e.max_particles == 500u && e.burst == 7u; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document for each case, so that values left by the case before can't pass for
        // this one's.
        editor.document =
            brinmote_editor::EffectDocument::create(brinmote_editor::default_effect());
        ui.frame();
        run(c.script(*this));
        EXPECT_TRUE(c.arrived(effect()))
            << "max particles " << effect().max_particles << ", burst " << effect().burst
            << ", speed " << effect().speed_min << " to " << effect().speed_max;
        // A field still active would take the first input of the next case, and its text might not
        // have been applied yet.
        EXPECT_EQ(GImGui->ActiveId, 0u) << "the last field let go";
    }
}

}  // namespace
