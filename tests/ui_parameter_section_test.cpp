/*
 * Runs the editor's parameter section in headless ImGui frames and checks what it does to the
 * effect in the document. Tests put an effect in place, let the harness draw frames, reach widgets
 * by their ImGui ID in the host window, then compare the document's effect and the flag that
 * parameter_section returned. That flag is overwritten by each frame, so it has to be read right
 * after the frame of interest, before another find or click draws more.
 */
#include "editor/src/ui/parameter_section.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/src/app/editor.h"
#include "editor/src/locale/locale.h"
#include "ui_harness.h"

namespace {

using brinmote::BlendMode;
using brinmote::EmitterShape;
using brinmote::ParticleEffect;
using brinmote_editor::Editor;
using brinmote_editor::Language;

class ParameterSectionTest : public ::testing::Test {
  protected:
    // The language is set through a free function and so outlives the fixture. It is set on both
    // ends because the tests look for English texts and one of them switches to German.
    ParameterSectionTest() { brinmote_editor::set(Language::English); }
    ~ParameterSectionTest() override { brinmote_editor::set(Language::English); }

    // The effect as a file might hold it, put in place without marking the document edited.
    void load(const ParticleEffect& effect) {
        editor.document = brinmote_editor::EffectDocument::create(effect);
    }
    const ParticleEffect& effect() const { return editor.document.value(); }

    // Hashes `key` with the host window's ID as the seed and no pushed parts between, so it
    // reaches only widgets submitted directly in that window. The window pointer is read
    // unchecked: a frame must have run first to create the window.
    static ImGuiID id(const char* key) { return UiHarness::id_in(UiHarness::host(), {key}); }

    // Draws one to three idle frames while it looks, and each of them overwrites `changed`.
    std::optional<ImRect> find(const char* key) { return ui.find(UiHarness::host(), id(key)); }

    void click(const char* key) {
        const auto rect = find(key);
        // ASSERT returns from this helper only. A missing widget is recorded as a failure, but the
        // calling test goes on.
        ASSERT_TRUE(rect.has_value()) << key;
        ui.click(*rect);
    }

    // The entry is chosen in the last frame drawn, so after a true result `changed` tells whether
    // that choice altered the effect.
    bool choose(const char* combo, const char* entry) {
        return ui.choose(UiHarness::host(), id(combo), entry);
    }

    Editor editor;
    // Result of the latest frame only, not accumulated over several.
    bool changed = false;
    // Declared after the two members its body uses, so it is destroyed before them. The display is
    // taller than the harness's default of 1600 because ui.shows misses texts that are clipped out
    // of sight.
    UiHarness ui{[this] { changed = brinmote_editor::parameter_section(editor); },
                 ImVec2(900, 2400)};
};

TEST_F(ParameterSectionTest, AnUntouchedEffectInRangeReportsNoChangeButIsMarkedEdited) {
    ASSERT_FALSE(editor.document.edited());
    // A copy on purpose: effect() refers into the document, and comparing that reference with
    // itself later would prove nothing.
    const ParticleEffect before = effect();
    for (int i = 0; i < 3; ++i) {
        ui.frame();
        EXPECT_FALSE(changed);
        EXPECT_TRUE(editor.document.edited());
    }
    EXPECT_EQ(effect(), before);
}

TEST_F(ParameterSectionTest, OutOfRangeValuesAreClampedOnTheFirstFrameAndReported) {
    // `set` pushes fields of a default effect out of range; `check` tells whether the document
    // then holds the clamped values.
    struct Case {
        const char* what;
        std::function<void(ParticleEffect&)> set;
        std::function<bool(const ParticleEffect&)> check;
    };
    // Values go to the nearer limit, e.g. a rate of 1000 to 400 and 0 particles to 1. NaN has no
    // nearer limit and is expected to come back as -12.
    const std::vector<Case> cases = {
        {"rate 1000", [](ParticleEffect& e) { e.rate = 1000.0f; },
         [](const ParticleEffect& e) { return e.rate == 400.0f; }},
        {"max_particles 0", [](ParticleEffect& e) { e.max_particles = 0; },
         [](const ParticleEffect& e) { return e.max_particles == 1; }},
        {"burst 5000", [](ParticleEffect& e) { e.burst = 5000; },
         [](const ParticleEffect& e) { return e.burst == 1000; }},
        {"sheet 32 x 0", [](ParticleEffect& e) { e.sheet_columns = 32, e.sheet_rows = 0; },
         [](const ParticleEffect& e) { return e.sheet_columns == 16 && e.sheet_rows == 1; }},
        {"gravity (0, -30, 0)",
         [](ParticleEffect& e) {
             // Only y is out of range: -30 becomes -20 while x and z stay 0, so components are
             // clamped one by one.
             e.gravity = {0.0f, -30.0f, 0.0f};
         },
         [](const ParticleEffect& e) {
             return e.gravity == simple_vectors::Vector{0.0f, -20.0f, 0.0f};
         }},
        {"duration 0, not looping",
         [](ParticleEffect& e) {
             // Needed for this case: the duration is left alone while the effect loops.
             e.looping = false;
             e.duration = 0.0f;
         },
         [](const ParticleEffect& e) { return e.duration == 0.05f; }},
        {"size key (1.5, 12)",
         [](ParticleEffect& e) {
             // Both halves of the key are out of range: time 1.5 becomes 1 and value 12 becomes 8.
             e.size.keys = {{1.5f, 12.0f}};
         },
         [](const ParticleEffect& e) {
             return e.size.keys == std::vector<brinmote::CurveKey>{{1.0f, 8.0f}};
         }},
        {"cone angle 120",
         [](ParticleEffect& e) { e.shape = {EmitterShape::Cone{.radius = 0.1f, .angle = 120.0f}}; },
         [](const ParticleEffect& e) {
             return e.shape == EmitterShape{EmitterShape::Cone{.radius = 0.1f, .angle = 90.0f}};
         }},
        {"rect depth 9",
         [](ParticleEffect& e) { e.shape = {EmitterShape::Rect{.size = {.x = 1.0f, .z = 9.0f}}}; },
         [](const ParticleEffect& e) {
             return e.shape == EmitterShape{EmitterShape::Rect{.size = {.x = 1.0f, .z = 8.0f}}};
         }},
        {"spin_min NaN", [](ParticleEffect& e) { e.spin_min = std::nanf(""); },
         [](const ParticleEffect& e) { return e.spin_min == -12.0f; }},
    };
    for (const Case& c : cases) {
        ParticleEffect effect_in = brinmote_editor::default_effect();
        c.set(effect_in);
        load(effect_in);
        ui.frame();
        EXPECT_TRUE(changed) << c.what;
        EXPECT_TRUE(c.check(effect())) << c.what;
        // The first frame wrote the clamped value back, so the second finds everything in range
        // and must report nothing.
        ui.frame();
        EXPECT_FALSE(changed) << c.what;
    }
}

TEST_F(ParameterSectionTest, DurationIsClampedOnlyWhileLoopingIsOff) {
    ParticleEffect effect_in = brinmote_editor::default_effect();
    // Below the 0.05 minimum, yet it stays 0 because the default effect loops and the slider is
    // not drawn.
    effect_in.duration = 0.0f;
    load(effect_in);
    ui.frame();
    EXPECT_FALSE(changed);
    EXPECT_EQ(effect().duration, 0.0f);
    EXPECT_FALSE(ui.shows("Duration"));

    // Unticking "Looping" shows "Duration" in the same frame: its clamp lands in that frame.
    click("###looping");
    EXPECT_TRUE(changed);
    EXPECT_FALSE(effect().looping);
    EXPECT_EQ(effect().duration, 0.05f);
    EXPECT_TRUE(ui.shows("Duration"));
}

// A minimum above its maximum is legal: each value is checked against its own range, and the pair
// is neither swapped nor pulled together.
TEST_F(ParameterSectionTest, MinimumAndMaximumPairsAreIndependent) {
    ParticleEffect effect_in = brinmote_editor::default_effect();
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
    // Differs from the cone's defaults (0.2 and 25), so that coming back to the cone later tells a
    // fresh start from remembered parameters.
    effect_in.shape = {EmitterShape::Cone{.radius = 0.7f, .angle = 40.0f}};
    load(effect_in);
    ui.frame();
    EXPECT_TRUE(ui.shows("Cone"));

    ASSERT_TRUE(choose("##shape", "###sphere"));
    EXPECT_TRUE(changed);
    EXPECT_EQ(effect().shape, (EmitterShape{EmitterShape::Sphere{.radius = 0.5f}}));
    // An idle frame with the pop-up closed; an open one cuts the log short.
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
    effect_in.shape = {EmitterShape::Box{.size = {3.0f, 0.5f, 2.0f}}};
    load(effect_in);
    ui.frame();
    // Picking the entry that is already chosen must not reset the shape to its defaults.
    ASSERT_TRUE(choose("##shape", "###box"));
    EXPECT_FALSE(changed);
    EXPECT_EQ(effect().shape, effect_in.shape);
}

TEST_F(ParameterSectionTest, EachShapeShowsItsOwnSliders) {
    struct Case {
        EmitterShape shape;
        std::vector<const char*> shown, hidden;
    };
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
        // Absence is slower to show than presence: find gives up only after three frames.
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
    // Ends 100 pixels past the slider's right edge, which pins z to its maximum of 8; x must keep
    // its 1.
    ui.drag(depth->GetCenter(), ImVec2(depth->Max.x + 100.0f, depth->GetCenter().y), 4);
    EXPECT_EQ(effect().shape, (EmitterShape{EmitterShape::Rect{.size = {.x = 1.0f, .z = 8.0f}}}));
}

// Goes from "smoke" to "grid", "grid" again, then "circle": the flag is true, false, true, since
// picking the name already set is no edit.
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

    ASSERT_TRUE(choose("##texture", "grid"));
    EXPECT_FALSE(changed);
    EXPECT_EQ(effect().texture, "grid");

    ASSERT_TRUE(choose("##texture", "circle"));
    EXPECT_TRUE(changed);
    EXPECT_EQ(effect().texture, "circle");
}

TEST_F(ParameterSectionTest, TheAdditiveCheckboxTogglesTheBlendMode) {
    ParticleEffect effect_in = brinmote_editor::default_effect();
    effect_in.blend = BlendMode::Alpha;
    load(effect_in);
    ui.frame();
    click("###additive_blend");
    EXPECT_TRUE(changed);
    EXPECT_EQ(effect().blend, BlendMode::Additive);
    ui.frame();
    EXPECT_FALSE(changed);
    // The harness forgets the earlier click, so this second one at the same place is a plain
    // toggle and not part of a double click.
    click("###additive_blend");
    EXPECT_TRUE(changed);
    EXPECT_EQ(effect().blend, BlendMode::Alpha);
}

TEST_F(ParameterSectionTest, ASliderDragWritesTheDocumentsEffect) {
    ui.frame();
    const auto gravity_x = find("###gravity_x");
    ASSERT_TRUE(gravity_x.has_value());
    bool any_change = false;
    // The drag draws seven frames (hover, press, four moves, release) and the value may change in
    // any of them, so the results are gathered with |= instead of keeping the last. The body now
    // refers to a local variable: no frame may run once this test returns.
    ui.set_body([&] { any_change |= brinmote_editor::parameter_section(editor); });
    ui.drag(gravity_x->GetCenter(), ImVec2(gravity_x->Max.x + 50.0f, gravity_x->GetCenter().y), 4);
    EXPECT_TRUE(any_change);
    // The whole vector goes back: x at the top of its range, y and z as they were.
    EXPECT_EQ(effect().gravity, (simple_vectors::Vector{20.0f, -2.0f, 0.0f}));
}

TEST_F(ParameterSectionTest, TextsFollowTheLanguageFromTheNextFrame) {
    ui.frame();
    EXPECT_TRUE(ui.shows("Lifetime min"));
    EXPECT_TRUE(ui.shows("Saved to the .particle file."));
    EXPECT_TRUE(ui.shows("+ key"));
    // Takes effect without reloading the document, because the section's texts are looked up anew
    // when a frame is drawn.
    brinmote_editor::set(Language::German);
    ui.frame();
    EXPECT_TRUE(ui.shows("Lebensdauer min"));
    EXPECT_TRUE(ui.shows("Wird in der .particle-Datei gespeichert."));
    EXPECT_TRUE(ui.shows("+ Punkt"));
    EXPECT_TRUE(ui.shows("Kegel"));  // the default effect's shape
    EXPECT_FALSE(ui.shows("Lifetime min"));
    // Switching the language alone is not an edit of the effect.
    EXPECT_FALSE(changed);
}

}  // namespace
