/*
 * Runs the editor's parameter section frame by frame with simulated clicks, drags and typing, and
 * checks what reaches the document's effect and what is drawn. The fixture owns an editor, and its
 * harness calls the section once per frame and keeps the result in `changed`. A test usually puts
 * an effect in place, draws a frame so that the widgets exist and can be looked up, acts on one,
 * and then compares the effect, the shown text or the reported change. Much of it guards one rule:
 * showing a value must not alter it, even when it lies outside its field's range.
 */
#include "editor/src/ui/parameter_section.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "editor/src/app/editor.h"
#include "editor/src/locale/locale.h"
#include "tests/test_files.h"
#include "tests/ui_harness.h"

namespace {

using brinmote::BlendMode;
using brinmote::EmitterShape;
using brinmote::ParticleEffect;
using brinmote_editor::Editor;
using brinmote_editor::Language;

// Widgets are addressed by their ImGui keys, hashed the way ImGui does it. An ASSERT that fails
// inside one of the helpers ends that helper only; the calling test goes on.
class ParameterSectionTest : public ::testing::Test {
  protected:
    // The language is shared by the whole process, not held by the editor. It is set before each
    // test and put back after it, so a test that switches to German cannot change the texts the
    // next one expects.
    ParameterSectionTest() { brinmote_editor::set(Language::English); }
    ~ParameterSectionTest() override { brinmote_editor::set(Language::English); }

    // The effect as a file might hold it, put in place without marking the document edited.
    void load(const ParticleEffect& effect) {
        // Only the document is replaced. The rest of the editor, such as the selected layer and
        // the texture messages, carries over from before the call.
        editor.document = brinmote_editor::EffectDocument::create(effect);
    }
    // `selected_emitter` is found through its argument's namespace. The result refers into the
    // editor, so a test that wants to compare with an earlier state has to copy it first.
    const ParticleEffect& effect() const { return selected_emitter(editor); }

    // Reaches only widgets placed directly in the host window; those inside list rows need the
    // whole path. ImGui hashes a label from "###" onwards, so such a key stays the same whatever
    // the visible text or language.
    static ImGuiID id(const char* key) { return UiHarness::id_in(UiHarness::host(), {key}); }

    // Empty when the widget was not drawn, which is how tests check that a field is hidden. A
    // frame must have run since the last change of the effect.
    std::optional<ImRect> find(const char* key) { return ui.find(UiHarness::host(), id(key)); }

    // Afterwards `changed` holds the result of the frame in which the click took effect, so tests
    // can check it directly.
    void click(const char* key) {
        const auto rect = find(key);
        ASSERT_TRUE(rect.has_value()) << key;
        ui.click(*rect);
    }

    // False when the list has no such entry; a test relies on this to show that a file is not
    // offered.
    bool choose(const char* combo, const char* entry) {
        return ui.choose(UiHarness::host(), id(combo), entry);
    }

    // The effect's file text, what "unsaved" is judged by.
    std::string text() const { return brinmote_editor::EffectDocument::Format::store(effect()); }

    // Turns the field `path` into a text field (Ctrl+click for a slider, a double click for a
    // drag-value field), ready for typing; its text is selected.
    void start_typing(const std::vector<IdPart>& path, bool slider) {
        // Each part is hashed with the id so far as its seed, as nested PushID calls do.
        // {"size_keys", 0, "##size"} goes from the window's id to the list, then to row 0, then to
        // the field.
        ImGuiID field = UiHarness::host()->ID;
        for (const IdPart& part : path) {
            if (const char* const* text = std::get_if<const char*>(&part)) {
                field = ImHashStr(*text, 0, field);
            } else {
                // ImGui hashes a pushed number by the bytes of an int, so another integer type
                // would give a different id.
                const int n = std::get<int>(part);
                field = ImHashData(&n, sizeof n, field);
            }
        }
        const auto rect = ui.find(UiHarness::host(), field);
        ASSERT_TRUE(rect.has_value());
        if (slider) {
            // Ctrl is held for the click alone; it must be up again before characters are typed,
            // as a text field takes Ctrl with a key as a shortcut.
            ImGui::GetIO().KeyCtrl = true;
            ui.click(*rect);
            ImGui::GetIO().KeyCtrl = false;
        } else {
            ui.double_click(rect->GetCenter());
        }
        // TempInputId names the slider or drag field that is currently a text field. If it were
        // not also the active item, the characters typed next would go nowhere.
        ASSERT_NE(GImGui->TempInputId, 0u);
        ASSERT_EQ(GImGui->ActiveId, GImGui->TempInputId);
    }

    // Types `text` one character per frame; `after_each` runs after every frame.
    void type(
        std::string_view text, const std::function<void()>& after_each = [] {}) {
        // One character per frame lets the section parse each half-typed text: "-5" is seen as "-"
        // first. The cast keeps a negative char from turning into a huge character code. Each byte
        // is sent by itself, so the text has to be ASCII.
        for (const char c : text) {
            ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(c));
            ui.frame();
            after_each();
        }
    }

    // A click on the panel's empty bottom: whatever field was held lets go.
    void let_go() {
        // The point lies 20 and 10 points inside the right and bottom edges of the 900 by 2400
        // harness, so the section has to end above it.
        ui.click(ImVec2(880.0f, 2390.0f));
        ASSERT_EQ(GImGui->ActiveId, 0u);
    }

    Editor editor;
    // Overwritten by every frame the default body draws. A test that asks whether anything changed
    // over several frames has to gather the results itself.
    bool changed = false;
    // Declared last because its body uses `editor` and `changed`: members are built in order and
    // destroyed in reverse, so both outlive the harness. The great height leaves room for the
    // whole section, so fields can be clicked without scrolling.
    UiHarness ui{[this] { changed = brinmote_editor::parameter_section(editor); },
                 ImVec2(900, 2400)};
};

TEST_F(ParameterSectionTest, AnUntouchedEffectReportsNoChangeAndTakesNoWriteAccess) {
    ASSERT_FALSE(editor.document.edited());
    // A copy, since a reference would follow the document and compare equal to itself.
    const ParticleEffect before = effect();
    for (int i = 0; i < 3; ++i) {
        ui.frame();
        EXPECT_FALSE(changed);
        EXPECT_FALSE(editor.document.edited());
    }
    EXPECT_EQ(effect(), before);
}

// What a file may hold outside the fields' ranges; none of it may change by being shown.
std::vector<std::pair<const char*, std::function<void(ParticleEffect&)>>> out_of_range_files() {
    // Each function is applied to a default effect of its own, so cases do not add up. The name is
    // only printed when a check fails.
    return {
        {"rate 1000", [](ParticleEffect& e) { e.rate = 1000.0f; }},
        {"lifetime 10 to 20",
         [](ParticleEffect& e) {
             e.lifetime_min = 10.0f;
             e.lifetime_max = 20.0f;
         }},
        {"speed 30 to 50",
         [](ParticleEffect& e) {
             e.speed_min = 30.0f;
             e.speed_max = 50.0f;
         }},
        {"gravity (0, -40, 0)",
         [](ParticleEffect& e) {
             e.gravity = {0.0f, -40.0f, 0.0f};
         }},
        {"size keys (0.5, 12) and (1.5, 1)",
         [](ParticleEffect& e) {
             e.size.keys = {{0.5f, 12.0f}, {1.5f, 1.0f}};
         }},
        {"stop at 2",
         [](ParticleEffect& e) {
             e.color.stops = {{2.0f, brinmote::opaque_white}};
         }},
        {"max_particles 0", [](ParticleEffect& e) { e.max_particles = 0; }},
        {"burst 5000", [](ParticleEffect& e) { e.burst = 5000; }},
        {"sheet 32 x 0",
         [](ParticleEffect& e) {
             e.sheet_columns = 32;
             e.sheet_rows = 0;
         }},
        {"duration 0, not looping",
         [](ParticleEffect& e) {
             e.looping = false;
             e.duration = 0.0f;
         }},
        {"cone angle 120",
         [](ParticleEffect& e) {
             // Only the angle is out of place here; the radius is an ordinary one, so a failure
             // points at the angle.
             e.shape = {EmitterShape::Cone{.radius = 0.1f, .angle = 120.0f}};
         }},
        {"rect depth 9",
         [](ParticleEffect& e) { e.shape = {EmitterShape::Rect{.size = {.x = 1.0f, .z = 9.0f}}}; }},
        {"spin_min NaN", [](ParticleEffect& e) { e.spin_min = std::nanf(""); }},
        {"drag infinite",
         [](ParticleEffect& e) { e.drag = std::numeric_limits<float>::infinity(); }},
    };
}

TEST_F(ParameterSectionTest, ValuesOutsideTheRangesAreShownAsTheyAreAndNeverRewritten) {
    for (const auto& [what, set] : out_of_range_files()) {
        ParticleEffect effect_in = brinmote_editor::default_effect();
        set(effect_in);
        load(effect_in);
        // File texts are compared instead of effects because one case holds NaN, which is unequal
        // even to itself: an untouched effect would fail an == check.
        const std::string disk = editor.document.disk_text();
        for (int i = 0; i < 3; ++i) {
            ui.frame();
            // Checked inside the loop, as the next frame overwrites `changed`.
            EXPECT_FALSE(changed) << what;
        }
        EXPECT_EQ(text(), disk) << what;
        EXPECT_FALSE(editor.document.edited()) << what;
    }
}

// The tooltip shown in the last frame, if any, and whether it is as wide as `text`: ImGui's log
// of the frame stops at the tooltip, so its text is judged by its width.
bool tooltip_fits(std::string_view text) {
    // This is the name ImGui gives its first tooltip window. The window is kept after the tooltip
    // has gone, so finding it is not enough: it must also be active in the last frame.
    ImGuiWindow* tooltip = UiHarness::window("##Tooltip_00");
    if (tooltip == nullptr || !tooltip->Active) {
        return false;
    }
    // ImGui rounds the content size; a text of several lines is measured to a fraction.
    return std::abs(tooltip->ContentSize.x -
                    ImGui::CalcTextSize(text.data(), text.data() + text.size()).x) < 1.0f;
}

// A field's tooltip: how to edit it, in the current language, over `range_line`.
std::string with_hint(std::string_view range_line) {
    // The hint is looked up at the time of the call, so the language has to be set before. The
    // range line comes ready made, as its first word differs between languages.
    return std::string(brinmote_editor::t("field_hint")) + "\n" + std::string(range_line);
}

TEST_F(ParameterSectionTest, AnOutOfRangeValueShowsItsNumberAndTheRangeOnHover) {
    ParticleEffect effect_in = brinmote_editor::default_effect();
    effect_in.rate = 1000.0f;
    effect_in.burst = 5000;
    effect_in.spin_min = std::nanf("");
    load(effect_in);
    ui.frame();
    EXPECT_TRUE(ui.shows("1000.000"));
    EXPECT_TRUE(ui.shows("Burst 5000"));
    EXPECT_TRUE(ui.shows("nan"));

    const auto rate = find("###rate");
    ASSERT_TRUE(rate.has_value());
    // Two frames, because ImGui works out a window's content size from what was put in it the
    // frame before. The first frame brings up the tooltip and the second has its width.
    ui.frame(rate->GetCenter(), false);
    ui.frame(rate->GetCenter(), false);
    EXPECT_TRUE(tooltip_fits(with_hint("Range 0 \xE2\x80\x93 400")));
    // The pointer stays where it is, so the open tooltip itself has to change language; again the
    // second frame has the new width.
    brinmote_editor::set(Language::German);
    ui.frame(rate->GetCenter(), false);
    ui.frame(rate->GetCenter(), false);
    EXPECT_TRUE(tooltip_fits(with_hint("Bereich 0 \xE2\x80\x93 400")));
    EXPECT_EQ(effect().rate, 1000.0f);

    const auto burst = find("##burst");
    ASSERT_TRUE(burst.has_value());
    ui.frame(burst->GetCenter(), false);
    ui.frame(burst->GetCenter(), false);
    // German is still set from above, hence "Bereich".
    EXPECT_TRUE(tooltip_fits(with_hint("Bereich 0 \xE2\x80\x93 1000")));

    // A value inside the range has no tooltip until the pointer rests on it.
    const auto drag = find("###drag");
    ASSERT_TRUE(drag.has_value());
    ui.frame(drag->GetCenter(), false);
    ui.frame(drag->GetCenter(), false);
    // The window surely exists by now, as the hovers above created it; only its active flag tells
    // that no tooltip is up.
    EXPECT_EQ(UiHarness::window("##Tooltip_00")->Active, false);
}

TEST_F(ParameterSectionTest, DurationKeepsItsValueWhenLoopingIsTurnedOff) {
    ParticleEffect effect_in = brinmote_editor::default_effect();
    // A looping effect hides the duration, so the 0 is not visible until looping is turned off.
    effect_in.duration = 0.0f;
    load(effect_in);
    ui.frame();
    EXPECT_FALSE(changed);
    EXPECT_FALSE(ui.shows("Duration"));

    // Unticking "Looping" shows "Duration" in the same frame, with the value as it is.
    click("###looping");
    EXPECT_TRUE(changed);
    EXPECT_FALSE(effect().looping);
    // A field that forced its value into range when first shown would have replaced the 0 in this
    // very frame.
    EXPECT_EQ(effect().duration, 0.0f);
    EXPECT_TRUE(ui.shows("Duration"));
}

// Beside Looping: the selected layer starts in its steady state, and its file says so.
TEST_F(ParameterSectionTest, PrewarmIsTickedBesideLoopingAndSavedWithTheLayer) {
    load(brinmote_editor::default_effect());
    ui.frame();
    EXPECT_FALSE(changed);
    const auto looping = find("###looping");
    const auto prewarm = find("###prewarm");
    ASSERT_TRUE(looping.has_value() && prewarm.has_value());
    // The same top edge means the same line, and the next check puts prewarm to the right of
    // looping.
    EXPECT_EQ(prewarm->Min.y, looping->Min.y);
    EXPECT_GT(prewarm->Min.x, looping->Max.x);

    click("###prewarm");
    EXPECT_TRUE(changed);
    // Read from the document's list of layers, not through effect(), to show that the selected
    // layer itself carries the flag.
    EXPECT_TRUE(editor.document.value().layers.at(editor.layer).prewarm);
    EXPECT_TRUE(effect().looping);
    // The whole document is stored here, where text() stores just the selected effect.
    EXPECT_NE(brinmote_editor::EffectDocument::Format::store(editor.document.value())
                  .find("prewarm true"),
              std::string::npos);
}

TEST_F(ParameterSectionTest, TypedValuesMayPassTheDragRangeUpToTheFieldsValidBounds) {
    // `field` is the id path from the host window, `slider` picks Ctrl+click over a double click,
    // and `check` looks at the effect once the text is typed.
    struct Case {
        std::vector<IdPart> field;
        bool slider;
        std::string_view typed;
        std::function<bool(const ParticleEffect&)> check;
    };
    using V = simple_vectors::Vector;
    // Dragging the rate stops at 400, yet a typed 1000 is kept, while -5 becomes 0. The cases pin
    // such limits from both sides where they can: 2000000 particles pass, 20000000 become 10000000
    // and -5 becomes 1. 1e39 is more than a float can hold and has to end as the largest float,
    // not as infinity.
    const std::vector<Case> cases = {
        {{"###rate"}, true, "1000", [](const ParticleEffect& e) { return e.rate == 1000.0f; }},
        {{"###rate"}, true, "-5", [](const ParticleEffect& e) { return e.rate == 0.0f; }},
        {{"###lifetime_max"},
         true,
         "30",
         [](const ParticleEffect& e) { return e.lifetime_max == 30.0f; }},
        {{"###lifetime_min"},
         true,
         "0",
         [](const ParticleEffect& e) { return e.lifetime_min == 0.01f; }},
        {{"###gravity_y"},
         true,
         "-40",
         [](const ParticleEffect& e) {
             // The whole vector is compared, so typing y must leave x and z at 0.
             return e.gravity == V{0.0f, -40.0f, 0.0f};
         }},
        {{"###speed_max"},
         true,
         "1e39",
         [](const ParticleEffect& e) { return e.speed_max == std::numeric_limits<float>::max(); }},
        {{"##max_particles"},
         false,
         "2000000",
         [](const ParticleEffect& e) { return e.max_particles == 2000000u; }},
        {{"##max_particles"},
         false,
         "20000000",
         [](const ParticleEffect& e) { return e.max_particles == 10000000u; }},
        {{"##max_particles"},
         false,
         "-5",
         [](const ParticleEffect& e) { return e.max_particles == 1u; }},
        {{"##burst"}, false, "5000", [](const ParticleEffect& e) { return e.burst == 5000u; }},
        {{"##sheet_columns"},
         false,
         "32",
         [](const ParticleEffect& e) { return e.sheet_columns == 32u; }},
        {{"##sheet_rows"},
         false,
         "300",
         [](const ParticleEffect& e) { return e.sheet_rows == 256u; }},
        {{"###angle"},
         true,
         "150",
         [](const ParticleEffect& e) {
             // std::get throws for any other shape, so this relies on the default effect being a
             // cone.
             return std::get<EmitterShape::Cone>(e.shape.value).angle == 150.0f;
         }},
        {{"###angle"},
         true,
         "200",
         [](const ParticleEffect& e) {
             return std::get<EmitterShape::Cone>(e.shape.value).angle == 180.0f;
         }},
        {{"size_keys", 0, "##size"},
         false,
         "12",
         [](const ParticleEffect& e) { return e.size.keys.front().y == 12.0f; }},
        {{"size_keys", 0, "##time"},
         false,
         "1.5",
         [](const ParticleEffect& e) {
             // 1.5 is cut to 1, the time of the last key. Both keys stay, and the typed one, with
             // size 0.3, remains ahead of the other: sorting must keep the order of equal times.
             return e.size.keys == std::vector<brinmote::CurveKey>{{1.0f, 0.3f}, {1.0f, 0.0f}};
         }},
    };
    for (const Case& c : cases) {
        load(brinmote_editor::default_effect());  // a cone
        ui.frame();
        const std::string what(c.typed);
        start_typing(c.field, c.slider);
        // Gathered over all keystrokes, since the last one need not change anything: after "1",
        // the rest of "1.5" still gives a time of 1.
        bool any_change = false;
        type(c.typed, [&] { any_change |= changed; });
        EXPECT_TRUE(any_change) << what;
        EXPECT_TRUE(c.check(effect())) << what;
        let_go();
        // Checked again because leaving the field ends the edit, and that must not put back the
        // old value or apply another limit.
        EXPECT_TRUE(c.check(effect())) << what;
    }
}

TEST_F(ParameterSectionTest, MinimumAndMaximumPairsAreIndependent) {
    ParticleEffect effect_in = brinmote_editor::default_effect();
    // Both minimums lie above their maximums. Fields that kept a pair in order would rewrite one
    // of the two as soon as they were drawn.
    effect_in.lifetime_min = 3.0f;
    effect_in.lifetime_max = 0.5f;
    effect_in.spin_min = 5.0f;
    effect_in.spin_max = -5.0f;
    load(effect_in);
    ui.frame();
    EXPECT_FALSE(changed);
    EXPECT_EQ(effect(), effect_in);
}

TEST_F(ParameterSectionTest, SwitchingShapesStartsFromTheirDefaultsAndForgetsTheOldParameters) {
    ParticleEffect effect_in = brinmote_editor::default_effect();
    // Neither number is a default, so a leftover would be noticed: the sphere below also has a
    // radius and must get 0.5, not 0.7.
    effect_in.shape = {EmitterShape::Cone{.radius = 0.7f, .angle = 40.0f}};
    load(effect_in);
    ui.frame();
    EXPECT_TRUE(ui.shows("Cone"));

    ASSERT_TRUE(choose("##shape", "###sphere"));
    EXPECT_TRUE(changed);
    EXPECT_EQ(effect().shape, (EmitterShape{EmitterShape::Sphere{.radius = 0.5f}}));
    // Another frame, so that the texts come from a section drawn with the new shape from the
    // start.
    ui.frame();
    EXPECT_TRUE(ui.shows("Sphere"));
    EXPECT_TRUE(ui.shows("Radius"));
    EXPECT_FALSE(ui.shows("Angle"));

    ASSERT_TRUE(choose("##shape", "###cone"));
    EXPECT_TRUE(changed);
    EXPECT_EQ(effect().shape, (EmitterShape{EmitterShape::Cone{.radius = 0.2f, .angle = 25.0f}}));
}

TEST_F(ParameterSectionTest, PickingTheCurrentShapeKeepsItsParameters) {
    ParticleEffect effect_in = brinmote_editor::default_effect();
    // Uneven sizes, so that a reset to defaults would show up in the comparison below.
    effect_in.shape = {EmitterShape::Box{.size = {3.0f, 0.5f, 2.0f}}};
    load(effect_in);
    ui.frame();
    ASSERT_TRUE(choose("##shape", "###box"));
    EXPECT_FALSE(changed);
    EXPECT_EQ(effect().shape, effect_in.shape);
}

TEST_F(ParameterSectionTest, EachShapeShowsItsOwnSliders) {
    struct Case {
        EmitterShape shape;
        std::vector<const char*> shown, hidden;
    };
    // A point has no sliders at all, so its list of shown keys is empty. The rect shares the width
    // and depth keys with the box but must not show a height.
    const std::vector<Case> cases = {
        {{EmitterShape::Point{}}, {}, {"###radius", "###angle", "###width", "###length"}},
        {{EmitterShape::Ring{.radius = 1.0f}}, {"###radius"}, {"###angle", "###width"}},
        {{EmitterShape::Cone{.radius = 1.0f, .angle = 10.0f}}, {"###radius", "###angle"}, {}},
        {{EmitterShape::Box{.size = {1.0f, 1.0f, 1.0f}}},
         {"###width", "###height", "###depth"},
         {"###radius"}},
        {{EmitterShape::Line{.length = 1.0f}}, {"###length"}, {"###radius", "###width"}},
        {{EmitterShape::Rect{.size = {.x = 1.0f, .z = 1.0f}}},
         {"###width", "###depth"},
         {"###height", "###radius"}},
    };
    for (const Case& c : cases) {
        ParticleEffect effect_in = brinmote_editor::default_effect();
        effect_in.shape = c.shape;
        load(effect_in);
        ui.frame();
        for (const char* key : c.shown) {
            EXPECT_TRUE(find(key).has_value()) << brinmote::shape_name(c.shape) << " " << key;
        }
        for (const char* key : c.hidden) {
            EXPECT_FALSE(find(key).has_value()) << brinmote::shape_name(c.shape) << " " << key;
        }
    }
}

TEST_F(ParameterSectionTest, TheRectSlidersEditItsXAndZExtents) {
    ParticleEffect effect_in = brinmote_editor::default_effect();
    effect_in.shape = {EmitterShape::Rect{.size = {.x = 1.0f, .z = 1.0f}}};
    load(effect_in);
    ui.frame();
    const auto depth = find("###depth");
    ASSERT_TRUE(depth.has_value());
    // The pointer ends 100 points past the slider's right end, which holds z at the top of its
    // range, 8, while x stays 1.
    ui.drag(depth->GetCenter(), ImVec2(depth->Max.x + 100.0f, depth->GetCenter().y), 4);
    EXPECT_EQ(effect().shape, (EmitterShape{EmitterShape::Rect{.size = {.x = 1.0f, .z = 8.0f}}}));
}

TEST_F(ParameterSectionTest, TextureComboShowsAnyNameAndReplacesItOnlyWithAnotherName) {
    ParticleEffect effect_in = brinmote_editor::default_effect();
    effect_in.texture = "smoke";
    load(effect_in);
    ui.frame();
    EXPECT_FALSE(changed);
    EXPECT_TRUE(ui.shows("smoke"));

    ASSERT_TRUE(choose("##texture", "grid"));
    EXPECT_TRUE(changed);
    EXPECT_EQ(effect().texture, "grid");

    // Picking the name already in use is not a change, so it must not mark the document as edited.
    ASSERT_TRUE(choose("##texture", "grid"));
    EXPECT_FALSE(changed);
    EXPECT_EQ(effect().texture, "grid");

    ASSERT_TRUE(choose("##texture", "circle"));
    EXPECT_TRUE(changed);
    EXPECT_EQ(effect().texture, "circle");
}

TEST_F(ParameterSectionTest, TheTextureListOffersTheImageFilesBesideTheEffect) {
    const std::filesystem::path folder = test_files::make_temp_folder("texture-list");
    // Written out of alphabetical order, so the sorted list checked below cannot come from the
    // order of creation. The content is no real image: files are listed without being decoded.
    for (const char* name : {"b.png", "a.tga", "notes.txt"}) {
        test_files::write_text(folder / name, "x");
    }
    test_files::write_text(folder / "fx.particle", "texture grid\n");
    // Opened from disk instead of through load(), because the list needs a folder to look in and a
    // document made from a bare effect is given no path.
    auto opened = brinmote_editor::EffectDocument::open(folder / "fx.particle");
    ASSERT_TRUE(opened.has_value());
    editor.document = std::move(*opened);
    ui.frame();

    ASSERT_TRUE(choose("##texture", "b.png"));
    EXPECT_TRUE(changed);
    EXPECT_EQ(effect().texture, "b.png");
    ASSERT_TRUE(choose("##texture", "a.tga"));
    EXPECT_EQ(effect().texture, "a.tga");
    EXPECT_EQ(editor.texture_field.files, (std::vector<std::string>{"a.tga", "b.png"}));
    EXPECT_FALSE(choose("##texture", "notes.txt"));
    std::filesystem::remove_all(folder);
}

TEST_F(ParameterSectionTest, ATypedTexturePathIsTakenWhenTheFieldIsLeft) {
    ParticleEffect effect_in = brinmote_editor::default_effect();
    effect_in.texture = "";
    load(effect_in);
    bool any_change = false;
    // Takes the place of the fixture's body, so `changed` is no longer updated; `any_change`
    // covers the typing and the frames of let_go() together.
    ui.set_body([&] { any_change |= brinmote_editor::parameter_section(editor); });
    ui.frame();
    click("##texture_path");
    ASSERT_NE(GImGui->ActiveId, 0u);

    // Half-typed names never reach the effect, so no file is looked for on the way.
    type("  sprites/smoke.png ", [&] { EXPECT_EQ(effect().texture, ""); });
    EXPECT_FALSE(any_change);
    let_go();
    EXPECT_TRUE(any_change);
    // The spaces typed before and after the name are gone.
    EXPECT_EQ(effect().texture, "sprites/smoke.png");
    // The field shows the effect's name again, and the combo box face shows the new name.
    ui.frame();
    EXPECT_TRUE(ui.shows("sprites/smoke.png"));
}

TEST_F(ParameterSectionTest, ATextureProblemIsShownBesideTheField) {
    ui.frame();
    EXPECT_FALSE(ui.shows("(!)"));
    // Set by hand: the section only displays this message, with "(!) " in front of it.
    editor.texture_problem = "texture not found: smoke.png";
    ui.frame();
    EXPECT_TRUE(ui.shows("(!) texture not found: smoke.png"));
}

TEST_F(ParameterSectionTest, AnImageBeingLoadedIsShownBesideTheField) {
    ui.frame();
    EXPECT_FALSE(ui.shows("loading\u2026"));
    editor.texture_loading = true;
    ui.frame();
    EXPECT_TRUE(ui.shows("loading\u2026"));
}

TEST_F(ParameterSectionTest, TheAdditiveCheckboxTogglesTheBlendMode) {
    ParticleEffect effect_in = brinmote_editor::default_effect();
    effect_in.blend = BlendMode::Alpha;
    load(effect_in);
    ui.frame();
    click("###additive_blend");
    EXPECT_TRUE(changed);
    EXPECT_EQ(effect().blend, BlendMode::Additive);
    // A frame without input in between shows that a toggle is reported once and not again while
    // the box stays ticked.
    ui.frame();
    EXPECT_FALSE(changed);
    click("###additive_blend");
    EXPECT_TRUE(changed);
    EXPECT_EQ(effect().blend, BlendMode::Alpha);
}

TEST_F(ParameterSectionTest, ASliderDragWritesTheDocumentsEffect) {
    ui.frame();
    const auto gravity_x = find("###gravity_x");
    ASSERT_TRUE(gravity_x.has_value());
    bool any_change = false;
    ui.set_body([&] { any_change |= brinmote_editor::parameter_section(editor); });
    // The drag ends 50 points past the slider's right end, so x has to stop at the top of its
    // range.
    ui.drag(gravity_x->GetCenter(), ImVec2(gravity_x->Max.x + 50.0f, gravity_x->GetCenter().y), 4);
    EXPECT_TRUE(any_change);
    // The whole vector goes back: x at the top of its range, y and z as they were.
    EXPECT_EQ(effect().gravity, (simple_vectors::Vector{20.0f, -2.0f, 0.0f}));
}

TEST_F(ParameterSectionTest, TextsFollowTheLanguageFromTheNextFrame) {
    ui.frame();
    EXPECT_TRUE(ui.shows("Lifetime min"));
    EXPECT_TRUE(ui.shows("These settings are saved with the effect."));
    EXPECT_TRUE(ui.shows("+ key"));
    brinmote_editor::set(Language::German);
    ui.frame();
    EXPECT_TRUE(ui.shows("Lebensdauer min"));
    EXPECT_TRUE(ui.shows("Diese Einstellungen werden mit dem Effekt gespeichert."));
    EXPECT_TRUE(ui.shows("+ Punkt"));
    EXPECT_TRUE(ui.shows("Kegel"));  // the default effect's shape
    EXPECT_FALSE(ui.shows("Lifetime min"));
    // Switching the language redraws all texts but is no edit of the effect.
    EXPECT_FALSE(changed);
}

TEST_F(ParameterSectionTest, APressOnAnOutOfRangeFieldChangesNothingUntilThePointerMoves) {
    ParticleEffect effect_in = brinmote_editor::default_effect();
    effect_in.rate = 1000.0f;
    effect_in.burst = 5000;
    load(effect_in);
    ui.frame();
    bool any_change = false;
    ui.set_body([&] {
        changed = brinmote_editor::parameter_section(editor);
        any_change |= changed;
    });

    // A slider would put the value where the pointer is pressed: not before the pointer moves.
    const auto rate = find("###rate");
    ASSERT_TRUE(rate.has_value());
    // A quarter of the way along a slider that ends at 400 is far from 1000, so a value taken from
    // the press would be noticed at once.
    const ImVec2 at(rate->Min.x + rate->GetWidth() * 0.25f, rate->GetCenter().y);
    ui.frame(at, false);
    ui.frame(at, true);
    ui.frame(at, true);
    EXPECT_NE(GImGui->ActiveId, 0u);
    EXPECT_FALSE(any_change);
    EXPECT_EQ(effect().rate, 1000.0f);
    // A wobble within ImGui's drag threshold is still a click.
    ui.frame(ImVec2(at.x + 4.0f, at.y), true);
    EXPECT_FALSE(any_change);
    // ImGui's default threshold is 6 points: the 4 points above stay below it, these 8 pass it.
    ui.frame(ImVec2(at.x + 8.0f, at.y), true);
    ui.frame(ImVec2(at.x + 8.0f, at.y), false);
    EXPECT_TRUE(any_change);
    EXPECT_GT(effect().rate, 0.0f);
    EXPECT_LT(effect().rate, 400.0f);

    // A drag field pushed further out keeps its value; pulled back in, it enters its range.
    any_change = false;
    const auto burst = find("##burst");
    ASSERT_TRUE(burst.has_value());
    const ImVec2 from = burst->GetCenter();
    ui.drag(from, ImVec2(from.x + 40.0f, from.y), 10);
    EXPECT_FALSE(any_change);
    EXPECT_EQ(effect().burst, 5000u);
    // The value has to enter at the near end of its range, 1000, and go down from there by at most
    // 10. Simply counting down from 5000 would leave it near 4992, still out of range.
    ui.drag(from, ImVec2(from.x - 8.0f, from.y), 2);
    EXPECT_TRUE(any_change);
    EXPECT_LE(effect().burst, 1000u);
    EXPECT_GE(effect().burst, 990u);
}

// Equal times count as sorted, which typing needs: after the "0" of "0.3" the typed stop shares
// time 0 with the first one.
bool sorted_by_time(const std::vector<brinmote::GradientStop>& stops) {
    return std::is_sorted(stops.begin(), stops.end(),
                          [](const auto& a, const auto& b) { return a.t < b.t; });
}

TEST_F(ParameterSectionTest, TypingAStopsTimeMovesThatStopAndNoOther) {
    using brinmote::Color;
    using brinmote::GradientStop;
    const Color red{1.0f, 0.0f, 0.0f, 1.0f}, green{0.0f, 1.0f, 0.0f, 1.0f};
    const Color blue{0.0f, 0.0f, 1.0f, 1.0f}, yellow{1.0f, 1.0f, 0.0f, 0.5f};
    ParticleEffect effect_in = brinmote_editor::default_effect();
    // Each stop has its own colour, so it can be recognised wherever sorting puts it.
    effect_in.color.stops = {{0.0f, red}, {0.2f, green}, {0.6f, blue}, {1.0f, yellow}};
    load(effect_in);
    ui.frame();

    start_typing({"color_stops", 3, "##time"}, false);
    type("0.3", [&] {
        // The preview follows every keystroke with a sorted gradient in which only the typed
        // stop has moved.
        const std::vector<GradientStop>& stops = effect().color.stops;
        ASSERT_EQ(stops.size(), 4u);
        EXPECT_TRUE(sorted_by_time(stops));
        for (const GradientStop& kept :
             {GradientStop{0.0f, red}, GradientStop{0.2f, green}, GradientStop{0.6f, blue}}) {
            // Exactly one of each: a stop that was lost, duplicated or overwritten by the typed
            // time would change a count. The typed stop cannot be mistaken for another, as its
            // yellow differs.
            EXPECT_EQ(std::count(stops.begin(), stops.end(), kept), 1);
        }
    });
    const std::vector<GradientStop> want = {
        {0.0f, red}, {0.2f, green}, {0.3f, yellow}, {0.6f, blue}};
    EXPECT_EQ(effect().color.stops, want);

    let_go();
    EXPECT_EQ(effect().color.stops, want);
    // Let go, the rows take the sorted order: the typed stop is now the third row.
    ui.frame();
    EXPECT_FALSE(changed);
    // Row 2 is the yellow stop now, at 0.3; typing 0.9 takes it past blue at 0.6. Had the rows
    // kept their old order, this would move blue instead.
    start_typing({"color_stops", 2, "##time"}, false);
    type("0.9");
    let_go();
    EXPECT_EQ(effect().color.stops, (std::vector<GradientStop>{
                                        {0.0f, red}, {0.2f, green}, {0.6f, blue}, {0.9f, yellow}}));
}

TEST_F(ParameterSectionTest, DraggingAKeysTimePastANeighbourMovesThatKeyAndNoOther) {
    using brinmote::CurveKey;
    ParticleEffect effect_in = brinmote_editor::default_effect();
    effect_in.size.keys = {{0.2f, 1.0f}, {0.4f, 2.0f}, {0.8f, 3.0f}};
    load(effect_in);
    ui.frame();
    const auto time =
        ui.find(UiHarness::host(), UiHarness::id_in(UiHarness::host(), {"size_keys", 0, "##time"}));
    ASSERT_TRUE(time.has_value());
    // The checks sit in the body, so they hold for each frame of the drag and not only for its
    // end.
    ui.set_body([&] {
        changed = brinmote_editor::parameter_section(editor);
        const std::vector<CurveKey>& keys = effect().size.keys;
        ASSERT_EQ(keys.size(), 3u);
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(),
                                   [](const auto& a, const auto& b) { return a.x < b.x; }));
        EXPECT_EQ(std::count(keys.begin(), keys.end(), CurveKey{0.4f, 2.0f}), 1);
        EXPECT_EQ(std::count(keys.begin(), keys.end(), CurveKey{0.8f, 3.0f}), 1);
    });
    // 0.01 per point: 40 points take the first key from 0.2 past its neighbour at 0.4 to 0.6.
    const ImVec2 from = time->GetCenter();
    // Ten steps of 4 points add 0.04 each. After the fifth the key is at about 0.4, level with its
    // neighbour, and must still be the one that moves on.
    ui.drag(from, ImVec2(from.x + 40.0f, from.y), 10);
    const std::vector<CurveKey>& keys = effect().size.keys;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], (CurveKey{0.4f, 2.0f}));
    // Only near, as the ten small additions round; the keys that did not move are compared
    // exactly.
    EXPECT_NEAR(keys[1].x, 0.6f, 1e-5f);
    EXPECT_EQ(keys[1].y, 1.0f);
    EXPECT_EQ(keys[2], (CurveKey{0.8f, 3.0f}));
}

TEST_F(ParameterSectionTest, ChangingOnlyAStopsAlphaKeepsItsColourNumbersToTheBit) {
    using brinmote::Color;
    // Numbers that would not survive a detour through 8-bit channels: 0.123 times 255 is 31.365,
    // which rounds to 31 and comes back as about 0.1216.
    const Color first{0.85f, 0.4f, 0.123f, 1.0f};
    const Color last{0.3f, 0.6f, 0.9f, 1.0f};
    ParticleEffect effect_in = brinmote_editor::default_effect();
    effect_in.color.stops = {{0.0f, first}, {1.0f, last}};
    load(effect_in);
    ui.frame();
    const auto button = ui.find(
        UiHarness::host(),
        UiHarness::id_in(UiHarness::host(), {"color_stops", 0, "##color", "##ColorButton"}));
    ASSERT_TRUE(button.has_value());
    ui.click(*button);
    ImGuiContext& g = *GImGui;
    ASSERT_EQ(g.OpenPopupStack.Size, 1);
    // With exactly one popup open, the first entry is the picker. Its widgets are hashed from its
    // own window's id, not from the host's.
    ImGuiWindow* picker = g.OpenPopupStack[0].Window;
    ASSERT_NE(picker, nullptr);
    const auto alpha = ui.find(picker, UiHarness::id_in(picker, {"##picker", "alpha"}));
    ASSERT_TRUE(alpha.has_value());
    bool any_change = false;
    ui.set_body([&] { any_change |= brinmote_editor::parameter_section(editor); });
    // Pulling past the bottom end of the bar takes alpha all the way to 0.
    ui.drag(alpha->GetCenter(), ImVec2(alpha->GetCenter().x, alpha->Max.y + 50.0f), 4);
    EXPECT_TRUE(any_change);
    const Color got = effect().color.stops[0].color;
    EXPECT_EQ(got[3], 0.0f);
    for (int i = 0; i < 3; ++i) {
        // Comparing the bits leaves no tolerance, so even a change in the last place fails.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i]), std::bit_cast<std::uint32_t>(first[i]))
            << "channel " << i << ": " << got[i];
    }
    EXPECT_EQ(effect().color.stops[1].color, last);
}

}  // namespace
