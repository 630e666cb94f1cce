/*
 * Checks the limit on how many particles the preview may hold: deriving it from the device's
 * largest buffer, applying it to an effect, lowering it when memory runs out and telling the user
 * about it. The status text depends on the program-wide language, so that test sets it first and
 * puts English back at the end.
 */
#include "editor/src/app/preview_budget.h"

#include <gtest/gtest.h>

#include "editor/src/locale/locale.h"

namespace brinmote_editor {
namespace {

TEST(PreviewBudget, TheDeviceBudgetKeepsThePowerOfTwoInstanceBufferWithinTheLargestBuffer) {
    // 64 bytes per particle; 256 MiB is WebGPU's default largest buffer.
    EXPECT_EQ(device_particle_budget(268435456), 4194304u);
    // The extra 1000 bytes would hold 15 more particles, but the next power of two no longer fits.
    EXPECT_EQ(device_particle_budget(268435456 + 1000), 4194304u);
    // 2^40 / 64 is 2^34, which needs more than 32 bits.
    EXPECT_EQ(device_particle_budget(std::uint64_t{1} << 40), (std::uint64_t{1} << 40) / 64);
    EXPECT_EQ(device_particle_budget(63), 0u);
}

TEST(PreviewBudget, TheEffectKeepsItsOwnLimitWhenItIsLower) {
    brinmote::ParticleEffect effect;
    effect.max_particles = 1'000'000'000'000;
    effect.rate = 7.0f;
    const PreviewBudget budget;
    const brinmote::ParticleEffect capped = within_budget(effect, budget);
    EXPECT_EQ(capped.max_particles, preview_particle_budget);
    EXPECT_EQ(capped.rate, 7.0f);
    effect.max_particles = 300;
    EXPECT_EQ(within_budget(effect, budget).max_particles, 300u);
}

TEST(PreviewBudget, RunningOutOfMemoryHalvesWhatWasAlive) {
    struct Case {
        std::uint64_t limit;
        std::uint64_t live;
        std::uint64_t lowered;
    };
    // The lower of limit and live count is halved, a live count of 0 stands for the limit, and the
    // result is at least 1: {3, 1} halves 1 to 0 and is raised to 1.
    const Case cases[] = {
        {10'000'000, 3'000'000, 1'500'000},  // the live particles, not the limit, are too many
        {10'000'000, 10'000'000, 5'000'000},
        {1000, 5000, 500},  // more alive than the limit (a shrunk budget): from the limit
        {1000, 0, 500},     // the failure came before any particle lived
        {1, 1, 1},          // never none
        {3, 1, 1},
    };
    for (const Case& c : cases) {
        PreviewBudget budget{.limit = c.limit};
        lower_budget(budget, c.live);
        EXPECT_EQ(budget.limit, c.lowered) << c.limit << " " << c.live;
    }
}

TEST(PreviewBudget, TheStatusNamesTheLimitOnceWhileTheCapApplies) {
    set(Language::English);
    PreviewBudget budget{.limit = 1000};
    EXPECT_EQ(budget_status(budget, 1000), std::nullopt);
    EXPECT_EQ(budget_status(budget, 1001), "Preview limited to 1000 particles");
    // The cap still applies and was already reported, so nothing is said again until the limit
    // changes.
    EXPECT_EQ(budget_status(budget, 5000), std::nullopt);
    lower_budget(budget, 1000);
    EXPECT_EQ(budget_status(budget, 5000), "Preview limited to 500 particles");
    EXPECT_EQ(budget_status(budget, 400), std::nullopt);
    set(Language::German);
    EXPECT_EQ(budget_status(budget, 501), "Vorschau auf 500 Partikel begrenzt");
    set(Language::English);
}

}  // namespace
}  // namespace brinmote_editor
