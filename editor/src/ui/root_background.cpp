/*
 * Splits a window's rectangle into at most four strips around an optional hole and fills them with
 * the window background colour. The painter measures the current ImGui window, so it has to be
 * called while that window is begun.
 */
#include "editor/src/ui/root_background.h"

#include <algorithm>

namespace brinmote_editor {

std::vector<ScreenRect> rects_around(ScreenRect area, std::optional<ScreenRect> hole,
                                     float overlap) {
    const auto empty = [](const ScreenRect& r) { return r.min.x >= r.max.x || r.min.y >= r.max.y; };
    if (empty(area)) {
        return {};
    }
    if (!hole) {
        return {area};
    }
    // The hole as far as it lies inside the area, shrunk on the sides that have background
    // beyond them.
    const auto shrink = [overlap](float edge, float area_edge, float inwards) {
        // Exact comparison works because the clamping below returns the area's own edge value when
        // the hole reaches it.
        return edge == area_edge ? edge : edge + inwards * overlap;
    };
    ScreenRect cut{ImVec2(std::max(hole->min.x, area.min.x), std::max(hole->min.y, area.min.y)),
                   ImVec2(std::min(hole->max.x, area.max.x), std::min(hole->max.y, area.max.y))};
    cut = {ImVec2(shrink(cut.min.x, area.min.x, 1.0f), shrink(cut.min.y, area.min.y, 1.0f)),
           ImVec2(shrink(cut.max.x, area.max.x, -1.0f), shrink(cut.max.y, area.max.y, -1.0f))};
    // A hole that misses the area leaves its minimum past its maximum here, which also counts as
    // empty.
    if (empty(cut)) {
        return {area};
    }
    // For an area of 0 to 100 both ways, a hole from (20, 30) to (60, 70) and overlap 1, the cut
    // is (21, 31) to (59, 69): the side strips span x 0 to 21 and 59 to 100.
    std::vector<ScreenRect> parts = {
        {area.min, ImVec2(cut.min.x, area.max.y)},
        {ImVec2(cut.max.x, area.min.y), area.max},
        {ImVec2(cut.min.x, area.min.y), ImVec2(cut.max.x, cut.min.y)},
        {ImVec2(cut.min.x, cut.max.y), ImVec2(cut.max.x, area.max.y)},
    };
    std::erase_if(parts, empty);
    return parts;
}

void paint_background_around(std::optional<ScreenRect> hole) {
    const ImVec2 min = ImGui::GetWindowPos();
    const ImVec2 max(min.x + ImGui::GetWindowWidth(), min.y + ImGui::GetWindowHeight());
    // One pixel of overlap: the preview's image lands on whole pixels, its rectangle may not.
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
    // Rectangles are in points, so at scale 2 one pixel is 0.5; a zero scale must not be divided
    // by.
    const float overlap = scale > 0.0f ? 1.0f / scale : 1.0f;
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_WindowBg);
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    for (const ScreenRect& part : rects_around({min, max}, hole, overlap)) {
        list->AddRectFilled(part.min, part.max, colour);
    }
}

}  // namespace brinmote_editor
