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

struct Case {
    const char* name;
    std::vector<Phase> phases;
    std::string paths;  // the path of each frame: S one thread, T the pool
};

TEST(SplitChoice, FrameTimesDecideThePathWithHysteresis) {
    const SplitTuning tuning{
        .probe_every = std::chrono::seconds{1}, .probe_frames = 2, .margin = 0.1};
    const std::vector<Case> cases = {
        // Compared at once, the pool first; it wins, and is compared again a second later.
        {"the pool twice as fast takes over",
         {{18, milliseconds{10}, milliseconds{5}}},
         "TSTS"
         "TTTTTTTTTT"
         "STST"},
        {"a slower pool stays out",
         {{6, milliseconds{10}, milliseconds{12}}},
         "TSTS"
         "SS"},
        {"a pool faster by less than the margin stays out",
         {{6, milliseconds{10}, microseconds{9500}}},
         "TSTS"
         "SS"},
        {"load arrives: the next comparison goes back to one thread",
         {{6, milliseconds{10}, milliseconds{5}}, {14, milliseconds{10}, milliseconds{20}}},
         "TSTSTT"
         "TTTTTTTT"
         "STST"
         "SS"},
        {"a kept pool slower by less than the margin stays",
         {{6, milliseconds{10}, milliseconds{5}}, {12, milliseconds{10}, microseconds{10500}}},
         "TSTSTT"
         "TTTTTTTT"
         "STST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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

TEST(SplitChoice, PathsAreComparedPerItem) {
    // The pool's frames handled three times the items in twice the time: it is cheaper.
    const SplitTuning tuning{
        .probe_every = std::chrono::seconds{1}, .probe_frames = 1, .margin = 0.1};
    SplitChoice choice;
    ASSERT_EQ(next_split(choice, nanoseconds{0}, tuning), SplitPath::threaded);
    record_split(choice, SplitPath::threaded, 3000, milliseconds{20}, milliseconds{20}, tuning);
    ASSERT_EQ(next_split(choice, milliseconds{20}, tuning), SplitPath::single);
    record_split(choice, SplitPath::single, 1000, milliseconds{10}, milliseconds{30}, tuning);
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
    EXPECT_EQ(next_split(choice, milliseconds{1004}, tuning), SplitPath::threaded);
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
