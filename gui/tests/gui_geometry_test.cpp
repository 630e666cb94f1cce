#include "gui/gui_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(GuiGeometry, PointsFollowTheContentScaleWhateverTheWindowSystemReports) {
    struct Case {
        const char* name;
        int window_w, window_h, pixel_w, pixel_h;
        float scale;
        ImVec2 display;
        float points_per_coordinate;
    };
    const std::vector<Case> cases = {
        {"X11 at 1x", 1280, 800, 1280, 800, 1.0f, {1280, 800}, 1.0f},
        // X11 does not scale windows: coordinates are pixels, two per point.
        {"X11 at 2x", 1280, 800, 1280, 800, 2.0f, {640, 400}, 0.5f},
        // Systems that scale windows report coordinates in points already.
        {"scaled window at 2x", 640, 400, 1280, 800, 2.0f, {640, 400}, 1.0f},
        {"X11 at 1.5x", 1200, 900, 1200, 900, 1.5f, {800, 600}, 1.0f / 1.5f},
        {"minimised", 0, 0, 0, 0, 1.0f, {0, 0}, 1.0f},
        {"no scale reported", 800, 600, 800, 600, 0.0f, {800, 600}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const motestudio::GuiGeometry g =
            motestudio::gui_geometry(c.window_w, c.window_h, c.pixel_w, c.pixel_h, c.scale);
        EXPECT_FLOAT_EQ(g.display_size.x, c.display.x);
        EXPECT_FLOAT_EQ(g.display_size.y, c.display.y);
        const float want_scale = c.scale > 0.0f ? c.scale : 1.0f;
        EXPECT_FLOAT_EQ(g.framebuffer_scale.x, want_scale);
        EXPECT_FLOAT_EQ(g.framebuffer_scale.y, want_scale);
        EXPECT_FLOAT_EQ(g.points_per_coordinate, c.points_per_coordinate);
        // The window's far corner, reported by GLFW, lands on the GUI's far corner.
        if (c.window_w > 0) {
            EXPECT_FLOAT_EQ(float(c.window_w) * g.points_per_coordinate, g.display_size.x);
        }
    }
}

}  // namespace
