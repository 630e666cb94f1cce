/*
 * Checks that text written to standard error is held back during a capture, returned by finishing
 * it, and that standard error works again afterwards. The last test covers the helper that folds
 * driver text into one line.
 */
#include "gpu/driver_messages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

TEST(GpuDriverMessages, CaptureTakesBufferedAndRawWritesToStandardError) {
    gpu::DriverMessageCapture capture;
    std::fprintf(stderr, "buffered %d\n", 1);
    const char raw[] = "raw write\n";
    // A write past the C library's buffer; the last byte of the array, the terminating null, is
    // left out.
    ASSERT_EQ(write(STDERR_FILENO, raw, sizeof raw - 1), static_cast<ssize_t>(sizeof raw - 1));
    EXPECT_EQ(capture.finish(), "buffered 1\nraw write\n");
    // The first call already handed over the text and ended the capture, so a second one returns
    // nothing.
    EXPECT_EQ(capture.finish(), "");
}

TEST(GpuDriverMessages, StandardErrorIsRestoredAfterTheCapture) {
    {
        gpu::DriverMessageCapture first;
        std::fprintf(stderr, "inside\n");
    }  // the destructor restores standard error as well
    std::fprintf(stderr, "between captures\n");
    gpu::DriverMessageCapture second;
    std::fprintf(stderr, "second\n");
    EXPECT_EQ(second.finish(), "second\n");
}

TEST(GpuDriverMessages, OneLineJoinsLinesAndSqueezesBlanks) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"", ""},
        {"\n\n", ""},
        {"Warning: Vulkan rejected.\n - While initializing adapter\n\n",
         "Warning: Vulkan rejected. - While initializing adapter"},
        {"  a\t\tb  \r\n c ", "a b c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gpu::one_line(c.text), c.line) << '"' << c.text << '"';
    }
}

}  // namespace
