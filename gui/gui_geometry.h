#pragma once
// How the GUI's points map onto the window. GLFW reports the window in screen coordinates
// (pixels on X11, logical units where the system scales windows) and the framebuffer in
// physical pixels; the GUI lays out in points of `content_scale` physical pixels each, so its
// sizes stay the same on high-density screens.

#include <imgui.h>

namespace motestudio {

struct GuiGeometry {
    ImVec2 display_size;          // the window in points
    ImVec2 framebuffer_scale;     // physical pixels per point
    float points_per_coordinate;  // converts GLFW's cursor positions to points
};

inline GuiGeometry gui_geometry(int window_width, int window_height, int pixel_width,
                                int pixel_height, float content_scale) {
    (void)window_height;
    const float scale = content_scale > 0.0f ? content_scale : 1.0f;
    const float pixels_per_coordinate =
        window_width > 0 ? float(pixel_width) / float(window_width) : 1.0f;
    return {ImVec2(float(pixel_width) / scale, float(pixel_height) / scale), ImVec2(scale, scale),
            pixels_per_coordinate / scale};
}

}  // namespace motestudio
