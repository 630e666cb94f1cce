/*
 * Checks, with made-up times instead of a real clock or GPU, how a surface status becomes the step
 * for a frame and how repeated losses are paced. The tests pass one SurfaceRecovery through
 * next_surface_step and, when the answer is recreate, through note_recreation with the outcome at
 * the same time point. That object carries the state between frames, so the order of the calls is
 * part of what is tested.
 */
#include "gpu/surface_recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace gpu {
namespace {

using std::chrono::milliseconds;
using Time = SurfaceRecovery::Clock::time_point;

TEST(SurfaceRecovery, EachStatusHasItsStep) {
    struct Case {
        WGPUSurfaceGetCurrentTextureStatus status;
        SurfaceStep step;
    };
    const Case cases[] = {
        {WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal, SurfaceStep::draw},
        {WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal, SurfaceStep::draw},
        {WGPUSurfaceGetCurrentTextureStatus_Outdated, SurfaceStep::reconfigure},
        {WGPUSurfaceGetCurrentTextureStatus_Lost, SurfaceStep::recreate},
        {WGPUSurfaceGetCurrentTextureStatus_Error, SurfaceStep::recreate},
        {WGPUSurfaceGetCurrentTextureStatus_Timeout, SurfaceStep::skip},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh recovery. Lost and Error both expect recreate at the same time
        // point, and an attempt remembered from one case could turn the next into a skip.
        SurfaceRecovery recovery;
        EXPECT_EQ(next_surface_step(recovery, c.status, Time{}), c.step) << c.status;
    }
}

// A surface lost at 0 ms whose re-creation keeps failing, one frame every 100 ms for three
// seconds: one attempt a second, the failure printed once.
TEST(SurfaceRecovery, AFailingRecreationIsReportedOnceAndTriedOnceASecond) {
    SurfaceRecovery recovery;
    std::vector<int> attempts;
    int reports = 0;
    // The end is inclusive, so the frame at 3000 ms gets its attempt; of the 31 frames, 4 recreate
    // and 27 do not.
    for (int ms = 0; ms <= 3000; ms += 100) {
        const Time now = Time{} + milliseconds(ms);
        if (next_surface_step(recovery, WGPUSurfaceGetCurrentTextureStatus_Lost, now) ==
            SurfaceStep::recreate) {
            attempts.push_back(ms);
            // A true result means the failure is to be printed and adds 1, so the sum counts the
            // printed reports.
            reports += note_recreation(recovery, false, now);
        }
    }
    EXPECT_EQ(attempts, (std::vector<int>{0, 1000, 2000, 3000}));
    EXPECT_EQ(reports, 1);
}

TEST(SurfaceRecovery, AFrameDrawnEndsTheRecoveryAndTheNextLossIsTriedAndReportedAfresh) {
    SurfaceRecovery recovery;
    const Time start{};
    ASSERT_EQ(next_surface_step(recovery, WGPUSurfaceGetCurrentTextureStatus_Lost, start),
              SurfaceStep::recreate);
    EXPECT_TRUE(note_recreation(recovery, false, start));
    // Made again a second later; the new surface draws.
    const Time later = start + milliseconds(1000);
    ASSERT_EQ(next_surface_step(recovery, WGPUSurfaceGetCurrentTextureStatus_Lost, later),
              SurfaceStep::recreate);
    // A successful re-creation gives nothing to print, even right after a reported failure.
    EXPECT_FALSE(note_recreation(recovery, true, later));
    EXPECT_EQ(next_surface_step(recovery, WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal,
                                later + milliseconds(16)),
              SurfaceStep::draw);
    // Lost again at once: no waiting for the second to pass, and a new failure is printed.
    const Time again = later + milliseconds(32);
    // Only 32 ms have passed since the attempt at 1000 ms, so recreate is expected here because
    // the frame drawn at 1016 ms ended the earlier recovery.
    ASSERT_EQ(next_surface_step(recovery, WGPUSurfaceGetCurrentTextureStatus_Lost, again),
              SurfaceStep::recreate);
    EXPECT_TRUE(note_recreation(recovery, false, again));
}

TEST(SurfaceRecovery, ASurfaceStillLostAfterARecreationWaitsForTheNextSecond) {
    SurfaceRecovery recovery;
    const Time start{};
    ASSERT_EQ(next_surface_step(recovery, WGPUSurfaceGetCurrentTextureStatus_Lost, start),
              SurfaceStep::recreate);
    EXPECT_FALSE(note_recreation(recovery, true, start));
    // A re-creation that succeeded does not lift the wait while no frame has been drawn. The limit
    // is inclusive: 999 ms after the attempt is still a skip, 1000 ms is not.
    EXPECT_EQ(next_surface_step(recovery, WGPUSurfaceGetCurrentTextureStatus_Lost,
                                start + milliseconds(999)),
              SurfaceStep::skip);
    EXPECT_EQ(next_surface_step(recovery, WGPUSurfaceGetCurrentTextureStatus_Lost,
                                start + milliseconds(1000)),
              SurfaceStep::recreate);
    // An outdated surface is reconfigured whatever the recovery's state.
    EXPECT_EQ(next_surface_step(recovery, WGPUSurfaceGetCurrentTextureStatus_Outdated,
                                start + milliseconds(1001)),
              SurfaceStep::reconfigure);
}

}  // namespace
}  // namespace gpu
