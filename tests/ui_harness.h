#pragma once

// Drives the control panel's real widgets headless: ImGui frames on the CPU with synthetic mouse
// input, and widgets found by their ImGui identity rather than by coordinates.

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "headless_imgui.h"

// One part of an ID path: a string (as passed to GetID / PushID) or an int (PushID(int)).
using IdPart = std::variant<const char*, int>;

class UiHarness {
  public:
    // `body` is the frame's contents, run inside the full-display host window "host".
    explicit UiHarness(std::function<void()> body, ImVec2 display = ImVec2(900, 1600))
        : gui_(1.0f, display), body_(std::move(body)) {}

    void set_body(std::function<void()> body) { body_ = std::move(body); }

    // One frame with the mouse at `mouse` (button held when `pressed`); (-1, -1) is no mouse.
    void frame(ImVec2 mouse, bool pressed) {
        mouse_ = mouse;
        gui_.frame(
            [this] {
                // ImGui's log records every text it renders, so the test can read the screen.
                ImGui::LogToBuffer();
                body_();
                text_ = GImGui->LogBuffer.c_str();
                ImGui::LogFinish();
            },
            mouse, pressed);
    }
    // One frame with the mouse where it was and the button up.
    void frame() { frame(mouse_, false); }

    static ImGuiWindow* window(const char* name) { return ImGui::FindWindowByName(name); }
    static ImGuiWindow* host() { return window("host"); }

    // The child window that `BeginChild(id)` opens inside `parent`.
    static ImGuiWindow* child(ImGuiWindow* parent, ImGuiID id) {
        if (parent == nullptr) {
            return nullptr;
        }
        char name[256];
        std::snprintf(name, sizeof name, "%s/%08X", parent->Name, id);
        return window(name);
    }

    // The pop-up of the combo box that is open (ImGui names it after the pop-up depth).
    static ImGuiWindow* combo_popup() { return window("##Combo_00"); }

    // The ID that a widget gets in `window` under the pushed parts, e.g. {"size_keys", 0,
    // "###time"}.
    static ImGuiID id_in(const ImGuiWindow* window, std::initializer_list<IdPart> path) {
        ImGuiID seed = window->ID;
        for (const IdPart& part : path) {
            if (const char* const* text = std::get_if<const char*>(&part)) {
                seed = ImHashStr(*text, 0, seed);
            } else {
                const int n = std::get<int>(part);
                seed = ImHashData(&n, sizeof n, seed);
            }
        }
        return seed;
    }

    // Where item `id` of `window` is laid out, in screen coordinates, found through ImGui's
    // navigation record: the item with the navigation focus stores its rectangle when it is
    // submitted. Runs idle frames; nullopt when the item was not submitted in it.
    std::optional<ImRect> find(ImGuiWindow* window, ImGuiID id) {
        if (window == nullptr) {
            return std::nullopt;
        }
        // A window's first navigation focus also queues ImGui's own choice of a default item,
        // which wins once; asking again settles it.
        ImGuiContext& g = *GImGui;
        for (int attempt = 0; attempt < 3; ++attempt) {
            ImGui::SetFocusID(id, window);
            frame();
            if (g.NavIdIsAlive && g.NavId == id && g.NavWindow != nullptr) {
                break;
            }
        }
        if (!g.NavIdIsAlive || g.NavId != id || g.NavWindow == nullptr) {
            return std::nullopt;
        }
        // Stored relative to where the window's contents start (after padding and scrolling).
        const ImRect relative = g.NavWindow->NavRectRel[0];
        const ImVec2 pos = g.NavWindow->DC.CursorStartPos;
        return ImRect(relative.Min.x + pos.x, relative.Min.y + pos.y, relative.Max.x + pos.x,
                      relative.Max.y + pos.y);
    }

    // Hover, press, release at `at`: a click completes in the release frame. Never taken
    // together with an earlier click as a double click.
    void click(ImVec2 at) {
        forget_last_click();
        frame(at, false);
        frame(at, true);
        frame(at, false);
    }

    // Two clicks in quick succession at `at`; the second completes in the last frame.
    void double_click(ImVec2 at) {
        click(at);
        frame(at, true);
        frame(at, false);
    }
    void click(const ImRect& rect) { click(rect.GetCenter()); }

    // A click of the secondary button at `at`, completing in the last frame.
    void secondary_click(ImVec2 at) {
        frame(at, false);
        ImGui::GetIO().MouseDown[1] = true;
        frame(at, false);
        ImGui::GetIO().MouseDown[1] = false;
        frame(at, false);
    }

    // One frame with the key `code` (a backend key code, mapped to ImGui's `key`) pressed and
    // Ctrl held when `ctrl`; the key and Ctrl are let go in the next frame.
    void press_key(ImGuiKey key, int code, bool ctrl = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[key] = code;
        io.KeyCtrl = ctrl;
        io.KeysDown[code] = true;
        frame();
        io.KeysDown[code] = false;
        io.KeyCtrl = false;
        frame();
    }

    // Presses at `from`, moves to `to` in `steps` equal frames, releases there.
    void drag(ImVec2 from, ImVec2 to, int steps) {
        forget_last_click();
        frame(from, false);
        frame(from, true);
        for (int i = 1; i <= steps; ++i) {
            const float f = float(i) / float(steps);
            frame(ImVec2(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f), true);
        }
        frame(to, false);
    }

    // Every text rendered in the last frame (labels, values, button and combo box faces), in
    // drawing order. Items scrolled or clipped out of sight are missing, and ImGui stops its log
    // when a pop-up or other top-level window ends, so read it on frames without an open pop-up.
    const std::string& text() const { return text_; }
    bool shows(std::string_view needle) const { return text_.find(needle) != std::string::npos; }

    // Opens the combo box `combo` of `window` and clicks its entry `entry` (an ID inside the
    // pop-up, e.g. "grid" or "###sphere"); the choice completes in the last frame. False when the
    // combo box or the entry could not be found.
    bool choose(ImGuiWindow* window, ImGuiID combo, const char* entry) {
        const auto face = find(window, combo);
        if (!face) {
            return false;
        }
        click(*face);
        ImGuiWindow* popup = combo_popup();
        if (popup == nullptr || !popup->Active) {
            return false;
        }
        const auto item = find(popup, id_in(popup, {entry}));
        if (!item) {
            return false;
        }
        click(*item);
        return true;
    }

    HeadlessImGui& gui() { return gui_; }

  private:
    // Tests run many clicks in quick succession at the same place; only double_click means two.
    static void forget_last_click() { ImGui::GetIO().MouseClickedTime[0] = -1.0e9; }

    HeadlessImGui gui_;
    std::function<void()> body_;
    ImVec2 mouse_{-1, -1};
    std::string text_;
};
