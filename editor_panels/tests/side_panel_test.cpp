#include "editor_panels/side_panel.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <vector>

#include "editor_panels/dress.h"
#include "tests/headless_imgui.h"

namespace {

using editor_panels::SidePanel;

// Lays out the panel "controls" in the host window and reports where the caller's free space
// starts and how wide it is.
struct Layout {
    float panel_right = 0.0f;  // right edge of the panel's region
    float free_left = 0.0f;    // where the caller's space starts
    float free_width = 0.0f;
    float free_height = 0.0f;
    float child_width = 0.0f;
};

class SidePanelTest : public ::testing::Test {
  protected:
    SidePanelTest() { editor_panels::dress(gui.context(), 1.0f, editor_panels::Theme::Dark); }

    Layout frame(ImVec2 mouse = ImVec2(-1, -1), bool pressed = false,
                 void (*adjust)(SidePanel&) = nullptr) {
        Layout out;
        gui.frame(
            [&] {
                SidePanel panel = editor_panels::left("controls");
                if (adjust != nullptr) {
                    adjust(panel);
                }
                if (editor_panels::begin_panel(panel)) {
                    out.child_width = ImGui::GetWindowWidth();
                    out.panel_right = ImGui::GetWindowPos().x + ImGui::GetWindowWidth();
                    ImGui::TextUnformatted("contents");
                }
                editor_panels::end_panel();
                out.free_left = ImGui::GetCursorScreenPos().x;
                out.free_width = ImGui::GetContentRegionAvail().x;
                out.free_height = ImGui::GetContentRegionAvail().y;
            },
            mouse, pressed);
        return out;
    }

    // Presses on the panel's right edge, drags to x and releases.
    Layout drag(float from_x, float to_x, void (*adjust)(SidePanel&) = nullptr) {
        const float y = 300.0f;
        frame(ImVec2(from_x, y), false, adjust);
        frame(ImVec2(from_x, y), true, adjust);
        frame(ImVec2(to_x, y), true, adjust);
        frame(ImVec2(to_x, y), false, adjust);
        return frame(ImVec2(-1, -1), false, adjust);
    }

    HeadlessImGui gui;
};

TEST_F(SidePanelTest, StartsAtDefaultWidthAndLeavesTheRestToTheCaller) {
    const SidePanel defaults;
    EXPECT_EQ(defaults.default_width, 200.0f);
    EXPECT_EQ(defaults.min_width, 96.0f);
    EXPECT_TRUE(std::isinf(defaults.max_width));
    EXPECT_TRUE(defaults.resizable);
    EXPECT_TRUE(defaults.show_separator_line);

    const Layout layout = frame();
    EXPECT_EQ(layout.child_width, 200.0f);
    EXPECT_EQ(layout.panel_right, 200.0f);
    // The one-point separator line lies between the panel and the caller's space.
    EXPECT_EQ(layout.free_left, 201.0f);
    EXPECT_EQ(layout.free_width, 599.0f);
    EXPECT_EQ(layout.free_height, 600.0f);
}

TEST_F(SidePanelTest, DraggingTheEdgeResizesWithinTheWidthRange) {
    struct Case {
        float to_x, want;
    };
    // Each case starts from the width the previous one left.
    const std::vector<Case> cases = {
        {260.0f, 260.0f},  // wider
        {150.0f, 150.0f},  // narrower
        {10.0f, 96.0f},    // below the minimum
        {700.0f, 700.0f},  // no upper bound inside the window
    };
    float edge = 200.0f;
    for (const Case& c : cases) {
        const Layout layout = drag(edge, c.to_x);
        EXPECT_EQ(layout.panel_right, c.want) << "dragged to " << c.to_x;
        EXPECT_EQ(layout.free_width, 800.0f - c.want - 1.0f);
        edge = c.want;
    }
    // The width stays after the drag.
    EXPECT_EQ(frame().panel_right, 700.0f);
}

TEST_F(SidePanelTest, DragFollowsThePointerOverManyFramesEvenWhenItRunsAhead) {
    frame(ImVec2(30, 100));
    // Pressed in the very frame the pointer reaches the edge, then moved in big steps: the
    // pointer is off the edge's grab zone in every frame after the first.
    frame(ImVec2(201, 300), true);
    for (float x : {240.0f, 290.0f, 350.0f, 420.0f, 380.0f}) {
        EXPECT_EQ(frame(ImVec2(x, 300), true).panel_right, x);
    }
    frame(ImVec2(380, 300), false);
    // Released: moving on changes nothing.
    EXPECT_EQ(frame(ImVec2(500, 300), false).panel_right, 380.0f);
}

TEST_F(SidePanelTest, WidthNeverExceedsTheFreeSpaceButIsRemembered) {
    drag(200.0f, 2000.0f);  // the mouse may leave the window while dragging
    const Layout wide = frame();
    EXPECT_EQ(wide.panel_right, 799.0f);
    EXPECT_EQ(wide.free_width, 0.0f);
    gui.frame(
        [] { EXPECT_EQ(editor_panels::panel_width(editor_panels::left("controls")), 2000.0f); });
}

TEST_F(SidePanelTest, HoveringTheEdgeShowsTheResizeCursorAndAwayFromItDoesNot) {
    struct Case {
        float x;
        bool resize_cursor;
    };
    for (const Case& c : std::vector<Case>{
             {200.0f, true}, {197.0f, true}, {203.0f, true}, {150.0f, false}, {400.0f, false}}) {
        // ImGui finds the hovered window from the previous frame's layout.
        frame(ImVec2(c.x, 300.0f));
        frame(ImVec2(c.x, 300.0f));
        EXPECT_EQ(ImGui::GetMouseCursor() == ImGuiMouseCursor_ResizeEW, c.resize_cursor) << c.x;
    }
    // A press away from the edge does not resize.
    EXPECT_EQ(drag(150.0f, 300.0f).panel_right, 200.0f);
}

TEST_F(SidePanelTest, CallerAdjustedRangeAndDefault) {
    // As the editor's control panel: default 280 and a range widened to contain it.
    auto widen = [](SidePanel& panel) {
        panel.default_width = 280.0f;
        panel.min_width = std::min(panel.min_width, 280.0f);
        panel.max_width = std::max(panel.max_width, 280.0f);
    };
    EXPECT_EQ(frame(ImVec2(-1, -1), false, widen).panel_right, 280.0f);
    EXPECT_EQ(drag(280.0f, 50.0f, widen).panel_right, 96.0f);

    auto capped = [](SidePanel& panel) { panel.max_width = 300.0f; };
    EXPECT_EQ(drag(96.0f, 500.0f, capped).panel_right, 300.0f);

    auto fixed = [](SidePanel& panel) { panel.resizable = false; };
    EXPECT_EQ(drag(300.0f, 400.0f, fixed).panel_right, 300.0f);

    // Without a separator line the caller's space starts right at the panel's edge.
    auto no_line = [](SidePanel& panel) { panel.show_separator_line = false; };
    const Layout bare = frame(ImVec2(-1, -1), false, no_line);
    EXPECT_EQ(bare.free_left, bare.panel_right);
    EXPECT_EQ(bare.free_width, 800.0f - bare.panel_right);
}

TEST(SidePanelIdentity, SameNameUnderDifferentParentsGivesDifferentPanels) {
    HeadlessImGui gui;
    float right_a = 0.0f, right_b = 0.0f;
    auto two_panels = [&] {
        for (const char* parent : {"a", "b"}) {
            ImGui::PushID(parent);
            ImGui::BeginChild("parent", ImVec2(800, 250));
            if (editor_panels::begin_panel(editor_panels::left("controls"))) {
                ImGui::TextUnformatted("contents");
            }
            editor_panels::end_panel();
            (parent[0] == 'a' ? right_a : right_b) = ImGui::GetCursorScreenPos().x;
            ImGui::EndChild();
            ImGui::PopID();
        }
    };
    gui.frame(two_panels);
    EXPECT_EQ(right_a, 201.0f);
    EXPECT_EQ(right_b, 201.0f);
    // Parent "a" covers y 0..250, parent "b" y 250..500 (spacing aside). Drag b's edge only.
    const ImVec2 on_b(200.0f, 400.0f);
    gui.frame(two_panels, on_b);
    gui.frame(two_panels, on_b, true);
    gui.frame(two_panels, ImVec2(330.0f, 400.0f), true);
    gui.frame(two_panels, ImVec2(330.0f, 400.0f), false);
    gui.frame(two_panels);
    EXPECT_EQ(right_a, 201.0f);
    EXPECT_EQ(right_b, 331.0f);

    // The identity is the parent's ID stack combined with the name.
    gui.frame([] {
        const ImGuiID outer = editor_panels::left("controls").id;
        EXPECT_NE(outer, editor_panels::left("other").id);
        ImGui::PushID("a");
        EXPECT_NE(outer, editor_panels::left("controls").id);
        ImGui::PopID();
        EXPECT_EQ(outer, editor_panels::left("controls").id);
    });
}

}  // namespace
