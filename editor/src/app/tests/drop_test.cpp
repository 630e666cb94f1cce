/*
 * Tests what happens to files dropped on the editor, from the pure decisions up to their effect on
 * a whole editor. A point becomes a place through `drop_place`, and `decide_drop` combines that
 * place with the dropped file's name and the open effect's path. The fixture's tests then run
 * `take_drop` on an `Editor` and its `RecoverySession` in a temporary folder, and read the outcome
 * from the status line and the selected emitter.
 */
#include "editor/src/app/drop.h"
#include "editor/src/app/file_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/src/locale/locale.h"
#include "src/effect/particle_effect.h"
#include "tests/app_test_support.h"

namespace brinmote_editor {
namespace {

using app_test::TempWorkdir;
using app_test::write_text;

TEST(DropPlace, TheTextureFieldAndThePreviewAreWhereTheyWereLaidOut) {
    DropAreas areas;
    EXPECT_EQ(drop_place(areas, 10, 10), DropPlace::elsewhere);
    areas.texture_field = DropArea{10, 100, 200, 120};
    areas.preview = DropArea{280, 20, 800, 600};
    // The four numbers are left, top, right and bottom, with the left and top edges inside and the
    // right edge outside. Were 200 a width, the field would reach x = 210 and hold the next point,
    // (200, 110).
    EXPECT_EQ(drop_place(areas, 10, 100), DropPlace::texture_field);
    EXPECT_EQ(drop_place(areas, 200, 110), DropPlace::elsewhere);  // just right of it
    EXPECT_EQ(drop_place(areas, 500, 300), DropPlace::preview);
    EXPECT_EQ(drop_place(areas, 100, 300), DropPlace::elsewhere);
}

TEST(DecideDrop, EffectsOpenAnywhereImagesSetTheTextureOnlyOnItsPlaces) {
    const std::optional<std::filesystem::path> effect = "/fx/campfire/smoke.particle";
    struct Case {
        const char* file;
        DropPlace place;
        DropKind kind;
        const char* texture;
    };
    // Extensions match in either case. An image under the effect's folder, /fx/campfire, is named
    // relative to it once ".." is resolved; one outside, such as soot.tga, keeps its full path.
    const std::vector<Case> cases = {
        {"/other/snow.particle", DropPlace::elsewhere, DropKind::open, ""},
        {"/other/SNOW.PARTICLE", DropPlace::preview, DropKind::open, ""},
        {"/fx/campfire/flame.png", DropPlace::texture_field, DropKind::set_texture, "flame.png"},
        {"/fx/campfire/img/ember.JPG", DropPlace::preview, DropKind::set_texture, "img/ember.JPG"},
        {"/fx/shared/soot.tga", DropPlace::preview, DropKind::set_texture, "/fx/shared/soot.tga"},
        {"/fx/campfire/../campfire/a.jpeg", DropPlace::preview, DropKind::set_texture, "a.jpeg"},
        {"/fx/campfire/flame.png", DropPlace::elsewhere, DropKind::refuse, ""},
        {"/fx/campfire/notes.txt", DropPlace::texture_field, DropKind::refuse, ""},
        {"/fx/campfire/noextension", DropPlace::preview, DropKind::refuse, ""},
    };
    for (const Case& c : cases) {
        const DropDecision decision = decide_drop(c.file, c.place, effect);
        EXPECT_EQ(decision.kind, c.kind) << c.file;
        EXPECT_EQ(decision.texture, c.texture) << c.file;
    }
}

class TakeDropTest : public ::testing::Test {
  protected:
    void SetUp() override { set(Language::English); }
    // Runs before the members are destroyed, so the open mark and any copy are dealt with while
    // `workdir` still exists.
    void TearDown() override { (void)close_recovery(session, editor); }

    // Declared first, so destroyed last: the folder outlives the editor and session using it.
    TempWorkdir workdir;
    Editor editor;
    RecoverySession session;
};

TEST_F(TakeDropTest, AnImageOnThePreviewBecomesTheTextureAsOneUndoStep) {
    const std::filesystem::path effect = workdir.work() / "fire.particle";
    write_text(effect, brinmote::to_text(default_effect()));
    open_effect(session, editor, effect);
    // No flame.png was written, so the texture is set without the image having to exist.
    take_drop(session, editor, {workdir.work() / "tex" / "flame.png"}, DropPlace::preview);
    EXPECT_EQ(selected_emitter(editor).texture, "tex/flame.png");
    EXPECT_EQ(editor.status, "Texture: tex/flame.png");
    EXPECT_TRUE(editor.effect_changed);
    editor.undo();
    EXPECT_EQ(selected_emitter(editor).texture, "circle");
}

TEST_F(TakeDropTest, AnEffectFileOpensAndAnythingElseIsRefusedByName) {
    const std::filesystem::path effect = workdir.work() / "snow.particle";
    brinmote::ParticleEffect snow = default_effect();
    // Differs from the default rate of 80, so reading 17 later proves that the file was loaded.
    snow.rate = 17.0f;
    write_text(effect, brinmote::to_text(snow));
    const std::filesystem::path notes = workdir.work() / "notes.txt";
    take_drop(session, editor, {notes}, DropPlace::preview);
    EXPECT_EQ(editor.status, "Not an effect file, not used: " + notes.string());
    take_drop(session, editor, {workdir.work() / "flame.png"}, DropPlace::elsewhere);
    EXPECT_EQ(editor.status, "Drop images on the texture field or the preview: " +
                                 (workdir.work() / "flame.png").string());
    EXPECT_EQ(selected_emitter(editor).texture, "circle");

    take_drop(session, editor, {effect, workdir.work() / "second.particle"}, DropPlace::elsewhere);
    EXPECT_EQ(editor.document.path(), effect);
    EXPECT_EQ(selected_emitter(editor).rate, 17.0f);
    // One document at a time: the second is named as not opened.
    EXPECT_EQ(editor.status, "Loaded: " + effect.string() + " (One effect at a time, not opened: " +
                                 (workdir.work() / "second.particle").string() + ")");
}

}  // namespace
}  // namespace brinmote_editor
