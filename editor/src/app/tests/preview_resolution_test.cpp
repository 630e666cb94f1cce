// The preview's render scale and the Auto controller, fed frame times by hand.
#include "editor/src/app/preview_resolution.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace brinmote_editor {
namespace {

// Feeds `frames` frames of `frame` seconds, of which the pass takes `pass_share`.
AutoResolution feed(AutoResolution state, int frames, float frame, float pass_share = 1.0f) {
    for (int i = 0; i < frames; ++i) {
        state = next_auto_resolution(state, frame, frame * pass_share);
    }
    return state;
}

// Frame times of a preview whose fill shrinks with the scale: `rest` seconds that no scale
// changes, plus `fill` seconds at full size, a quarter of it at each finer level.
struct FillModel {
    float rest;
    float fill;
    float at(int level) const { return rest + fill * level_scale(level) * level_scale(level); }
};

// Feeds `frames` frames of the model at whatever level Auto is at.
AutoResolution feed_model(AutoResolution state, int frames, FillModel model) {
    for (int i = 0; i < frames; ++i) {
        const float frame = model.at(state.level);
        state = next_auto_resolution(state, frame, frame);
    }
    return state;
}

TEST(PreviewResolution, FixedSettingsScaleBySetFractions) {
    const AutoResolution quarter{.level = 2};
    EXPECT_EQ(resolution_scale(PreviewResolution::Full, quarter), 1.0f);
    EXPECT_EQ(resolution_scale(PreviewResolution::Half, quarter), 0.5f);
    EXPECT_EQ(resolution_scale(PreviewResolution::Quarter, {}), 0.25f);
    EXPECT_EQ(resolution_scale(PreviewResolution::Eighth, {}), 0.125f);
    EXPECT_EQ(resolution_scale(PreviewResolution::Auto, quarter), 0.25f);
    EXPECT_EQ(resolution_scale(PreviewResolution::Auto, {}), 1.0f);
}

TEST(PreviewResolution, ScaledSizesRoundAndKeepAPixel) {
    struct Case {
        PixelSize size;
        float scale;
        PixelSize expected;
    };
    for (const Case& c : {Case{{1280, 800}, 0.5f, {640, 400}}, Case{{1001, 3}, 0.5f, {501, 2}},
                          Case{{7, 1}, 0.125f, {1, 1}}, Case{{1, 1}, 1.0f, {1, 1}},
                          Case{{4000000000u, 9}, 1.0f, {4000000000u, 9}}}) {
        EXPECT_EQ(scaled_size(c.size, c.scale), c.expected)
            << c.size.width << " x " << c.size.height << " at " << c.scale;
    }
}

TEST(AutoResolution, FastFramesStayAtFull) {
    const AutoResolution state = feed({}, 600, 1.0f / 60.0f);
    EXPECT_EQ(state.level, 0);
}

TEST(AutoResolution, SlowFramesStepDownOneLevelPerWindow) {
    AutoResolution state;
    // 60 ms frames, all of it fill: the first judgement comes once a quarter of a second is
    // measured, and each step judges a window of its own.
    const FillModel model{0.0f, 0.06f};
    std::vector<int> seen;
    for (int i = 0; i < 12; ++i) {
        const float frame = model.at(state.level);
        state = next_auto_resolution(state, frame, frame);
        seen.push_back(state.level);
    }
    EXPECT_EQ(seen[3], 0);
    EXPECT_EQ(seen[4], 1);  // 5 frames, 0.3 s
    // At a half, 15 ms frames: the step paid, and there is no reason to go further.
    EXPECT_EQ(seen[11], 1);
    // Past the combo's coarsest entry, Auto goes on to a sixteenth and a thirty-second, for
    // effects that an eighth cannot carry.
    state = feed_model({}, 200, {0.0f, 40.0f});
    EXPECT_EQ(state.level, k_coarsest_level);
    EXPECT_EQ(resolution_scale(PreviewResolution::Auto, state), 1.0f / 32.0f);
    EXPECT_EQ(feed_model(state, 100, {0.0f, 40.0f}).level, k_coarsest_level);
}

TEST(AutoResolution, AStepThatDoesNotCutTheFrameIsUndoneAndNotTriedAgain) {
    struct Case {
        const char* name;
        FillModel model;
        int settles_at;
    };
    const Case cases[] = {
        // Frames of 30 ms that no scale changes, and 60 ms of fill at full size: a half and a
        // quarter pay, an eighth saves less than a fifth of the frame.
        {"fill, then a floor", {0.03f, 0.06f}, 2},
        // Slow frames that the scale does not change at all (a slow machine's controls).
        {"no fill at all", {0.05f, 0.0f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoResolution state = feed_model({}, 200, c.model);
        EXPECT_EQ(state.level, c.settles_at);
        // It stays there, however long the frames stay as they are.
        for (int i = 0; i < 2000; ++i) {
            state = feed_model(state, 1, c.model);
            ASSERT_EQ(state.level, c.settles_at) << "frame " << i;
        }
    }
}

TEST(AutoResolution, ALoadThatGrowsWellPastTheLimitTriesCoarserLevelsAgain) {
    AutoResolution state = feed_model({}, 200, {0.03f, 0.06f});
    ASSERT_EQ(state.level, 2);
    // A little slower: the limit holds.
    EXPECT_EQ(feed_model(state, 400, {0.04f, 0.06f}).level, 2);
    // Ten times the fill: coarser levels pay again, down to an eighth (39 ms); a sixteenth would
    // save less than a fifth of that.
    state = feed_model(state, 400, {0.03f, 0.6f});
    EXPECT_EQ(state.level, 3);
}

TEST(AutoResolution, OneVerySlowFrameIsNotEnough) {
    // A frame of a whole second counts only with a second frame in its window.
    AutoResolution state = next_auto_resolution({}, 1.0f, 1.0f);
    EXPECT_EQ(state.level, 0);
    state = next_auto_resolution(state, 1.0f, 1.0f);
    EXPECT_EQ(state.level, 1);
    // A late frame among quick ones averages out.
    state = feed({}, 10, 1.0f / 60.0f);
    state = next_auto_resolution(state, 0.12f, 0.12f);
    state = feed(state, 10, 1.0f / 60.0f);
    EXPECT_EQ(state.level, 0);
}

TEST(AutoResolution, SlowFramesThatThePassDoesNotCauseKeepTheScale) {
    // 50 ms frames whose pass takes a tenth: a smaller target would not help.
    EXPECT_EQ(feed({}, 100, 0.05f, 0.1f).level, 0);
    EXPECT_EQ(feed({}, 5, 0.05f, 0.3f).level, 1);
}

TEST(AutoResolution, StepsBackUpWithRoomAfterTheHold) {
    AutoResolution state{.level = 2};
    // 15 ms frames: room to spare. One level per held second, not sooner.
    state = feed(state, 66, 0.015f);  // 0.99 s
    EXPECT_EQ(state.level, 2);
    state = feed(state, 1, 0.015f);
    EXPECT_EQ(state.level, 1);
    state = feed(state, 67, 0.015f);
    EXPECT_EQ(state.level, 0);
}

TEST(AutoResolution, FramesJustUnderTheBudgetNeitherStepUpNorDown) {
    // 25 ms: inside the budget, but without the room a finer level needs.
    EXPECT_EQ(feed({.level = 1}, 400, 0.025f).level, 1);
    EXPECT_EQ(feed({}, 400, 0.025f).level, 0);
}

TEST(AutoResolution, AFinerLevelThatFailsWaitsLongerEachTime) {
    // Half has room (15 ms) but full does not (40 ms): every trial of full is followed by a
    // return to half, and the waits between trials double up to the maximum.
    AutoResolution state{.level = 1};
    std::vector<float> waits;
    float waited = 0.0f;
    for (int trial = 0; trial < 8; ++trial) {
        while (state.level == 1) {
            state = next_auto_resolution(state, 0.015f, 0.015f);
            waited += 0.015f;
        }
        waits.push_back(waited);
        waited = 0.0f;
        ASSERT_EQ(state.level, 0);
        state = feed(state, 7, 0.04f);
        ASSERT_EQ(state.level, 1) << "trial " << trial;
    }
    EXPECT_NEAR(waits[0], 1.0f, 0.02f);
    EXPECT_NEAR(waits[1], 2.0f, 0.02f);
    EXPECT_NEAR(waits[2], 4.0f, 0.02f);
    EXPECT_NEAR(waits[4], 16.0f, 0.02f);
    EXPECT_NEAR(waits[7], 16.0f, 0.02f);
}

TEST(AutoResolution, ALoadThatGrowsAfterAHeldLevelStartsTheWaitsAfresh) {
    AutoResolution state{.level = 1, .hold = 8.0f};
    // Full held a whole window, then the effect got heavier.
    state = feed(state, 534, 0.015f);  // 8 s of room: full is tried
    ASSERT_EQ(state.level, 0);
    state = feed(state, 534, 0.015f);  // and holds
    ASSERT_FALSE(state.trying_finer);
    state = feed(state, 7, 0.04f);
    EXPECT_EQ(state.level, 1);
    EXPECT_EQ(state.hold, k_base_hold);
}

TEST(AutoResolution, FramesOfNoTimeAreIgnored) {
    const AutoResolution start{.level = 2};
    EXPECT_EQ(next_auto_resolution(start, 0.0f, 0.0f), start);
    EXPECT_EQ(next_auto_resolution(start, -1.0f, 0.5f), start);
}

}  // namespace
}  // namespace brinmote_editor
