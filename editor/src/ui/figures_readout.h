#pragma once
// The live figures in a corner of the preview: particles alive against the cap, frame time and
// rate, the simulation's and the renderer's share, the time scale and playback state.

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/src/app/live_figures.h"

namespace brinmote_editor {

// The readout's lines, localised, top to bottom.
std::vector<std::string> figure_lines(const PreviewFigures& figures);

// The lines in a small translucent window in the bottom-right corner of the preview rectangle
// whose bottom-right is `max` (screen points). It takes no input: the preview under it still
// orbits.
void figures_overlay(const PreviewFigures& figures, ImVec2 max);

}  // namespace brinmote_editor
