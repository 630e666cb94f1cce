// The choice between one thread and the pool, driven by a fake clock: sequences of frame times
// on each path against the paths the frames ran on.

#include "src/effect/split_choice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace brinmote {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A stretch of frames, 100 ms apart, each taking these times on one thread and on the pool.
struct Phase {
    int frames = 0;
    nanoseconds single{0};
    nanoseconds threaded{0};
};

// Compared every second, two frames on each path; a comparison also waits for twice its cost.
constexpr SplitTuning k_tuning{.probe_every = std::chrono::seconds{1},
                               .probe_frames = 2,
                               .margin = 0.1,
                               .probe_cost_share = 0.5,
                               .longest_wait = std::chrono::minutes{1}};

struct Case {
    const char* name;
    std::vector<Phase> phases;
    std::string paths;  // the path of each frame: S one thread, T the pool
    SplitTuning tuning = k_tuning;
};

std::string repeated(char path, int frames) {
    return std::string(static_cast<std::size_t>(frames), path);
}

TEST(SplitChoice, FrameTimesDecideThePathWithHysteresis) {
    SplitTuning waiting_two_seconds_at_most = k_tuning;
    waiting_two_seconds_at_most.longest_wait = std::chrono::seconds{2};
    const std::vector<Case> cases = {
        // Compared at once, one thread first; the pool wins, and is compared a second later.
        {"the pool twice as fast takes over",
         {{18, milliseconds{10}, milliseconds{5}}},
         "STST"
         "TTTTTTTTTT"
         "TSTS"},
        {"a slower pool stays out",
         {{6, milliseconds{10}, milliseconds{12}}},
         "STST"
         "SS"},
        {"a pool faster by less than the margin stays out",
         {{6, milliseconds{10}, microseconds{9500}}},
         "STST"
         "SS"},
        {"load arrives: the next comparison goes back to one thread",
         {{6, milliseconds{10}, milliseconds{5}}, {14, milliseconds{10}, milliseconds{20}}},
         "STSTTT"
         "TTTTTTTT"
         "TSTS"
         "SS"},
        {"a kept pool slower by less than the margin stays",
         {{6, milliseconds{10}, milliseconds{5}}, {12, milliseconds{10}, microseconds{10500}}},
         "STSTTT"
         "TTTTTTTT"
         "TSTS"},
        // Ten times slower, the pool's first frame ends the comparison. It cost 90 ms over one
        // thread: the next comparison waits for 180 ms of work, 18 frames.
        {"a far slower pool is compared again once that costs a small share of the work",
         {{22, milliseconds{10}, milliseconds{100}}},
         "ST" + repeated('S', 18) + "ST"},
        // 390 ms over one thread would wait for 78 frames.
        {"but not later than the longest wait",
         {{27, milliseconds{10}, milliseconds{400}}},
         "ST" + repeated('S', 23) + "ST",
         waiting_two_seconds_at_most},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SplitTuning& tuning = c.tuning;
        SplitChoice choice;
        std::string paths;
        nanoseconds now{0};
        for (const Phase& phase : c.phases) {
            for (int k = 0; k < phase.frames; ++k) {
                const SplitPath path = next_split(choice, now, tuning);
                const nanoseconds took = path == SplitPath::single ? phase.single : phase.threaded;
                record_split(choice, path, 1000, took, now + took, tuning);
                paths += path == SplitPath::single ? 'S' : 'T';
                now += milliseconds{100};
            }
        }
        EXPECT_EQ(paths, c.paths);
    }
}

TEST(SplitChoice, OneFrameHeldUpByAnotherProcessDoesNotDecide) {
    const SplitTuning tuning{.probe_every = std::chrono::seconds{1}, .probe_frames = 3};
    SplitChoice choice;
    const milliseconds single[] = {milliseconds{10}, milliseconds{100}, milliseconds{10}};
    nanoseconds now{0};
    for (int k = 0; k < 6; ++k) {
        const SplitPath path = next_split(choice, now, tuning);
        ASSERT_EQ(path, k % 2 == 0 ? SplitPath::single : SplitPath::threaded) << k;
        const nanoseconds took = path == SplitPath::threaded ? milliseconds{12} : single[k / 2];
        now += took;
        record_split(choice, path, 1000, took, now, tuning);
    }
    EXPECT_EQ(choice.probe_left, 0);
    EXPECT_EQ(choice.kept, SplitPath::single);
}

TEST(SplitChoice, PathsAreComparedPerItem) {
    // The pool's frames handled three times the items in twice the time: it is cheaper.
    const SplitTuning tuning{
        .probe_every = std::chrono::seconds{1}, .probe_frames = 1, .margin = 0.1};
    SplitChoice choice;
    ASSERT_EQ(next_split(choice, nanoseconds{0}, tuning), SplitPath::single);
    record_split(choice, SplitPath::single, 1000, milliseconds{10}, milliseconds{10}, tuning);
    ASSERT_EQ(next_split(choice, milliseconds{10}, tuning), SplitPath::threaded);
    record_split(choice, SplitPath::threaded, 3000, milliseconds{20}, milliseconds{30}, tuning);
    EXPECT_EQ(choice.kept, SplitPath::threaded);
}

TEST(SplitChoice, AComparisonWhereOnePathNeverRanKeepsThePathAndWaits) {
    // The pool's frames fell back to one thread (no memory for the split's lists).
    const SplitTuning tuning{
        .probe_every = std::chrono::seconds{1}, .probe_frames = 2, .margin = 0.1};
    SplitChoice choice;
    for (int k = 0; k < 4; ++k) {
        next_split(choice, milliseconds{k}, tuning);
        record_split(choice, SplitPath::single, 1000, milliseconds{10}, milliseconds{k + 1},
                     tuning);
    }
    EXPECT_EQ(choice.kept, SplitPath::single);
    EXPECT_EQ(choice.probe_left, 0);
    EXPECT_EQ(next_split(choice, milliseconds{500}, tuning), SplitPath::single);
    EXPECT_EQ(next_split(choice, milliseconds{1004}, tuning), SplitPath::single);
    EXPECT_GT(choice.probe_left, 0);  // a comparison has begun
}

TEST(SplitChoice, SizesAPowerOfTwoApartChooseApart) {
    SplitChoices choices;
    EXPECT_EQ(&choice_for(choices, 8192), &choice_for(choices, 16383));
    EXPECT_NE(&choice_for(choices, 16383), &choice_for(choices, 16384));
    EXPECT_NE(&choice_for(choices, 0), &choice_for(choices, 1));
    EXPECT_EQ(&choice_for(choices, SIZE_MAX), &choices.back());
}

}  // namespace
}  // namespace brinmote
