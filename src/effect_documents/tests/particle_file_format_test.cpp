/*
 * Runs effect documents through real files: saving and reopening, reading odd bytes, and reloading
 * after a change on disk. Comparisons use to_text, because disk_text is expected to give the
 * canonical text of what was read and not the file's own bytes.
 */
#include <chrono>
#include <string>
#include <thread>

#include "document_state/document.h"
#include "src/effect_documents/particle_file_format.h"
#include "tests/document_state_fixture.h"

namespace document_state_test {
namespace {

using document_state::PollResult;
using EffectDocument = document_state::Document<brinmote::ParticleEffect>;

using EffectDocumentTest = TempFolder;

TEST_F(EffectDocumentTest, SavedEffectOpensAsTheSameEffect) {
    brinmote::ParticleEffect effect;
    effect.texture = "circle";
    effect.rate = 80.0f;
    effect.blend = brinmote::BlendMode::Additive;
    EffectDocument document = EffectDocument::create(effect);
    const std::filesystem::path target = files / "effect.particle";
    ASSERT_TRUE(document.save_as(target).has_value());
    EXPECT_EQ(read_text(target), brinmote::to_text(effect));

    auto opened = EffectDocument::open(target);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->value(), effect);
    EXPECT_EQ(opened->disk_text(), read_text(target));
}

TEST_F(EffectDocumentTest, DiskTextIsTheCanonicalTextNotTheBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        brinmote::ParticleEffect expected;
    };
    brinmote::ParticleEffect fast;
    fast.rate = 12.5f;
    // The invalid bytes follow a readable rate line, yet the whole file counts as empty, so the
    // default effect is expected and not rate 12.5.
    const Case cases[] = {
        {"not UTF-8", "rate 12.5\n\xff\xfe\n", brinmote::ParticleEffect{}},
        {"extra blank lines", "\n\n" + brinmote::to_text(fast) + "\n\n\n", fast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path target = files / "effect.particle";
        write_text(target, c.bytes);
        auto opened = EffectDocument::open(target);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(opened->value(), c.expected);
        EXPECT_EQ(opened->disk_text(), brinmote::to_text(c.expected));
        // Makes sure the row's bytes differ from the canonical text, without which the check above
        // would prove little.
        EXPECT_NE(opened->disk_text(), c.bytes);
    }
}

TEST_F(EffectDocumentTest, ExternalChangeReloadsWhileThePanelHoldsWriteAccess) {
    const std::filesystem::path target = files / "effect.particle";
    write_text(target, brinmote::to_text(brinmote::ParticleEffect{}));
    auto opened = EffectDocument::open(target);
    ASSERT_TRUE(opened.has_value());
    EffectDocument document = std::move(*opened);

    brinmote::ParticleEffect changed;
    changed.rate = 99.0f;
    write_text(target, brinmote::to_text(changed));
    PollResult result = PollResult::Unchanged;
    // 2500 rounds of at least 2 ms give the change 5 seconds or more to be noticed; the loop ends
    // at the first result other than Unchanged.
    for (int frame = 0; frame < 2500 && result == PollResult::Unchanged; ++frame) {
        result = document.poll();
        (void)document.value_mut();  // the parameter section takes write access every frame
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(result, PollResult::Reloaded);
    // Write access was taken once more after the reload, in the same round, and must have left the
    // loaded value as it was.
    EXPECT_EQ(document.value(), changed);
}

}  // namespace
}  // namespace document_state_test
