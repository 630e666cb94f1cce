#pragma once
// The size curve as a graph: x the normalised age 0..1, y from 0 to a rounded-up maximum of the
// keys, the curve drawn as the simulation samples it, each key a handle. Hover shows a key's
// values; a drag moves it (Shift: along one axis; Ctrl: to multiples of 0.01); a double click
// on empty space adds a key on the curve there; a right click or Delete removes the hovered or
// selected key, never the last one. The graph is one ImGui item, active for the whole drag, so
// a drag is one undo step.

#include <imgui.h>
#include <imgui_internal.h>

#include <span>
#include <vector>

#include "editor/src/ui/graph_input.h"
#include "editor/src/ui/graph_math.h"
#include "editor/src/app/list_edit_state.h"
#include "src/effect/curve.h"

namespace brinmote_editor {

// Edits `keys` (the working list, in the order shown) in place. `live` are the normalised ages
// and sizes of a few live particles, drawn faintly on the curve.
GraphEdit size_graph(std::vector<brinmote::CurveKey>& keys, ListEdit<brinmote::CurveKey>& state,
                     std::span<const brinmote::CurveKey> live);

// The plot inside the graph's frame for the scale `y_max`: a gutter on the left for the y
// numbers, a band below for the x numbers, and room for a handle at each edge.
PlotArea size_graph_plot(const ImRect& frame, float y_max);

}  // namespace brinmote_editor
