#include "editor/src/ui/list_editors.h"
#include "editor/src/ui/list_rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "editor/src/locale/locale.h"
#include "tests/ui_harness.h"

namespace {

using brinmote::Color;
using brinmote::Curve;
using brinmote::CurveKey;
using brinmote::Gradient;
using brinmote::GradientStop;

constexpr const char* k_minus = "\xE2\x88\x92";

// Both editors in one window, as in the parameter section.
class ListEditorsTest : public ::testing::Test {
  protected:
    ListEditorsTest() { brinmote_editor::set(brinmote_editor::Language::English); }

    void draw() {
        curve_changed = brinmote_editor::curve_editor(curve, curve_rows);
        curve_last_item = GImGui->LastItemData.ID;
        gradient_changed = brinmote_editor::gradient_editor(gradient, gradient_rows);
        gradient_last_item = GImGui->LastItemData.ID;
    }

    static ImGuiID curve_id(std::initializer_list<IdPart> path) {
        return in_scope("size_keys", path);
    }
    static ImGuiID gradient_id(std::initializer_list<IdPart> path) {
        return in_scope("color_stops", path);
    }
    static ImGuiID in_scope(const char* scope, std::initializer_list<IdPart> path) {
        ImGuiID id = UiHarness::id_in(UiHarness::host(), {scope});
        for (const IdPart& part : path) {
            if (const char* const* text = std::get_if<const char*>(&part)) {
                id = ImHashStr(*text, 0, id);
            } else {
                const int n = std::get<int>(part);
                id = ImHashData(&n, sizeof n, id);
            }
        }
        return id;
    }

    std::optional<ImRect> find(ImGuiID id) { return ui.find(UiHarness::host(), id); }

    // Clicks the item and returns the editors' results of the frame the click completed in.
    void click(ImGuiID id) {
        const auto rect = find(id);
        ASSERT_TRUE(rect.has_value());
        ui.click(*rect);
    }

    Curve curve = Curve::linear(0.3f, 0.0f);
    Gradient gradient = Gradient::linear({1.0f, 0.85f, 0.4f, 1.0f}, {1.0f, 0.3f, 0.1f, 0.0f});
    std::vector<CurveKey> curve_rows;
    std::vector<GradientStop> gradient_rows;
    bool curve_changed = false;
    bool gradient_changed = false;
    ImGuiID curve_last_item = 0;
    ImGuiID gradient_last_item = 0;
    UiHarness ui{[this] { draw(); }};
};

TEST_F(ListEditorsTest, IdleFramesLeaveTheModelsUntouched) {
    // Out of order but in range: an editor that rebuilt without a change would sort these.
    curve.keys = {{0.8f, 1.0f}, {0.2f, 2.0f}};
    gradient.stops = {{0.9f, {0.0f, 0.0f, 0.0f, 1.0f}}, {0.1f, brinmote::opaque_white}};
    const Curve curve_before = curve;
    const Gradient gradient_before = gradient;
    for (int i = 0; i < 3; ++i) {
        ui.frame();
        EXPECT_FALSE(curve_changed);
        EXPECT_FALSE(gradient_changed);
    }
    EXPECT_EQ(curve, curve_before);
    EXPECT_EQ(gradient, gradient_before);
}

TEST_F(ListEditorsTest, OutOfRangeEntriesAreShownAsTheyAreAndLeftAlone) {
    curve.keys = {{0.5f, 12.0f}, {1.5f, 1.0f}};
    gradient.stops = {{-0.5f, brinmote::opaque_white}, {2.0f, {0.0f, 0.0f, 0.0f, 0.0f}}};
    const Curve curve_before = curve;
    const Gradient gradient_before = gradient;
    for (int i = 0; i < 2; ++i) {
        ui.frame();
        EXPECT_FALSE(curve_changed);
        EXPECT_FALSE(gradient_changed);
    }
    EXPECT_EQ(curve, curve_before);
    EXPECT_EQ(gradient, gradient_before);
    EXPECT_TRUE(ui.shows("size 12.000"));
    EXPECT_TRUE(ui.shows("t 1.500"));
    EXPECT_TRUE(ui.shows("t -0.500"));
}

TEST_F(ListEditorsTest, HeldRowsAreShownInTheirOrderOnlyWhileTheyStillMatchTheModel) {
    // Rows held from the last frame whose sorted order is the model: shown as held.
    curve.keys = {{0.1f, 2.0f}, {0.9f, 1.0f}};
    curve_rows = {{0.9f, 1.0f}, {0.1f, 2.0f}};
    ui.frame();
    EXPECT_LT(ui.text().find("t 0.900"), ui.text().find("t 0.100"));
    EXPECT_FALSE(curve_changed);
    EXPECT_EQ(curve.keys, (std::vector<CurveKey>{{0.1f, 2.0f}, {0.9f, 1.0f}}));
    // Nothing is held now: the next frame shows the model's order.
    EXPECT_TRUE(curve_rows.empty());
    ui.frame();
    EXPECT_LT(ui.text().find("t 0.100"), ui.text().find("t 0.900"));

    // The model changed meanwhile (a load, a reload): the held rows are dropped.
    gradient.stops = {{0.0f, brinmote::opaque_white}, {0.5f, {0.0f, 0.0f, 0.0f, 1.0f}}};
    gradient_rows = {{0.7f, brinmote::opaque_white}, {0.2f, brinmote::opaque_white}};
    ui.frame();
    EXPECT_FALSE(gradient_changed);
    EXPECT_FALSE(ui.shows("t 0.700"));
    EXPECT_TRUE(ui.shows("t 0.500"));
    EXPECT_TRUE(gradient_rows.empty());
}

TEST_F(ListEditorsTest, RemoveButtonsAppearOnlyWhileThereAreAtLeastTwoEntries) {
    curve.keys = {{0.5f, 2.0f}};
    gradient.stops = {{0.0f, brinmote::opaque_white}, {1.0f, brinmote::opaque_white}};
    ui.frame();
    EXPECT_FALSE(find(curve_id({0, k_minus})).has_value());
    EXPECT_TRUE(find(gradient_id({0, k_minus})).has_value());
    EXPECT_TRUE(find(gradient_id({1, k_minus})).has_value());
    // The rows themselves are there.
    EXPECT_TRUE(find(curve_id({0, "##time"})).has_value());
    EXPECT_TRUE(find(curve_id({0, "##size"})).has_value());
    EXPECT_TRUE(find(gradient_id({1, "##color", "##ColorButton"})).has_value());
}

// A new key goes where there is room and on the curve as it is, so that adding it changes the
// curve's shape not at all until the key is moved.
TEST_F(ListEditorsTest, AddingAKeyPutsItInTheWidestGapOnTheCurve) {
    struct Case {
        std::vector<CurveKey> keys;
        std::vector<CurveKey> want;
    };
    const std::vector<Case> cases = {
        {{{0.0f, 0.3f}, {1.0f, 0.0f}}, {{0.0f, 0.3f}, {0.5f, 0.15f}, {1.0f, 0.0f}}},
        {{{0.5f, 2.0f}}, {{0.25f, 2.0f}, {0.5f, 2.0f}}},
        {{{0.0f, 1.0f}, {0.25f, 3.0f}, {1.0f, 0.0f}},
         {{0.0f, 1.0f}, {0.25f, 3.0f}, {0.625f, 1.5f}, {1.0f, 0.0f}}},
        {{}, {{0.5f, 1.0f}}},
    };
    for (const Case& c : cases) {
        curve.keys = c.keys;
        ui.frame();
        click(curve_id({"###add_key"}));
        EXPECT_TRUE(curve_changed);
        EXPECT_FALSE(gradient_changed);
        EXPECT_EQ(curve.keys, c.want);
    }
}

TEST_F(ListEditorsTest, AddingAStopPutsItInTheWidestGapInTheGradientsColour) {
    const Color ember{1.0f, 0.3f, 0.1f, 0.0f};
    const Color halfway{1.0f, 0.65f, 0.55f, 0.5f};
    struct Case {
        std::vector<GradientStop> stops;
        std::vector<GradientStop> want;
    };
    const std::vector<Case> cases = {
        {{{0.0f, brinmote::opaque_white}, {1.0f, ember}},
         {{0.0f, brinmote::opaque_white}, {0.5f, halfway}, {1.0f, ember}}},
        {{{1.0f, ember}}, {{0.5f, ember}, {1.0f, ember}}},
        {{}, {{0.5f, brinmote::opaque_white}}},
    };
    for (const Case& c : cases) {
        gradient.stops = c.stops;
        ui.frame();
        click(gradient_id({"###add_stop"}));
        EXPECT_TRUE(gradient_changed);
        EXPECT_FALSE(curve_changed);
        EXPECT_EQ(gradient.stops, c.want);
    }
}

TEST(AddedTime, IsHalfwayToTheSelectedEntrysNeighbourElseInTheWidestGap) {
    struct Case {
        std::vector<CurveKey> keys;
        std::optional<std::size_t> selected;
        float want;
    };
    const std::vector<Case> cases = {
        {{{0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}}, 0, 0.25f},  // towards the next key
        {{{0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}}, 2, 0.75f},  // the last: towards the one before
        {{{1.0f, 1.0f}, {0.0f, 1.0f}, {0.4f, 1.0f}}, 1, 0.2f},   // rows in any order
        {{{0.3f, 1.0f}}, 0, 0.65f},                              // alone: the widest gap
        {{{0.0f, 1.0f}, {0.2f, 1.0f}, {1.0f, 1.0f}}, std::nullopt, 0.6f},
        {{{0.0f, 1.0f}, {1.0f, 1.0f}}, 7, 0.5f},              // a stale selection
        {{{-2.0f, 1.0f}, {5.0f, 1.0f}}, std::nullopt, 0.5f},  // keys past the ends of life
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(brinmote_editor::added_time(c.keys, c.selected), c.want);
    }
}

TEST_F(ListEditorsTest, RemovingAnEntryDropsItAndSkipsTheAddButtonForThatFrame) {
    curve.keys = {{0.0f, 1.0f}, {0.5f, 2.0f}, {1.0f, 3.0f}};
    gradient.stops = {{0.0f, brinmote::opaque_white}, {1.0f, {0.0f, 0.0f, 0.0f, 1.0f}}};
    ui.frame();
    const ImGuiID add_key = curve_id({"###add_key"});
    EXPECT_EQ(curve_last_item, add_key);

    const auto minus = find(curve_id({1, k_minus}));
    ASSERT_TRUE(minus.has_value());
    ui.frame(minus->GetCenter(), false);
    ui.frame(minus->GetCenter(), true);
    ui.frame(minus->GetCenter(), false);  // the click completes here
    EXPECT_TRUE(curve_changed);
    EXPECT_NE(curve_last_item, add_key);
    EXPECT_EQ(curve.keys, (std::vector<CurveKey>{{0.0f, 1.0f}, {1.0f, 3.0f}}));
    // The gradient rows share row numbers and keys but not identities.
    EXPECT_FALSE(gradient_changed);
    EXPECT_EQ(gradient.stops.size(), 2u);

    ui.frame();
    EXPECT_FALSE(curve_changed);
    EXPECT_EQ(curve_last_item, add_key);

    click(gradient_id({0, k_minus}));
    EXPECT_EQ(gradient.stops, (std::vector<GradientStop>{{1.0f, {0.0f, 0.0f, 0.0f, 1.0f}}}));
    ui.frame();
    EXPECT_FALSE(find(gradient_id({0, k_minus})).has_value());
}

TEST_F(ListEditorsTest, DraggingAKeyPastItsNeighbourReordersTheCurve) {
    curve.keys = {{0.2f, 1.0f}, {0.4f, 2.0f}};
    ui.frame();
    const auto time = find(curve_id({0, "##time"}));
    ASSERT_TRUE(time.has_value());
    // 0.01 per point: 24 points to the right take the first key from 0.2 to 0.44, past its
    // neighbour in the last step; it takes its new place at once.
    ui.drag(time->GetCenter(), ImVec2(time->GetCenter().x + 24.0f, time->GetCenter().y), 6);
    ASSERT_EQ(curve.keys.size(), 2u);
    EXPECT_EQ(curve.keys[0], (CurveKey{0.4f, 2.0f}));
    EXPECT_NEAR(curve.keys[1].x, 0.44f, 1e-5f);
    EXPECT_EQ(curve.keys[1].y, 1.0f);
}

TEST_F(ListEditorsTest, TheStopColourPickerEditsAlpha) {
    gradient.stops = {{0.0f, {1.0f, 0.5f, 0.25f, 1.0f}}};
    ui.frame();
    click(gradient_id({0, "##color", "##ColorButton"}));
    ImGuiContext& g = *GImGui;
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    ImGuiWindow* picker = g.OpenPopupStack[0].Window;
    ASSERT_NE(picker, nullptr);
    const auto alpha = ui.find(picker, UiHarness::id_in(picker, {"##picker", "alpha"}));
    ASSERT_TRUE(alpha.has_value());
    // The alpha bar runs from opaque at the top to transparent at the bottom.
    bool changed = false;
    ui.set_body([&] {
        draw();
        changed |= gradient_changed;
    });
    ui.drag(alpha->GetCenter(), ImVec2(alpha->GetCenter().x, alpha->Max.y + 50.0f), 4);
    EXPECT_TRUE(changed);
    EXPECT_EQ(gradient.stops[0].color[3], 0.0f);
    EXPECT_EQ(gradient.stops[0].color[0], 1.0f);  // straight alpha: the colour stays
}

}  // namespace
