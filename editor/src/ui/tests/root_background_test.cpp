// The window background painted around the preview: which rectangles cover what.
#include "editor/src/ui/root_background.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace brinmote_editor {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// ScreenRect and outside the unnamed one. Failures then print corners and not raw bytes.
void PrintTo(const ScreenRect& r, std::ostream* out) {
    *out << "(" << r.min.x << ", " << r.min.y << ")-(" << r.max.x << ", " << r.max.y << ")";
}

namespace {

ScreenRect rect(float x0, float y0, float x1, float y1) {
    return {ImVec2(x0, y0), ImVec2(x1, y1)};
}

TEST(RootBackground, RectanglesCoverTheAreaOutsideTheHole) {
    struct Case {
        const char* name;
        std::optional<ScreenRect> hole;
        float overlap;
        std::vector<ScreenRect> expected;
    };
    const ScreenRect window = rect(0, 0, 100, 50);
    // The lists are compared in order: left and right strips at full height, then the top and
    // bottom pieces at just the hole's width, so that nothing is covered twice. An overlap shrinks
    // the hole on its inner sides, as 30 becomes 31. A hole one unit wide with an overlap of 1 has
    // nothing left, and the whole window is painted.
    const Case cases[] = {
        {"no hole", std::nullopt, 0, {window}},
        {"the usual preview: right of the panel, full height",
         rect(30, 0, 100, 50),
         0,
         {rect(0, 0, 30, 50)}},
        {"reaching under the preview's edge", rect(30, 0, 100, 50), 1, {rect(0, 0, 31, 50)}},
        {"a hole in the middle",
         rect(20, 10, 60, 40),
         0,
         {rect(0, 0, 20, 50), rect(60, 0, 100, 50), rect(20, 0, 60, 10), rect(20, 40, 60, 50)}},
        {"a hole past the window's edges", rect(-10, -10, 200, 200), 0, {}},
        {"a hole that misses the window", rect(200, 0, 300, 50), 0, {window}},
        {"a hole smaller than the overlap", rect(40, 20, 41, 21), 1, {window}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rects_around(window, c.hole, c.overlap), c.expected) << c.name;
    }
    EXPECT_TRUE(rects_around(rect(0, 0, 0, 50), std::nullopt, 0).empty()) << "an empty window";
}

}  // namespace
}  // namespace brinmote_editor
