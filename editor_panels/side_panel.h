#pragma once

#include <imgui.h>

#include <limits>
#include <string_view>

namespace editor_panels {

// Settings of one side panel. Fill in by `left`, adjust the fields, then lay the panel out with
// begin_panel / end_panel every frame.
struct SidePanel {
    ImGuiID id = 0;
    float default_width = 200.0f;  // points, until the user resizes the panel
    float min_width = 96.0f;
    float max_width = std::numeric_limits<float>::infinity();
    bool resizable = true;
    bool show_separator_line = true;
};

// A panel on the left of the current window's free space. Its identity combines the current ID
// stack (the parent window and any pushed IDs) with `name`, so the same name under different
// parents gives different panels, and the panel keeps its width across frames.
SidePanel left(std::string_view name);

// Lays out the panel as a child region filling the free height at the current cursor and makes it
// the current window; its contents scroll vertically. The user resizes it by dragging its right
// edge. Always pair with end_panel. Returns false when the panel is clipped away entirely.
bool begin_panel(const SidePanel& panel);

// Closes the panel; the cursor then stands right of it on the same line, so the parent's
// GetContentRegionAvail() is the space left to the caller.
void end_panel();

// The width the panel is shown with while its parent window is current: the stored width (or the
// default) within the panel's width range.
float panel_width(const SidePanel& panel);

}  // namespace editor_panels
