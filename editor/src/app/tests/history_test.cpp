/*
 * Exercises an undo history that is a deque of whole texts plus an index to the step in use.
 * Recording adds a text after that index and discards the steps beyond it; undo and redo move the
 * index by one and hand back the text they land on, or nothing at either end. A limit on the
 * number of steps pushes out the oldest.
 */
#include "editor/src/app/history.h"

#include <gtest/gtest.h>

#include <string>

namespace brinmote_editor {
namespace {

TEST(History, StartsWithOneStepAndNothingToUndoOrRedo) {
    History history = start_history("a");
    EXPECT_EQ(current_text(history), "a");
    EXPECT_FALSE(can_undo(history));
    EXPECT_FALSE(can_redo(history));
    EXPECT_FALSE(undo(history).has_value());
    EXPECT_FALSE(redo(history).has_value());
    EXPECT_EQ(current_text(history), "a");
}

TEST(History, RecordsOnlyTextsThatDifferFromTheCurrentStep) {
    History history = start_history("a");
    EXPECT_FALSE(record(history, "a"));
    EXPECT_TRUE(record(history, "b"));
    EXPECT_FALSE(record(history, "b"));
    EXPECT_EQ(history.steps.size(), 2u);
    // Going back to an earlier text by hand is a new step, not an undo.
    EXPECT_TRUE(record(history, "a"));
    EXPECT_EQ(history.steps.size(), 3u);
}

TEST(History, UndoAndRedoWalkTheStepsBothWays) {
    History history = start_history("a");
    record(history, "b");
    record(history, "c");
    EXPECT_EQ(undo(history), "b");
    EXPECT_EQ(undo(history), "a");
    EXPECT_FALSE(undo(history).has_value());
    EXPECT_EQ(redo(history), "b");
    EXPECT_EQ(redo(history), "c");
    EXPECT_FALSE(redo(history).has_value());
    EXPECT_EQ(current_text(history), "c");
}

TEST(History, ANewStepDropsWhatRedoWouldHaveBroughtBack) {
    History history = start_history("a");
    record(history, "b");
    record(history, "c");
    undo(history);
    undo(history);
    ASSERT_TRUE(can_redo(history));
    // The same text as the current step is no new step and keeps the redo steps.
    EXPECT_FALSE(record(history, "a"));
    EXPECT_TRUE(can_redo(history));

    EXPECT_TRUE(record(history, "d"));
    EXPECT_FALSE(can_redo(history));
    // With "b" and "c" dropped, the steps are "a" and "d", so a single undo reaches "a".
    EXPECT_EQ(undo(history), "a");
    EXPECT_EQ(redo(history), "d");
    EXPECT_EQ(history.steps.size(), 2u);
}

TEST(History, KeepsAtLeastFiveHundredStepsAndDropsTheOldestBeyondItsLimit) {
    EXPECT_GE(history_limit, 500u);
    History history = start_history("0");
    // The texts run from "0" to total - 1, which is 25 more than fit. With a limit of 500 that is
    // "0" to "524", of which "25" to "524" remain: 499 undos end on "25" and the redo after them
    // gives "26".
    const int total = int(history_limit) + 25;
    for (int i = 1; i < total; ++i) {
        record(history, std::to_string(i));
    }
    EXPECT_EQ(history.steps.size(), history_limit);
    EXPECT_EQ(current_text(history), std::to_string(total - 1));
    int undone = 0;
    while (undo(history)) {
        ++undone;
    }
    EXPECT_EQ(undone, int(history_limit) - 1);
    // The oldest steps went first.
    EXPECT_EQ(current_text(history), std::to_string(total - int(history_limit)));
    EXPECT_EQ(redo(history), std::to_string(total - int(history_limit) + 1));
}

TEST(History, AStepRecordedAfterUndoAtTheLimitStillDropsFromTheFront) {
    History history = start_history("a");
    history.limit = 3;
    record(history, "b");
    record(history, "c");
    undo(history);
    record(history, "d");  // replaces "c"
    record(history, "e");  // four steps: "a" goes
    EXPECT_EQ(history.steps, (std::deque<std::string>{"b", "d", "e"}));
    // The index counts from the front, so dropping "a" has to shift it too: "e" would be at 3
    // among four steps and is at 2 among three. Left at 3, it would point past the end.
    EXPECT_EQ(history.current, 2u);
}

}  // namespace
}  // namespace brinmote_editor
