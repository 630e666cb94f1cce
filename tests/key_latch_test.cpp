// A key tapped between two frames must be seen held by one frame, whatever the frame rate.
#include "shell/key_latch.h"

#include <gtest/gtest.h>

#include <vector>

namespace motestudio {
namespace {

constexpr int k_release = 0, k_press = 1, k_repeat = 2;
constexpr int k_s = 83, k_z = 90, k_ctrl = 341;

TEST(KeyLatch, ATapBetweenFramesIsReleasedOnlyAfterOneFrameSawItHeld) {
    KeyLatch latch;
    EXPECT_TRUE(begin_latched_frame(latch).empty());
    // Ctrl+S typed quickly while a slow frame runs.
    EXPECT_TRUE(pass_key_event(latch, k_ctrl, k_press));
    EXPECT_TRUE(pass_key_event(latch, k_s, k_press));
    EXPECT_FALSE(pass_key_event(latch, k_s, k_release));
    EXPECT_FALSE(pass_key_event(latch, k_ctrl, k_release));
    // The next frame sees both held; the one after that sees them released.
    EXPECT_TRUE(begin_latched_frame(latch).empty());
    EXPECT_EQ(begin_latched_frame(latch), (std::vector<int>{k_s, k_ctrl}));
    EXPECT_TRUE(begin_latched_frame(latch).empty());
}

TEST(KeyLatch, AModifierLetGoRightAfterAQuickTapIsHeldWithIt) {
    KeyLatch latch;
    // A frame begins between the Ctrl press and the Z press of a quick Ctrl+Z.
    EXPECT_TRUE(pass_key_event(latch, k_ctrl, k_press));
    EXPECT_TRUE(begin_latched_frame(latch).empty());
    EXPECT_TRUE(pass_key_event(latch, k_z, k_press));
    EXPECT_FALSE(pass_key_event(latch, k_z, k_release));
    EXPECT_FALSE(pass_key_event(latch, k_ctrl, k_release));
    // The next frame sees Ctrl and Z held together.
    EXPECT_TRUE(begin_latched_frame(latch).empty());
    EXPECT_EQ(begin_latched_frame(latch), (std::vector<int>{k_z, k_ctrl}));
}

TEST(KeyLatch, AKeyHeldAcrossAFrameIsReleasedAtOnce) {
    KeyLatch latch;
    EXPECT_TRUE(pass_key_event(latch, k_s, k_press));
    EXPECT_TRUE(begin_latched_frame(latch).empty());  // this frame sees it held
    EXPECT_TRUE(pass_key_event(latch, k_s, k_repeat));
    EXPECT_TRUE(pass_key_event(latch, k_s, k_release));
    EXPECT_TRUE(begin_latched_frame(latch).empty());
}

TEST(KeyLatch, APressAfterAHeldBackReleaseKeepsTheKeyHeld) {
    KeyLatch latch;
    EXPECT_TRUE(pass_key_event(latch, k_s, k_press));
    EXPECT_FALSE(pass_key_event(latch, k_s, k_release));
    EXPECT_TRUE(begin_latched_frame(latch).empty());
    // Pressed again, and still down, before the held-back release was due.
    EXPECT_TRUE(pass_key_event(latch, k_s, k_press));
    EXPECT_TRUE(begin_latched_frame(latch).empty());
    EXPECT_TRUE(pass_key_event(latch, k_s, k_release));
    EXPECT_TRUE(begin_latched_frame(latch).empty());
}

TEST(KeyLatch, KeysOutsideItsRangePassUntouched) {
    KeyLatch latch;
    EXPECT_TRUE(pass_key_event(latch, -1, k_press));
    EXPECT_TRUE(pass_key_event(latch, -1, k_release));
    EXPECT_TRUE(pass_key_event(latch, k_latched_keys, k_release));
    EXPECT_TRUE(begin_latched_frame(latch).empty());
}

}  // namespace
}  // namespace motestudio
