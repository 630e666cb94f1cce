#pragma once
// The colour gradient as a strip, sampled as the simulation samples it and drawn over a
// checkerboard so that alpha shows, with a marker in each stop's colour below it. Dragging a
// marker moves its stop (Ctrl: to multiples of 0.01); a click selects it and a double click
// opens its row's colour picker; a double click on the strip adds a stop with the colour there;
// a right click or Delete removes the hovered or selected stop, never the last one. One ImGui
// item, active for the whole drag.

#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "editor/src/app/list_edit_state.h"
#include "editor/src/ui/size_graph.h"
#include "src/effect/gradient.h"

namespace brinmote_editor {

// Where the strip lies in its frame, the marker band below it, and the strip's time axis. The
// ends leave room for half a marker.
struct StripLayout {
    ImRect strip;
    ImRect markers;
    PlotArea area;
};
StripLayout gradient_strip_layout(const ImRect& frame);

// Edits `stops` (the working list, in the order shown) in place; a double click on a marker
// puts its row into `open_picker`.
GraphEdit gradient_strip(std::vector<brinmote::GradientStop>& stops,
                         ListEdit<brinmote::GradientStop>& state,
                         std::optional<std::size_t>& open_picker);

// The colour the strip draws for `color` (linear, straight alpha): sRGB-encoded 8-bit channels
// as ImGui takes them, alpha unconverted.
ImU32 strip_color(const brinmote::Color& color);

}  // namespace brinmote_editor
