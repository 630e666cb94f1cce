// The record of uncaptured GPU errors stays bounded and the printed lines few, whatever the
// device reports every frame.

#include "gpu/error_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace gpu {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;
using Time = std::chrono::steady_clock::time_point;

TEST(ErrorSink, AnErrorRepeatedEveryFrameIsKeptAndPrintedOnce) {
    ErrorSink sink;
    ::testing::internal::CaptureStderr();
    for (int frame = 0; frame < 1000; ++frame) {
        sink.record(ErrorKind::validation, "buffer is destroyed");
    }
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "GPU validation error: buffer is destroyed\n");
    ASSERT_EQ(sink.errors().size(), 1u);
    EXPECT_EQ(sink.errors()[0].message, "buffer is destroyed");
    EXPECT_FALSE(sink.empty());
}

TEST(ErrorSink, KeepsTheFirstTwentyDistinctErrors) {
    ErrorSink sink;
    sink.echo = false;
    for (int i = 0; i < 500; ++i) {
        sink.record(ErrorKind::validation, "error " + std::to_string(i));
    }
    ASSERT_EQ(sink.errors().size(), 20u);
    EXPECT_EQ(sink.errors().front().message, "error 0");
    EXPECT_EQ(sink.errors().back().message, "error 19");
    EXPECT_EQ(sink.unkept(), 480u);
    // The same words from another kind of error are another error.
    ErrorSink kinds;
    kinds.echo = false;
    kinds.record(ErrorKind::validation, "lost");
    kinds.record(ErrorKind::device_lost, "lost");
    EXPECT_EQ(kinds.errors().size(), 2u);
}

// The lines `note` returns for errors arriving at the given times after a start.
std::vector<std::string> lines_for(ErrorSink& sink, const std::vector<milliseconds>& times,
                                   const std::vector<std::string>& messages) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (auto line = sink.note(ErrorKind::validation, messages[i % messages.size()],
                                  Time{} + times[i])) {
            lines.push_back(*line);
        }
    }
    return lines;
}

TEST(ErrorSink, TheRestIsCountedOnOneLineAMinuteAtMost) {
    ErrorSink sink;
    // One error a second, from 0 to 181 seconds.
    std::vector<milliseconds> times;
    for (int second = 0; second <= 181; ++second) {
        times.push_back(seconds(second));
    }
    const std::vector<std::string> lines = lines_for(sink, times, {"stale view"});
    const std::string rest = " more since the last report (repeats, or beyond the first 20)";
    // Counting starts with the first repeat, at 1 s; each count covers the minute since.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"GPU validation error: stale view", "GPU errors: 61" + rest,
                                        "GPU errors: 60" + rest, "GPU errors: 60" + rest}));
    EXPECT_EQ(sink.errors().size(), 1u);
    EXPECT_EQ(sink.unkept(), 181u);

    // After a quiet spell the next repeat is counted at once: a minute has passed.
    EXPECT_EQ(sink.note(ErrorKind::validation, "stale view", Time{} + minutes(10)),
              "GPU errors: 1" + rest);
}

TEST(ErrorSink, NewErrorsArePrintedAtOnceUntilTwentyAreKept) {
    ErrorSink sink;
    std::vector<std::string> messages;
    std::vector<milliseconds> times;
    for (int i = 0; i < 30; ++i) {
        messages.push_back("error " + std::to_string(i));
        times.push_back(milliseconds(i));
    }
    const std::vector<std::string> lines = lines_for(sink, times, messages);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines.back(), "GPU validation error: error 19");

    // The ten beyond are counted once a minute has passed since the first of them.
    EXPECT_EQ(sink.note(ErrorKind::internal, "late", Time{} + seconds(59)), std::nullopt);
    EXPECT_EQ(sink.note(ErrorKind::internal, "late", Time{} + seconds(61)),
              "GPU errors: 12 more since the last report (repeats, or beyond the first 20)");
    EXPECT_EQ(sink.note(ErrorKind::internal, "late", Time{} + seconds(62)), std::nullopt);
}

TEST(ErrorSink, ClearForgetsEverything) {
    ErrorSink sink;
    sink.echo = false;
    for (int i = 0; i < 30; ++i) {
        sink.record(ErrorKind::validation, "error " + std::to_string(i));
    }
    sink.clear();
    EXPECT_TRUE(sink.empty());
    EXPECT_EQ(sink.unkept(), 0u);
    EXPECT_EQ(sink.note(ErrorKind::validation, "error 0", Time{} + minutes(5)),
              "GPU validation error: error 0");
}

}  // namespace
}  // namespace gpu
