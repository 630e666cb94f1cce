// The readout's averages: frame time and rate over half a second, the costs, and the slow-motion
// ratio when the longest step holds the effect back.
#include "editor/src/app/live_figures.h"

#include <gtest/gtest.h>

#include <limits>

namespace brinmote_editor {
namespace {

// `count` frames of `frame_time` seconds each, running at time scale `scale` with steps capped
// at 0.1 s.
void run_frames(FigureAverager& averager, int count, float frame_time, float scale = 1.0f,
                float simulation = 0.002f, float render = 0.004f) {
    for (int i = 0; i < count; ++i) {
        const float intended = frame_time * scale;
        add_frame(averager, {.frame_time = frame_time,
                             .simulated = std::min(intended, 0.1f),
                             .intended = intended,
                             .simulation = simulation,
                             .render = render,
                             .running = true});
    }
}

TEST(LiveFigures, HalfASecondOfFramesIsOneReading) {
    FigureAverager averager;
    run_frames(averager, 32, 1.0f / 64.0f);  // exactly half a second
    ASSERT_TRUE(averager.reading.has_value());
    const TimingFigures figures = current_figures(averager);
    EXPECT_FLOAT_EQ(figures.fps, 64.0f);
    EXPECT_FLOAT_EQ(figures.frame_ms, 15.625f);
    EXPECT_FLOAT_EQ(figures.simulation_ms, 2.0f);
    EXPECT_FLOAT_EQ(figures.render_ms, 4.0f);
    EXPECT_FALSE(figures.slow.has_value());

    // The reading holds while the next half second gathers, so it does not flicker.
    run_frames(averager, 10, 0.03f);
    EXPECT_EQ(current_figures(averager), figures);
    run_frames(averager, 7, 0.03f);  // 0.51 s
    EXPECT_NEAR(current_figures(averager).frame_ms, 30.0f, 1e-3f);
    EXPECT_NEAR(current_figures(averager).fps, 33.333f, 1e-2f);
}

TEST(LiveFigures, BeforeTheFirstReadingTheFramesSoFarShow) {
    FigureAverager averager;
    EXPECT_EQ(current_figures(averager), TimingFigures{});
    run_frames(averager, 3, 0.02f);
    EXPECT_FALSE(averager.reading.has_value());
    EXPECT_NEAR(current_figures(averager).fps, 50.0f, 1e-3f);
}

TEST(LiveFigures, TheCapShowsAsSlowMotion) {
    struct Case {
        float frame_time;
        float scale;
        std::optional<float> slow;
    };
    const Case cases[] = {
        {0.25f, 1.0f, 0.4f},  // 4 fps: 0.1 s of effect per 0.25 s
        {1.0f, 1.0f, 0.1f},
        {0.05f, 4.0f, 2.0f},  // asked for 4x, capped to 2x real time
        {0.1f, 1.0f, std::nullopt},
        {0.05f, 2.0f, std::nullopt},
        {1.0f, 0.1f, std::nullopt},  // slow by choice, not by the cap
        {0.02f, 1.0f, std::nullopt},
        {0.102f, 1.0f, std::nullopt},  // just over the cap: would read "slow: 1.0x"
        {0.11f, 1.0f, 0.1f / 0.11f},
    };
    for (const Case& c : cases) {
        FigureAverager averager;
        run_frames(averager, 40, c.frame_time, c.scale);
        const TimingFigures figures = current_figures(averager);
        ASSERT_EQ(figures.slow.has_value(), c.slow.has_value()) << c.frame_time << " " << c.scale;
        if (c.slow) {
            EXPECT_NEAR(*figures.slow, *c.slow, 1e-4f) << c.frame_time << " " << c.scale;
        }
    }
}

TEST(LiveFigures, PausedFramesCountForTheRateButNotForSlowMotion) {
    FigureAverager averager;
    for (int i = 0; i < 4; ++i) {
        add_frame(averager, {.frame_time = 0.25f, .intended = 0.25f, .running = false});
    }
    const TimingFigures figures = current_figures(averager);
    EXPECT_FLOAT_EQ(figures.fps, 4.0f);
    EXPECT_FALSE(figures.slow.has_value());
}

TEST(LiveFigures, NonsenseTimesAreLeftOut) {
    FigureAverager averager;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    add_frame(averager, {.frame_time = nan, .simulation = -1.0f, .render = nan, .running = true});
    run_frames(averager, 1, 0.02f);
    const TimingFigures figures = current_figures(averager);
    EXPECT_NEAR(figures.frame_ms, 10.0f, 1e-4f);  // two frames in 0.02 s
    EXPECT_NEAR(figures.render_ms, 2.0f, 1e-4f);
}

}  // namespace
}  // namespace brinmote_editor
