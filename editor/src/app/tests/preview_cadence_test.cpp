#include "editor/src/app/preview_cadence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace brinmote_editor {
namespace {

// A frame loop whose frames take `ui` seconds, plus `preview` when they draw the preview.
struct Loop {
    float ui = 0.02f;
    float preview = 0.0f;
    float own_share = 1.0f;  // of `preview`, what the preview's own calls measure
    PreviewCadence cadence;
    float last_frame = 0.0f;
    std::vector<bool> drew;  // per frame
    float capped = 0.0f;     // real time the frames took, each at most the longest step
    float covered = 0.0f;    // what the preview frames handed to the simulation

    void run(int frames, bool input = false) {
        for (int i = 0; i < frames; ++i) {
            const CadenceTurn turn = take_cadence_turn(cadence, last_frame, input);
            capped += std::min(last_frame, 0.1f);
            covered += turn.elapsed;
            drew.push_back(turn.draw);
            if (turn.draw) {
                preview_drawn(cadence, own_share * preview);
            }
            last_frame = ui + (turn.draw ? preview : 0.0f);
        }
    }
    // Frames between the last two preview frames.
    int gap() const {
        int last = -1, before = -1;
        for (int i = 0; i < int(drew.size()); ++i) {
            if (drew[i]) {
                before = last;
                last = i;
            }
        }
        return last - before;
    }
};

Loop with_preview(float preview) {
    Loop loop;
    loop.preview = preview;
    return loop;
}

TEST(PreviewCadence, ASlowPreviewIsDrawnEveryNthFrameSoItsCostPerFrameStaysWithinTheBudget) {
    struct Case {
        float preview;
        int every;
    };
    const Case cases[] = {
        {0.0f, 1},
        {0.03f, 1},
        {0.06f, 2},
        {0.2f, 4},
        {0.49f, 10},
        {1.0f, 20},
        {10.0f, k_most_frames_per_preview},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preview);
        Loop loop = with_preview(c.preview);
        loop.run(200);
        EXPECT_EQ(loop.cadence.every, c.every);
        EXPECT_EQ(loop.gap(), c.every);
        if (c.every > 1) {
            EXPECT_NEAR(preview_cost(loop.cadence), c.preview, 1e-4f);
        }
    }
}

TEST(PreviewCadence, WhatFramesWithThePreviewTakeLongerCountsOnceFramesWithoutItWereSeen) {
    // Half of the preview's time is spent where its own calls do not see it (a software GPU
    // finishing the pass later): its own half alone is over the budget, and once frames without
    // it were seen, all of it counts.
    Loop seen = with_preview(0.2f);
    seen.own_share = 0.5f;
    seen.run(100);
    EXPECT_EQ(seen.cadence.every, 4);
    // Its own part within the budget: nothing tells that the rest is the preview's.
    Loop unseen = with_preview(0.2f);
    unseen.own_share = 0.1f;
    unseen.run(100);
    EXPECT_EQ(unseen.cadence.every, 1);
}

TEST(PreviewCadence, TheSimulationIsHandedTheRealTimeThatPassedEachFrameCappedAtTheLongestStep) {
    for (const float preview : {0.01f, 0.05f, 0.2f, 1.0f}) {
        SCOPED_TRACE(preview);
        Loop loop = with_preview(preview);
        loop.run(20);
        const float capped = loop.capped;
        const float handed = loop.covered + loop.cadence.elapsed;
        loop.run(100);
        // The frames since the last preview frame are handed over by the next one.
        EXPECT_NEAR(loop.covered + loop.cadence.elapsed - handed, loop.capped - capped, 1e-3f);
    }
}

TEST(PreviewCadence, TheCadenceFollowsTheCostBackDownWithRoomToSpare) {
    Loop loop = with_preview(0.2f);
    loop.run(100);
    ASSERT_EQ(loop.cadence.every, 4);
    loop.preview = 0.13f;  // three would do, but only just
    loop.run(100);
    EXPECT_EQ(loop.cadence.every, 4);
    loop.preview = 0.07f;
    loop.run(100);
    EXPECT_EQ(loop.cadence.every, 2);
    loop.preview = 0.01f;
    loop.run(100);
    EXPECT_EQ(loop.cadence.every, 1);
}

TEST(PreviewCadence, InputHoldsASlowPreviewBackForABoundedTime) {
    Loop slow = with_preview(0.2f);
    slow.run(100);
    ASSERT_EQ(slow.cadence.every, 4);
    slow.run(100, true);
    EXPECT_EQ(slow.gap(), 4 * k_input_hold_cadences);
    slow.run(100);
    EXPECT_EQ(slow.gap(), 4);

    // A preview within the budget is drawn in every frame, input or not.
    Loop fast = with_preview(0.01f);
    fast.run(20, true);
    EXPECT_EQ(fast.gap(), 1);
}

TEST(PreviewCadence, InputHoldsBackAnImageDrawnOverSeveralFramesAtEveryFrame) {
    // Each part of the image fits the budget, so the cadence stays at every frame; the frames
    // that answer a click still skip the part, for a bounded time.
    Loop spread = with_preview(0.03f);
    spread.cadence.spreading = true;
    spread.run(20);
    ASSERT_EQ(spread.cadence.every, 1);
    EXPECT_EQ(spread.gap(), 1);
    spread.run(20, true);
    EXPECT_EQ(spread.gap(), k_input_hold_cadences);
    spread.run(5);
    EXPECT_EQ(spread.gap(), 1);
}

TEST(PreviewCadence, CatchingUpStepsNoFurtherThanTheLongestStep) {
    struct Case {
        float elapsed;
        CatchUp steps;
    };
    const Case cases[] = {
        {0.0f, {1, 0.0f}},
        {0.016f, {1, 0.016f}},
        {0.1f, {1, 0.1f}},
        {0.25f, {3, 0.25f / 3.0f}},
        {0.8f, {8, 0.1f}},
        {1.6f, {16, 0.1f}},
        {5.0f, {k_most_catch_up_steps, 0.1f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        const CatchUp got = catch_up(c.elapsed);
        EXPECT_EQ(got.steps, c.steps.steps);
        EXPECT_FLOAT_EQ(got.each, c.steps.each);
    }
}

}  // namespace
}  // namespace brinmote_editor
