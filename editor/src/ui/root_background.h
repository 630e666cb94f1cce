#pragma once
// The background of the window the editor lays out in, painted around the preview instead of
// under it: the preview's image covers its rectangle opaquely, and on a software rasteriser
// shading the background there too costs a quarter of every frame.

#include <imgui.h>

#include <optional>
#include <vector>

namespace brinmote_editor {

struct ScreenRect {
    ImVec2 min;
    ImVec2 max;

    friend bool operator==(const ScreenRect& a, const ScreenRect& b) {
        return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
    }
};

// The parts of `area` outside `hole`: the full-height strips left and right of the hole, then
// the strips above and below it, between those. The hole is first shrunk by `overlap` on every
// side with background beyond it, so that the strips reach under its edges and no pixel between
// them is left unpainted.
// Empty parts are left out; without a hole, or with one that misses the area, the area is whole.
std::vector<ScreenRect> rects_around(ScreenRect area, std::optional<ScreenRect> hole,
                                     float overlap);

// Paints the current window's background colour over the window, except in `hole`, behind
// everything the frame draws. For a window that draws no background of its own.
void paint_background_around(std::optional<ScreenRect> hole);

}  // namespace brinmote_editor
