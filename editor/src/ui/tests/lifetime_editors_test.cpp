#include "editor/src/ui/lifetime_editors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "editor/src/app/editor.h"
#include "editor/src/locale/locale.h"
#include "editor/src/ui/build_ui.h"
#include "editor/src/ui/gradient_strip.h"
#include "editor/src/ui/graph_math.h"
#include "editor/src/ui/size_graph.h"
#include "tests/ui_harness.h"

namespace {

using brinmote::Color;
using brinmote::Curve;
using brinmote::CurveKey;
using brinmote::Gradient;
using brinmote::GradientStop;
using brinmote_editor::PlotArea;

// Backend key codes, as the shell's GLFW backend puts them into io.KeysDown.
constexpr int k_key_delete = 261;
constexpr int k_key_c = 'C';
constexpr int k_key_v = 'V';

const Color k_red{1, 0, 0, 1};
const Color k_blue{0, 0, 1, 1};

// The size graph with its rows, then the colour strip with its rows, in one window as in the
// parameter section.
class LifetimeEditorsTest : public ::testing::Test {
  protected:
    LifetimeEditorsTest() { brinmote_editor::set(brinmote_editor::Language::English); }

    void draw() {
        size_changed = brinmote_editor::size_editor(curve, state, live, status);
        color_changed = brinmote_editor::color_editor(gradient, state, status);
        ImGuiContext& g = *GImGui;
        graph_active |= g.ActiveId == graph_id();
        strip_active |= g.ActiveId == strip_id();
    }

    static ImGuiID in_host(std::initializer_list<IdPart> path) {
        return UiHarness::id_in(UiHarness::host(), path);
    }
    static ImGuiID graph_id() { return in_host({"size_graph", "##size_graph"}); }
    static ImGuiID strip_id() { return in_host({"color_strip", "##color_strip"}); }

    ImRect find(ImGuiID id) {
        const auto rect = ui.find(UiHarness::host(), id);
        EXPECT_TRUE(rect.has_value());
        return rect.value_or(ImRect());
    }

    // The graph's plot for the scale its keys give it now.
    PlotArea plot() {
        return brinmote_editor::size_graph_plot(find(graph_id()),
                                                brinmote_editor::graph_y_max(curve.keys));
    }
    ImVec2 on_graph(float x, float y) {
        const PlotArea area = plot();
        return ImVec2(brinmote_editor::screen_x(area, x), brinmote_editor::screen_y(area, y));
    }

    brinmote_editor::StripLayout strip() {
        return brinmote_editor::gradient_strip_layout(find(strip_id()));
    }
    // The middle of the marker of a stop at `t`.
    ImVec2 marker(float t) {
        const brinmote_editor::StripLayout layout = strip();
        return ImVec2(brinmote_editor::screen_x(layout.area, t), layout.markers.GetCenter().y);
    }
    ImVec2 on_strip(float t) {
        const brinmote_editor::StripLayout layout = strip();
        return ImVec2(brinmote_editor::screen_x(layout.area, t), layout.strip.GetCenter().y);
    }

    Curve curve = Curve::linear(0.3f, 0.0f);
    Gradient gradient = Gradient::linear(k_red, k_blue);
    brinmote_editor::ListEditState state;
    std::vector<CurveKey> live;
    std::string status;
    bool size_changed = false;
    bool color_changed = false;
    bool graph_active = false;
    bool strip_active = false;
    UiHarness ui{[this] { draw(); }};
};

TEST_F(LifetimeEditorsTest, IdleFramesChangeNothing) {
    curve.keys = {{0.8f, 1.0f}, {0.2f, 2.0f}};  // unsorted: a rebuild would sort them
    gradient.stops = {{0.9f, k_red}, {0.1f, k_blue}};
    live = {{0.5f, 1.5f}};
    const Curve curve_before = curve;
    const Gradient gradient_before = gradient;
    for (int i = 0; i < 3; ++i) {
        ui.frame();
        EXPECT_FALSE(size_changed);
        EXPECT_FALSE(color_changed);
    }
    // The pointer passing over both changes nothing either.
    ui.frame(on_graph(0.5f, 0.5f), false);
    ui.frame(on_strip(0.5f), false);
    EXPECT_EQ(curve, curve_before);
    EXPECT_EQ(gradient, gradient_before);
    EXPECT_TRUE(status.empty());
}

// A valid file may hold any number of keys and stops; 1,400 made ImGui abort the editor, since
// one window's draw list holds 65,536 vertices with 16-bit indices, and a million took minutes
// a frame. Each count is drawn within one draw list, and a key under the pointer is still shown
// and dragged.
TEST_F(LifetimeEditorsTest, AnyNumberOfKeysAndStopsIsDrawnAndStaysEditable) {
    // Drawn as in the editor, without the harness's log of the screen: ImGui clips nothing, rows
    // included, while it logs.
    ui.set_body([this] {
        ImGui::LogFinish();
        draw();
    });
    const auto vertices = [] { return UiHarness::host()->DrawList->VtxBuffer.Size; };
    for (const std::size_t count : {std::size_t{1400}, std::size_t{1000000}}) {
        SCOPED_TRACE(count);
        std::vector<CurveKey> keys;
        std::vector<GradientStop> stops;
        for (std::size_t i = 0; i < count; ++i) {
            const float x = static_cast<float>(i) / static_cast<float>(count - 1);
            keys.push_back({x, i % 2 == 0 ? 0.2f : 0.8f});
            stops.push_back({x, i % 2 == 0 ? k_red : k_blue});
        }
        curve = Curve{keys};
        gradient = Gradient{stops};
        state = {};
        ui.frame();
        EXPECT_LT(vertices(), 1 << 16);
        const ImVec2 key = on_graph(0.5f, 0.2f);
        const ImVec2 above = on_graph(0.5f, 1.0f);
        ui.frame(key, false);
        EXPECT_LT(vertices(), 1 << 16);
        const ImGuiWindow* tooltip = UiHarness::window("##Tooltip_00");
        EXPECT_TRUE(tooltip != nullptr && tooltip->Active) << "a key under the pointer";
        ui.frame(on_strip(0.5f), false);
        EXPECT_LT(vertices(), 1 << 16);
        EXPECT_FALSE(size_changed);
        EXPECT_FALSE(color_changed);

        ui.drag(key, above, 1);
        ASSERT_EQ(curve.keys.size(), count);
        EXPECT_EQ(std::ranges::count_if(curve.keys, [](const CurveKey& k) { return k.y > 0.9f; }),
                  1)
            << "one key moved up";
        EXPECT_LT(vertices(), 1 << 16);
    }
}

// Only the rows in view are laid out, so that a list of any length costs what the screen shows;
// the selected row is laid out wherever it is, so that its field stays held while the list
// scrolls under it.
TEST_F(LifetimeEditorsTest, OnlyTheRowsInViewAndTheSelectedRowAreLaidOut) {
    ui.set_body([this] {
        ImGui::LogFinish();  // ImGui lays out every row while it logs
        draw();
    });
    std::vector<CurveKey> keys;
    for (int i = 0; i < 10000; ++i) {
        keys.push_back({static_cast<float>(i) / 9999.0f, 0.5f});
    }
    curve = Curve{keys};
    ui.frame();
    const auto laid_out = [&](int row) {
        return ui.find(UiHarness::host(), in_host({"size_keys", row, "##time"})).has_value();
    };
    EXPECT_TRUE(laid_out(0));
    EXPECT_FALSE(laid_out(9000));
    state.size.selected = 9000;
    EXPECT_TRUE(laid_out(9000));
    EXPECT_FALSE(laid_out(8000));
}

TEST_F(LifetimeEditorsTest, DraggingAKeyMovesItAndHoldsTheGraphUntilRelease) {
    curve.keys = {{0.0f, 0.5f}, {0.5f, 0.5f}, {1.0f, 0.5f}};
    ui.frame();
    ui.drag(on_graph(0.5f, 0.5f), on_graph(0.25f, 0.75f), 5);
    ASSERT_EQ(curve.keys.size(), 3u);
    EXPECT_NEAR(curve.keys[1].x, 0.25f, 2e-2f);
    EXPECT_NEAR(curve.keys[1].y, 0.75f, 2e-2f);  // the pointer moves in whole points
    EXPECT_EQ(curve.keys[0], (CurveKey{0.0f, 0.5f}));
    EXPECT_EQ(curve.keys[2], (CurveKey{1.0f, 0.5f}));
    EXPECT_TRUE(graph_active);
    EXPECT_NE(GImGui->ActiveId, graph_id()) << "let go on release";
    EXPECT_EQ(state.size.selected, 1u);
    EXPECT_FALSE(state.size.drag.has_value());
}

TEST_F(LifetimeEditorsTest, AKeyDraggedPastItsNeighbourStaysTheDraggedKey) {
    curve.keys = {{0.2f, 0.5f}, {0.4f, 1.0f}};
    ui.frame();
    std::vector<std::vector<CurveKey>> seen;
    ui.set_body([&] {
        draw();
        seen.push_back(curve.keys);
    });
    ui.drag(on_graph(0.2f, 0.5f), on_graph(0.7f, 0.5f), 10);
    // The model is sorted in every frame, also while the key is held past its neighbour.
    ASSERT_FALSE(seen.empty());
    for (const std::vector<CurveKey>& keys : seen) {
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_LE(keys[0].x, keys[1].x);
    }
    ASSERT_EQ(curve.keys.size(), 2u);
    EXPECT_EQ(curve.keys[0], (CurveKey{0.4f, 1.0f})) << "the neighbour was dragged along";
    EXPECT_NEAR(curve.keys[1].x, 0.7f, 1e-3f);
    EXPECT_EQ(curve.keys[1].y, 0.5f);
    // The selection went with the key to its sorted place.
    EXPECT_EQ(state.size.selected, 1u);
    EXPECT_TRUE(state.size.held_rows.empty());
}

// The caption's text is `key_caption`'s; ImGui's log, which the harness reads the screen from,
// ends with the tooltip's window, so only the tooltip's presence is checked here.
TEST_F(LifetimeEditorsTest, HoveringAKeyShowsATooltipAndEmptySpaceNone) {
    const auto tooltip_shown = [] {
        const ImGuiWindow* tooltip = UiHarness::window("##Tooltip_00");
        return tooltip != nullptr && tooltip->Active;
    };
    curve.keys = {{0.25f, 0.3f}, {1.0f, 0.0f}};
    ui.frame();
    ui.frame(on_graph(0.6f, 0.9f), false);
    EXPECT_FALSE(tooltip_shown());
    ui.frame(on_graph(0.25f, 0.3f), false);
    EXPECT_TRUE(tooltip_shown());
    EXPECT_FALSE(size_changed);
}

TEST_F(LifetimeEditorsTest, ADoubleClickOnEmptySpaceAddsAKeyOnTheCurve) {
    ui.frame();
    ui.double_click(on_graph(0.5f, 0.8f));
    ASSERT_EQ(curve.keys.size(), 3u);
    EXPECT_NEAR(curve.keys[1].x, 0.5f, 1e-2f);
    EXPECT_FLOAT_EQ(curve.keys[1].y, Curve::linear(0.3f, 0.0f).sample(curve.keys[1].x));
    EXPECT_EQ(state.size.selected, 1u);
    // A single click on empty space adds nothing and drops the selection.
    ui.click(on_graph(0.75f, 0.9f));
    EXPECT_EQ(curve.keys.size(), 3u);
    EXPECT_FALSE(state.size.selected.has_value());
}

TEST_F(LifetimeEditorsTest, ARightClickRemovesTheKeyUnderThePointerButNeverTheLast) {
    ui.frame();
    ui.secondary_click(on_graph(1.0f, 0.0f));
    EXPECT_EQ(curve.keys, (std::vector<CurveKey>{{0.0f, 0.3f}}));
    ui.secondary_click(on_graph(0.0f, 0.3f));
    EXPECT_EQ(curve.keys, (std::vector<CurveKey>{{0.0f, 0.3f}}));
    // Away from every key, nothing goes.
    curve.keys = {{0.0f, 0.3f}, {1.0f, 0.0f}};
    ui.frame();
    ui.secondary_click(on_graph(0.5f, 0.9f));
    EXPECT_EQ(curve.keys.size(), 2u);
}

TEST_F(LifetimeEditorsTest, DeleteRemovesTheSelectedKeyButNotWhileTyping) {
    curve.keys = {{0.0f, 0.3f}, {0.5f, 0.6f}, {1.0f, 0.0f}};
    ui.frame();
    ui.click(on_graph(0.5f, 0.6f));
    EXPECT_EQ(state.size.selected, 1u);
    ui.frame(on_graph(0.75f, 0.9f), false);  // the pointer away from every key
    ui.press_key(ImGuiKey_Delete, k_key_delete);
    EXPECT_EQ(curve.keys, (std::vector<CurveKey>{{0.0f, 0.3f}, {1.0f, 0.0f}}));
    EXPECT_FALSE(state.size.selected.has_value());

    // Delete in a row's text field edits the text, not the list.
    state.size.selected = 0;
    ui.double_click(find(in_host({"size_keys", 0, "##time"})).GetCenter());
    ASSERT_NE(GImGui->TempInputId, 0u);
    ui.press_key(ImGuiKey_Delete, k_key_delete);
    EXPECT_EQ(curve.keys.size(), 2u);
}

TEST_F(LifetimeEditorsTest, ARowAndItsKeyAreSelectedTogether) {
    curve.keys = {{0.0f, 0.3f}, {0.5f, 0.6f}, {1.0f, 0.0f}};
    ui.frame();
    ui.click(find(in_host({"size_keys", 2, "##size"})));
    EXPECT_EQ(state.size.selected, 2u);
    ui.click(on_graph(0.5f, 0.6f));
    EXPECT_EQ(state.size.selected, 1u);
    // Removing a row before the selected one keeps the selection on its key.
    ui.click(find(in_host({"size_keys", 0, "\xE2\x88\x92"})));
    EXPECT_EQ(state.size.selected, 0u);
    EXPECT_EQ(curve.keys[0], (CurveKey{0.5f, 0.6f}));
}

TEST_F(LifetimeEditorsTest, CopyPutsTheCurveLineOnTheClipboard) {
    ui.frame();
    ui.click(find(in_host({"size_graph", "###copy"})));
    EXPECT_STREQ(ImGui::GetClipboardText(), "curve 0:0.3 1:0");
    ImGui::SetClipboardText("");
    ui.frame(on_graph(0.5f, 0.9f), false);
    ui.press_key(ImGuiKey_C, k_key_c, true);
    EXPECT_STREQ(ImGui::GetClipboardText(), "curve 0:0.3 1:0");
    ui.click(find(in_host({"color_strip", "###copy"})));
    EXPECT_STREQ(ImGui::GetClipboardText(), "gradient 0:#ff0000ff 1:#0000ffff");
}

// A paste replaces the curve only with a line that reads in full; otherwise the curve stays and
// the message names what failed, on the status line and below the Paste button, where it is in
// view.
TEST_F(LifetimeEditorsTest, PasteTakesOnlyALineThatReadsInFullAndSaysWhyNotBesideTheButton) {
    struct Case {
        const char* text;
        std::vector<CurveKey> want;  // empty: nothing pasted
        const char* message;
    };
    const std::vector<Case> cases = {
        {"curve 0:1 0.5:2 1:0.25", {{0, 1}, {0.5f, 2}, {1, 0.25f}}, ""},
        {"curve 0:banana 1:2", {}, "Nothing pasted: \"0:banana\" in the curve line"},
        {"curve 1:0.5 junk 0:1", {}, "Nothing pasted: \"junk\" in the curve line"},
        {"hello", {}, "Nothing pasted: the clipboard holds no readable curve line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Curve three_keys{{{0, 0.3f}, {0.5f, 0.2f}, {1, 0}}};
        curve = three_keys;
        status.clear();
        ImGui::SetClipboardText(c.text);
        ui.frame();
        ui.click(find(in_host({"size_graph", "###paste"})));
        ui.frame();
        if (c.want.empty()) {
            EXPECT_EQ(curve, three_keys);
            EXPECT_TRUE(status.starts_with(c.message)) << status;
            EXPECT_TRUE(ui.shows(c.message)) << ui.text();
        } else {
            EXPECT_EQ(curve.keys, c.want);
            EXPECT_TRUE(status.empty());
            EXPECT_FALSE(ui.shows("Nothing pasted"));
        }
    }
    // Ctrl+V over the graph pastes as well; over the strip it pastes a gradient line.
    ImGui::SetClipboardText("curve 0:2");
    ui.frame(on_graph(0.5f, 0.9f), false);
    ui.press_key(ImGuiKey_V, k_key_v, true);
    EXPECT_EQ(curve.keys, (std::vector<CurveKey>{{0, 2}}));
    ImGui::SetClipboardText("gradient 0.5:#00ff00");
    ui.frame(on_strip(0.2f), false);
    ui.press_key(ImGuiKey_V, k_key_v, true);
    EXPECT_EQ(gradient.stops, (std::vector<GradientStop>{{0.5f, {0, 1, 0, 1}}}));
    EXPECT_EQ(curve.keys, (std::vector<CurveKey>{{0, 2}}));
    ImGui::SetClipboardText("curve 0:1");
    ui.click(find(in_host({"color_strip", "###paste"})));
    EXPECT_EQ(status, brinmote_editor::t("status_paste_no_gradient"));
    EXPECT_EQ(gradient.stops.size(), 1u);
}

TEST_F(LifetimeEditorsTest, AStopDraggedPastItsNeighbourStaysTheDraggedStop) {
    gradient.stops = {{0.2f, k_red}, {0.4f, k_blue}};
    ui.frame();
    ui.drag(marker(0.2f), ImVec2(marker(0.7f).x, marker(0.7f).y + 30.0f), 10);
    EXPECT_TRUE(strip_active);
    ASSERT_EQ(gradient.stops.size(), 2u);
    EXPECT_EQ(gradient.stops[0], (GradientStop{0.4f, k_blue}));
    EXPECT_NEAR(gradient.stops[1].t, 0.7f, 1e-2f);
    EXPECT_EQ(gradient.stops[1].color, k_red);
    EXPECT_EQ(state.color.selected, 1u);
}

// A stop is grabbed anywhere in its column, over the strip where its colour is seen as well as
// on its small marker; away from every stop the strip grabs nothing.
TEST_F(LifetimeEditorsTest, AStopIsGrabbedAnywhereInItsColumnOverTheStrip) {
    gradient.stops = {{0.2f, k_red}, {0.6f, k_blue}};
    ui.frame();
    const float top = strip().strip.Min.y + 1.0f;
    ui.drag(ImVec2(on_strip(0.6f).x, top), ImVec2(on_strip(0.8f).x, top), 8);
    EXPECT_TRUE(strip_active);
    ASSERT_EQ(gradient.stops.size(), 2u);
    EXPECT_NEAR(gradient.stops[1].t, 0.8f, 1e-2f);
    EXPECT_EQ(gradient.stops[1].color, k_blue);
    EXPECT_EQ(state.color.selected, 1u);

    const Gradient before = gradient;
    ui.drag(on_strip(0.4f), on_strip(0.5f), 8);
    EXPECT_EQ(gradient, before);
}

TEST_F(LifetimeEditorsTest, ADoubleClickOnTheStripAddsTheColourThere) {
    ui.frame();
    ui.double_click(on_strip(0.25f));
    ASSERT_EQ(gradient.stops.size(), 3u);
    const GradientStop added = gradient.stops[1];
    EXPECT_NEAR(added.t, 0.25f, 1e-2f);
    EXPECT_EQ(added.color, Gradient::linear(k_red, k_blue).sample(added.t));
    EXPECT_EQ(state.color.selected, 1u);
}

// Ctrl held through a double click snaps the new key's age, or the new stop's time, to the
// snap step; without it the entry lands where the pointer is, off the step's grid.
TEST_F(LifetimeEditorsTest, ADoubleClickWithCtrlSnapsTheNewEntry) {
    constexpr float k_pointer = 0.456f;  // 0.6 of a step past 0.45
    for (const bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl ? "Ctrl" : "no Ctrl");
        curve = Curve::linear(0.3f, 0.0f);
        gradient = Gradient::linear(k_red, k_blue);
        ui.frame();
        ImGui::GetIO().KeyCtrl = ctrl;
        ui.double_click(on_graph(k_pointer, 0.9f));
        ui.double_click(on_strip(k_pointer));
        ImGui::GetIO().KeyCtrl = false;
        ASSERT_EQ(curve.keys.size(), 3u);
        ASSERT_EQ(gradient.stops.size(), 3u);
        for (const float added : {curve.keys[1].x, gradient.stops[1].t}) {
            if (ctrl) {
                EXPECT_NEAR(added, 0.45f, 1e-6f);
            } else {
                // Within a pixel of the pointer, and clear of the step's grid.
                EXPECT_NEAR(added, k_pointer, 2e-3f);
                EXPECT_GT(std::abs(added - 0.45f), 3e-3f);
            }
        }
    }
}

TEST_F(LifetimeEditorsTest, ARightClickRemovesAStopButNeverTheLast) {
    ui.frame();
    ui.secondary_click(marker(0.0f));
    EXPECT_EQ(gradient.stops, (std::vector<GradientStop>{{1.0f, k_blue}}));
    ui.secondary_click(marker(1.0f));
    EXPECT_EQ(gradient.stops, (std::vector<GradientStop>{{1.0f, k_blue}}));
}

TEST_F(LifetimeEditorsTest, AClickSelectsAStopAndADoubleClickOpensItsRowsPicker) {
    ui.frame();
    ui.click(marker(1.0f));
    EXPECT_EQ(state.color.selected, 1u);
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
    ui.double_click(marker(1.0f));
    ui.frame();
    ImGuiContext& g = *GImGui;
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    EXPECT_EQ(g.OpenPopupStack[0].PopupId, in_host({"color_stops", 1, "##color", "picker"}));
    EXPECT_EQ(gradient, Gradient::linear(k_red, k_blue));
    // Clicking a row selects its stop.
    ImGui::ClosePopupToLevel(0, false);
    ui.frame();
    ui.click(find(in_host({"color_stops", 0, "##time"})));
    EXPECT_EQ(state.color.selected, 0u);
}

// In the editor, one drag of a key is one undo step.
TEST(LifetimeEditorsInTheEditor, ADragIsOneUndoStep) {
    brinmote_editor::set(brinmote_editor::Language::English);
    brinmote_editor::Editor editor;
    UiHarness ui([&] { brinmote_editor::build_ui(editor); }, ImVec2(900, 2600));
    ui.frame();
    ImGuiWindow* panel =
        UiHarness::child(UiHarness::host(), UiHarness::id_in(UiHarness::host(), {"controls"}));
    ASSERT_NE(panel, nullptr);
    const auto frame = ui.find(panel, UiHarness::id_in(panel, {"size_graph", "##size_graph"}));
    ASSERT_TRUE(frame.has_value());
    const Curve before = selected_emitter(editor).size;
    ASSERT_EQ(before.keys.size(), 2u);
    const PlotArea area =
        brinmote_editor::size_graph_plot(*frame, brinmote_editor::graph_y_max(before.keys));
    const ImVec2 from(brinmote_editor::screen_x(area, before.keys[0].x),
                      brinmote_editor::screen_y(area, before.keys[0].y));
    const std::size_t steps = editor.history.steps.size();
    ui.drag(from, ImVec2(from.x + 40.0f, from.y + 20.0f), 8);
    ui.frame();
    EXPECT_NE(selected_emitter(editor).size, before);
    EXPECT_EQ(editor.history.steps.size(), steps + 1);
    editor.undo();
    EXPECT_EQ(selected_emitter(editor).size, before);
}

}  // namespace
