// The preview's playback arithmetic: the simulation step of a frame and the requests.
#include "editor/src/app/playback.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace brinmote_editor {
namespace {

TEST(Playback, TheStepFollowsPauseStepAndTimeScale) {
    struct Case {
        Playback playback;
        float frame_time;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {{}, 0.02f, 0.02f},
        {{}, 5.0f, 0.1f},  // a stalled frame never jumps further than the longest step
        {{.time_scale = 0.5f}, 0.02f, 0.01f},
        {{.time_scale = 4.0f}, 0.02f, 0.08f},
        {{.time_scale = 4.0f}, 0.05f, 0.1f},  // the cap holds scaled steps too
        {{.time_scale = 0.1f}, 0.5f, 0.05f},
        {{.time_scale = 100.0f}, 0.01f, 0.04f},  // out of range: taken as 4
        {{.time_scale = 0.0f}, 0.1f, 0.01f},     // and as 0.1
        {{.paused = true}, 0.02f, 0.0f},
        {{.paused = true}, 5.0f, 0.0f},
        {{.paused = true, .time_scale = 4.0f, .step = true}, 0.02f, 1.0f / 60.0f},
        {{.paused = true, .step = true}, 0.5f, 1.0f / 60.0f},
        {{}, -1.0f, 0.0f},
        {{}, nan, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(playback_step(c.playback, c.frame_time), c.expected)
            << "paused " << c.playback.paused << " step " << c.playback.step << " scale "
            << c.playback.time_scale << " frame " << c.frame_time;
    }
}

TEST(Playback, AStepIsTakenOnlyWhilePaused) {
    Playback playback;
    request_step(playback);
    EXPECT_FALSE(playback.step);
    EXPECT_FALSE(playback.paused);

    toggle_pause(playback);
    EXPECT_TRUE(playback.paused);
    request_step(playback);
    EXPECT_TRUE(playback.step);
    // Playing drops a step not yet taken.
    toggle_pause(playback);
    EXPECT_FALSE(playback.paused);
    EXPECT_FALSE(playback.step);
}

}  // namespace
}  // namespace brinmote_editor
