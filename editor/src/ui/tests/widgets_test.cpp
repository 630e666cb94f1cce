/*
 * Tests the numeric fields of the editor by sending mouse and keyboard input through ImGui frames,
 * together with the helpers for clamping, range texts and sRGB colour. Each frame draws four
 * fields bound to plain numbers and records whether each one reported a change. Dragging stays
 * within the drag range, while typed text may go beyond it up to wider valid bounds. Values that
 * are merely drawn, clicked or opened for typing must come out exactly as they went in. Change
 * flags last a single frame, so tests spanning several frames install a body that collects them.
 */
#include "editor/src/ui/widgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <set>
#include <vector>

#include "editor/src/locale/locale.h"
#include "math/srgb.h"
#include "tests/ui_harness.h"

namespace {

using brinmote_editor::drag_value;
using brinmote_editor::drag_whole;
using brinmote_editor::FieldRange;
using brinmote_editor::Language;
using brinmote_editor::slider;

// This is the largest finite float, used where typing has no practical upper limit.
constexpr double k_any = std::numeric_limits<float>::max();
// The first two numbers are the drag range, which is also what the hint shows; the last two are
// the bounds for typed values. A rate is dragged between 0 and 400 but can be typed far higher.
constexpr FieldRange k_rate{0.0, 400.0, 0.0, k_any};
constexpr FieldRange k_time{0.0, 1.0, 0.0, 1.0};
constexpr FieldRange k_max_particles{1.0, 100000.0, 1.0, 10000000.0};
constexpr FieldRange k_burst{0.0, 1000.0, 0.0, 10000000.0};

// The widgets under test, drawn into the host window every frame; each frame's change flags are
// kept.
struct Fields {
    float rate = 80.0f;
    float time = 0.5f;
    std::uint64_t max_particles = 256;
    std::uint32_t burst = 0;

    // draw() overwrites these flags in each frame, so after several frames they describe just the
    // last one.
    bool rate_changed = false;
    bool time_changed = false;
    bool max_particles_changed = false;
    bool burst_changed = false;

    void draw() {
        // The slider's id is "###rate", while the three drag fields below are found under "##" and
        // their name; rect_of() needs the matching form.
        rate_changed = slider("rate", rate, k_rate);
        time_changed = drag_value("time", time, 0.01f, k_time);
        max_particles_changed = drag_whole("max_particles", max_particles, k_max_particles);
        burst_changed = drag_whole("burst", burst, k_burst);
    }
};

class WidgetsTest : public ::testing::Test {
  protected:
    WidgetsTest() { brinmote_editor::set(Language::English); }
    // Some tests end in German, so English is put back for the next one.
    ~WidgetsTest() override { brinmote_editor::set(Language::English); }

    ImRect rect_of(const char* id) {
        auto found = ui.find(UiHarness::host(), UiHarness::id_in(UiHarness::host(), {id}));
        // ASSERT_TRUE cannot be used in a function that returns a value. A missing widget is
        // therefore recorded as a failure, and the test goes on with an empty rectangle.
        EXPECT_TRUE(found.has_value()) << id;
        return found.value_or(ImRect());
    }

    Fields fields;
    // The body draws fields through this, so fields must be declared before ui.
    UiHarness ui{[this] { fields.draw(); }};
};

TEST(ClampIntoRange, PullsValuesIntoTheRangeAndSaysWhetherItDid) {
    struct Case {
        float stored, want;
        bool changed;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The ends belong to the range and report no change. Infinities go to the nearer end, and NaN,
    // which compares false with everything, must still end up at the bottom.
    for (const Case& c : std::vector<Case>{{1000.0f, 400.0f, true},
                                           {-5.0f, 0.0f, true},
                                           {400.0f, 400.0f, false},
                                           {0.0f, 0.0f, false},
                                           {123.5f, 123.5f, false},
                                           {inf, 400.0f, true},
                                           {-inf, 0.0f, true},
                                           {std::nanf(""), 0.0f, true}}) {
        float value = c.stored;
        EXPECT_EQ(brinmote_editor::clamp_into_range(value, 0.0f, 400.0f), c.changed) << c.stored;
        EXPECT_EQ(value, c.want) << c.stored;
    }
    std::uint64_t particles = 0;
    EXPECT_TRUE(brinmote_editor::clamp_into_range(particles, std::uint64_t{1}, 100000));
    EXPECT_EQ(particles, 1u);
    std::uint32_t columns = 32;
    EXPECT_TRUE(brinmote_editor::clamp_into_range(columns, 1u, 16u));
    EXPECT_EQ(columns, 16u);
    // The value was just pulled from 32 to 16, so a second call has nothing left to change.
    EXPECT_FALSE(brinmote_editor::clamp_into_range(columns, 1u, 16u));
}

TEST_F(WidgetsTest, OutOfRangeValuesAreShownAsTheyAreAndNeverRewrittenByADraw) {
    struct Case {
        float rate, time;
        std::uint64_t max_particles;
        std::uint32_t burst;
        std::vector<const char*> shown;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases = {
        {1000.0f, 1.5f, 0, 5000, {"1000.000", "t 1.500", "Max particles 0", "Burst 5000"}},
        {-5.0f, -0.25f, 20000000, 4000000000u, {"-5.000", "t -0.250", "Max particles 20000000"}},
        {std::nanf(""), inf, 18446744073709551615ull, 0, {"nan", "t inf", "18446744073709551615"}},
    };
    for (const Case& c : cases) {
        fields.rate = c.rate;
        fields.time = c.time;
        fields.max_particles = c.max_particles;
        fields.burst = c.burst;
        // The second frame would reveal a value that the first one had quietly rewritten.
        for (int i = 0; i < 2; ++i) {
            ui.frame();
            EXPECT_FALSE(fields.rate_changed || fields.time_changed ||
                         fields.max_particles_changed || fields.burst_changed);
        }
        // NaN is not equal to itself, so the rate is compared by its bits. The time is never NaN
        // in these cases, and plain equality also holds for infinity.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(fields.rate), std::bit_cast<std::uint32_t>(c.rate));
        EXPECT_EQ(fields.time, c.time);
        EXPECT_EQ(fields.max_particles, c.max_particles);
        EXPECT_EQ(fields.burst, c.burst);
        for (const char* text : c.shown) {
            EXPECT_TRUE(ui.shows(text)) << text << " in " << ui.text();
        }
    }
}

// The colours of every vertex the host window drew in the last frame.
std::set<ImU32> drawn_colours() {
    std::set<ImU32> colours;
    for (const ImDrawVert& vertex : UiHarness::host()->DrawList->VtxBuffer) {
        colours.insert(vertex.col);
    }
    return colours;
}

TEST_F(WidgetsTest, AValueOutsideTheDragRangeTintsItsFrame) {
    ui.frame();
    // The colours of a frame with normal values are the baseline; a tint is any colour that turns
    // up beyond these.
    const std::set<ImU32> in_range = drawn_colours();
    fields.rate = 1000.0f;
    ui.frame();
    const std::set<ImU32> outside = drawn_colours();
    std::vector<ImU32> added;
    // This keeps the colours found just in the second frame. Both inputs have to be sorted, which
    // std::set provides.
    std::set_difference(outside.begin(), outside.end(), in_range.begin(), in_range.end(),
                        std::back_inserter(added));
    EXPECT_FALSE(added.empty());
    fields.rate = 400.0f;  // the end of the range is inside it
    ui.frame();
    EXPECT_EQ(drawn_colours(), in_range);
}

TEST(RangeText, NamesTheDragRangeInTheCurrentLanguage) {
    brinmote_editor::set(Language::English);
    EXPECT_EQ(brinmote_editor::range_text(k_rate), "Range 0 \xE2\x80\x93 400");
    // The text uses the first pair of numbers, the drag range, and not the valid bounds. It drops
    // trailing zeros, so 4.0 reads 4; the escaped bytes are an en dash.
    EXPECT_EQ(brinmote_editor::range_text({0.05, 4.0, 0.01, 1.0}), "Range 0.05 \xE2\x80\x93 4");
    EXPECT_EQ(brinmote_editor::range_text({-20.0, 20.0, -1.0, 1.0}), "Range -20 \xE2\x80\x93 20");
    EXPECT_EQ(brinmote_editor::range_text(k_max_particles), "Range 1 \xE2\x80\x93 100000");
    brinmote_editor::set(Language::German);
    EXPECT_EQ(brinmote_editor::range_text(k_rate), "Bereich 0 \xE2\x80\x93 400");
    brinmote_editor::set(Language::English);
}

TEST(FieldHint, SaysHowToEditAFieldAndItsRangeInTheCurrentLanguage) {
    brinmote_editor::set(Language::English);
    EXPECT_EQ(
        brinmote_editor::field_hint(k_rate),
        "Drag to change; double-click or Ctrl+click to type a value.\nRange 0 \xE2\x80\x93 400");
    brinmote_editor::set(Language::German);
    // The German hint is checked by two fragments, which leaves its exact wording free.
    const std::string german = brinmote_editor::field_hint(k_rate);
    EXPECT_NE(german.find("Doppelklick"), std::string::npos) << german;
    EXPECT_NE(german.find("Bereich 0"), std::string::npos) << german;
    brinmote_editor::set(Language::English);
}

TEST_F(WidgetsTest, FieldsShowTheirCaptionBeforeTheNumberAndWholeNumbersWithoutDecimals) {
    fields.max_particles = 256;
    fields.burst = 12;
    ui.frame();
    EXPECT_TRUE(ui.shows("Max particles 256"));
    EXPECT_TRUE(ui.shows("Burst 12"));
    // A point after the 12 would mean that a whole number was formatted with decimals.
    EXPECT_FALSE(ui.shows("Burst 12."));
    EXPECT_TRUE(ui.shows("t 0.5"));
    EXPECT_TRUE(ui.shows("Rate"));
    EXPECT_TRUE(ui.shows("80.0"));
    brinmote_editor::set(Language::German);
    // Captions are looked up while drawing, so the switch shows from the next frame on.
    ui.frame();
    EXPECT_TRUE(ui.shows("Max. Partikel 256"));
    EXPECT_TRUE(ui.shows("Ausstoß 12"));
}

TEST_F(WidgetsTest, IdleFramesWithValuesInRangeReportNoChange) {
    for (int i = 0; i < 3; ++i) {
        ui.frame();
        EXPECT_FALSE(fields.rate_changed || fields.time_changed || fields.max_particles_changed ||
                     fields.burst_changed);
    }
    EXPECT_EQ(fields.rate, 80.0f);
    EXPECT_EQ(fields.time, 0.5f);
}

TEST_F(WidgetsTest, DraggingASliderToItsEndsStaysInRangeAndReportsTheChange) {
    ui.frame();
    const ImRect rate = rect_of("###rate");
    bool changed = false;
    // A drag takes several frames and its last one may change nothing, so the flag is gathered
    // over the whole movement.
    ui.set_body([&] {
        fields.draw();
        changed |= fields.rate_changed;
    });
    // The pointer ends 300 points beyond the slider, yet the value must stop at 400; the drag
    // below does the same at the lower end.
    ui.drag(rate.GetCenter(), ImVec2(rate.Max.x + 300.0f, rate.GetCenter().y), 5);
    EXPECT_TRUE(changed);
    EXPECT_EQ(fields.rate, 400.0f);
    ui.drag(rate.GetCenter(), ImVec2(rate.Min.x - 300.0f, rate.GetCenter().y), 5);
    EXPECT_EQ(fields.rate, 0.0f);
}

TEST_F(WidgetsTest, WholeNumberFieldsMoveOneUnitPerFourPointsOfDrag) {
    ui.frame();
    const ImRect burst = rect_of("##burst");
    const ImVec2 from = burst.GetCenter();
    // Four-point steps: every frame's movement passes ImGui's drag threshold and counts.
    ui.drag(from, ImVec2(from.x + 40.0f, from.y), 10);
    // 40 points at four points per unit make 10; the 20 points back that follow take away 5.
    EXPECT_EQ(fields.burst, 10u);
    ui.drag(from, ImVec2(from.x - 20.0f, from.y), 5);
    EXPECT_EQ(fields.burst, 5u);
    // Never below the range, however far the pointer goes.
    ui.drag(from, ImVec2(from.x - 200.0f, from.y), 50);
    EXPECT_EQ(fields.burst, 0u);
}

TEST_F(WidgetsTest, FloatFieldsMoveBySpeedPerPoint) {
    ui.frame();
    const ImRect time = rect_of("##time");
    const ImVec2 from = time.GetCenter();
    ui.drag(from, ImVec2(from.x + 20.0f, from.y), 5);
    // 20 points at a speed of 0.01 add 0.2 to the starting 0.5.
    EXPECT_NEAR(fields.time, 0.7f, 1e-5f);
}

TEST_F(WidgetsTest, TypedTextTakesEffectWhileTypingAndIsHeldWithinTheValidBounds) {
    ui.frame();
    const ImRect burst = rect_of("##burst");
    bool changed_this_frame = false;
    ui.set_body([&] {
        fields.draw();
        changed_this_frame = fields.burst_changed;
    });
    // A double click turns the field into a text field with its text selected.
    ui.double_click(burst.GetCenter());
    ASSERT_NE(GImGui->ActiveId, 0u);

    // The selected text is replaced, not extended: the field held 0 and now reads 7.
    ImGui::GetIO().AddInputCharacter('7');
    ui.frame();
    EXPECT_EQ(fields.burst, 7u);  // no Enter needed
    EXPECT_TRUE(changed_this_frame);

    // Several characters queued before one frame are taken together, so the 7 grows to 7000 in a
    // single step.
    for (const char c : {'0', '0', '0'}) {
        ImGui::GetIO().AddInputCharacter(c);
    }
    ui.frame();
    EXPECT_EQ(fields.burst, 7000u);  // past the drag range, within the valid bounds

    for (const char c : {'0', '0', '0', '0'}) {
        ImGui::GetIO().AddInputCharacter(c);
    }
    ui.frame();
    EXPECT_EQ(fields.burst, 10000000u);  // 70000000 typed, held at the valid bound
}

TEST_F(WidgetsTest, TypedTextThatIsNoNumberChangesNothingAndANegativeWholeNumberIsTheBottom) {
    fields.burst = 12;
    ui.frame();
    const ImRect burst = rect_of("##burst");
    ui.double_click(burst.GetCenter());
    ASSERT_NE(GImGui->TempInputId, 0u);
    // A lone minus sign is no number yet, so the old 12 has to stay until a digit follows.
    ImGui::GetIO().AddInputCharacter('-');
    ui.frame();
    EXPECT_FALSE(fields.burst_changed);
    EXPECT_EQ(fields.burst, 12u);
    ImGui::GetIO().AddInputCharacter('5');
    ui.frame();
    EXPECT_TRUE(fields.burst_changed);
    // Storing -5 straight into 32 unsigned bits would give 4294967291, so the text must be clamped
    // before it is converted.
    EXPECT_EQ(fields.burst, 0u);  // not 4294967291
}

TEST_F(WidgetsTest, ASliderTakesATypedValueAfterACtrlClick) {
    ui.frame();
    const ImRect rate = rect_of("###rate");
    // Ctrl is held for the click that opens the text field and let go before typing, so that the
    // digits arrive as plain text.
    ImGui::GetIO().KeyCtrl = true;
    ui.click(rate);
    ImGui::GetIO().KeyCtrl = false;
    ASSERT_NE(GImGui->TempInputId, 0u);
    EXPECT_EQ(fields.rate, 80.0f);  // the click itself moved nothing
    for (const char c : {'2', '5', '0', '0'}) {
        ImGui::GetIO().AddInputCharacter(c);
        ui.frame();
    }
    // 2500 lies above the drag range of 400 but within the valid bounds, so it is kept as typed.
    EXPECT_EQ(fields.rate, 2500.0f);
    ui.click(ImVec2(880.0f, 1500.0f));  // lets go of the field
    EXPECT_EQ(GImGui->ActiveId, 0u);
    // Leaving the text field must not pull the number back into the slider's range.
    EXPECT_EQ(fields.rate, 2500.0f);
    EXPECT_TRUE(ui.shows("2500.000"));
}

TEST_F(WidgetsTest, OpeningATextFieldAndLeavingItUntypedKeepsTheValueToTheBit) {
    // More digits than the fields show: the text field starts from the shown text.
    fields.rate = 123.456789f;
    fields.time = 0.1234567f;
    ui.frame();
    bool any_change = false;
    ui.set_body([&] {
        fields.draw();
        any_change |= fields.rate_changed || fields.time_changed;
    });
    const ImRect time = rect_of("##time");
    ui.double_click(time.GetCenter());
    ASSERT_NE(GImGui->TempInputId, 0u);
    // One frame with the text field open and nothing typed would expose a write-back of the shown
    // text.
    ui.frame();
    ui.click(ImVec2(880.0f, 1500.0f));
    ASSERT_EQ(GImGui->ActiveId, 0u);

    const ImRect rate = rect_of("###rate");
    // The slider is opened by Ctrl+click and the drag field above by double click, so both ways
    // into typing are covered.
    ImGui::GetIO().KeyCtrl = true;
    ui.click(rate);
    ImGui::GetIO().KeyCtrl = false;
    ASSERT_NE(GImGui->TempInputId, 0u);
    ui.frame();
    ui.click(ImVec2(880.0f, 1500.0f));
    ASSERT_EQ(GImGui->ActiveId, 0u);

    EXPECT_FALSE(any_change);
    EXPECT_EQ(fields.rate, 123.456789f);
    EXPECT_EQ(fields.time, 0.1234567f);
}

TEST_F(WidgetsTest, AClickThatDoesNotDragChangesNoNumericField) {
    ui.frame();
    bool any_change = false;
    ui.set_body([&] {
        fields.draw();
        any_change |= fields.rate_changed || fields.time_changed || fields.max_particles_changed ||
                      fields.burst_changed;
    });
    for (const char* id : {"###rate", "##time", "##max_particles", "##burst"}) {
        const ImRect field = rect_of(id);
        const float y = field.GetCenter().y;
        // Both ends, the middle, and a press that wobbles by less than the drag threshold.
        for (const float x : {field.Min.x + 2.0f, field.GetCenter().x, field.Max.x - 2.0f}) {
            // On a slider a press normally jumps to the pointer, so a click near either end would
            // change the rate if a plain press counted.
            ui.click(ImVec2(x, y));
            ui.drag(ImVec2(x, y), ImVec2(x + 2.0f, y + 1.0f), 2);
        }
        // A click on empty space ends whatever the presses left active before the next field is
        // tried.
        ui.click(ImVec2(880.0f, 1500.0f));
    }
    EXPECT_FALSE(any_change);
    EXPECT_EQ(fields.rate, 80.0f);
    EXPECT_EQ(fields.time, 0.5f);
    EXPECT_EQ(fields.max_particles, 256u);
    EXPECT_EQ(fields.burst, 0u);
}

TEST_F(WidgetsTest, ADoubleClickOpensEveryNumericFieldForTypingWithoutMovingIt) {
    struct Case {
        const char* id;
        char typed;
    };
    for (const Case& c : {Case{"###rate", '5'}, Case{"##time", '0'}, Case{"##max_particles", '9'},
                          Case{"##burst", '3'}}) {
        ui.frame();
        const ImRect field = rect_of(c.id);
        // The copy holds all four values, so the checks below also notice a double click that
        // moves a neighbouring field.
        const Fields before = fields;
        // Off-centre, where a slider's press would put its grab.
        ui.double_click(ImVec2(field.Min.x + 4.0f, field.GetCenter().y));
        // ImGui keeps the id of the field being typed into here, which proves that this very field
        // was opened and not just any one.
        ASSERT_EQ(GImGui->TempInputId, UiHarness::id_in(UiHarness::host(), {c.id})) << c.id;
        EXPECT_EQ(fields.rate, before.rate) << c.id;
        EXPECT_EQ(fields.time, before.time) << c.id;
        EXPECT_EQ(fields.max_particles, before.max_particles) << c.id;
        EXPECT_EQ(fields.burst, before.burst) << c.id;
        ImGui::GetIO().AddInputCharacter(static_cast<ImWchar>(c.typed));
        ui.frame();
        // Typing has to end before the next round, or its double click would meet a field that is
        // still active.
        ui.click(ImVec2(880.0f, 1500.0f));
        ASSERT_EQ(GImGui->ActiveId, 0u) << c.id;
    }
    // The values are read after the last round, so they also show that no later field disturbed an
    // earlier one.
    EXPECT_EQ(fields.rate, 5.0f);
    EXPECT_EQ(fields.time, 0.0f);
    EXPECT_EQ(fields.max_particles, 9u);
    EXPECT_EQ(fields.burst, 3u);
}

TEST_F(WidgetsTest, AFieldHoveredForAMomentSaysHowToEditItAndShowsItsRange) {
    ui.frame();
    const ImRect rate = rect_of("###rate");
    const auto tooltip_shown = [] {
        // ImGui keeps a tooltip window once it has been created, so finding it is not enough;
        // Active tells whether it was drawn in the latest frame.
        const ImGuiWindow* tooltip = UiHarness::window("##Tooltip_00");
        return tooltip != nullptr && tooltip->Active;
    };
    ui.frame(rate.GetCenter(), false);
    EXPECT_FALSE(tooltip_shown());  // not while the pointer only passes over it
    for (int i = 0; i < 40; ++i) {  // two thirds of a second
        ui.frame(rate.GetCenter(), false);
    }
    EXPECT_TRUE(tooltip_shown());
    // Moving the pointer to empty space must hide the hint in that same frame.
    ui.frame(ImVec2(880.0f, 1500.0f), false);
    EXPECT_FALSE(tooltip_shown());
}

TEST_F(WidgetsTest, ALanguageSwitchKeepsTheWidgetBeingDragged) {
    ui.frame();
    const ImRect rate = rect_of("###rate");
    // The press starts near the left end, so reaching 400 later must come from the movement after
    // the language switch.
    const ImVec2 from(rate.Min.x + 2.0f, rate.GetCenter().y);
    ui.frame(from, false);
    ui.frame(from, true);
    const ImGuiID active = GImGui->ActiveId;
    ASSERT_NE(active, 0u);

    brinmote_editor::set(Language::German);
    ui.frame(ImVec2(rate.Max.x + 100.0f, from.y), true);
    // The id is hashed from "###rate" and not from the translated caption. If the caption took
    // part, the switch would give the slider a new id and the drag would be lost.
    EXPECT_EQ(GImGui->ActiveId, active);
    EXPECT_EQ(fields.rate, 400.0f);
}

TEST(ColorEncoding, MatchesTheSrgbTransferFunction) {
    struct Case {
        float linear;
        float encoded;
    };
    // The curve is straight up to 0.0031308 linear, where 12.92 times the value gives 0.04045, and
    // follows a power law above that. The cases cover both parts, the joint and the two ends.
    const Case cases[] = {
        {0.0f, 0.0f},       {0.002f, 0.02584f}, {0.0031308f, 0.04045f}, {0.04f, 0.2209164f},
        {0.2140411f, 0.5f}, {0.5f, 0.7353570f}, {1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(srgb::encode(c.linear), c.encoded, 2e-5f) << c.linear;
        EXPECT_NEAR(srgb::decode(c.encoded), c.linear, 2e-5f) << c.encoded;
    }
    // Each 8-bit channel value is decoded and encoded again, and must return to itself closely
    // enough for its 8-bit step to survive.
    for (int i = 0; i <= 255; ++i) {
        const float encoded = static_cast<float>(i) / 255.0f;
        EXPECT_NEAR(srgb::encode(srgb::decode(encoded)), encoded, 1e-5f) << i;
    }
}

}  // namespace
