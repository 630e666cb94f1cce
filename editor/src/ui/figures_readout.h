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

// The live particles of one layer, for an effect of several.
struct LayerFigure {
    std::string name;
    std::uint64_t live = 0;

    friend bool operator==(const LayerFigure&, const LayerFigure&) = default;
};

// The most layers the readout gives a line each; the total line follows them.
inline constexpr std::size_t readout_layers = 8;

// Everything the readout shows. A new figure is one field here and one line in `figure_lines`.
struct PreviewFigures {
    std::uint64_t live = 0;           // particles alive
    std::uint64_t max_particles = 0;  // the cap the preview plays the effect with
    TimingFigures timing;
    float time_scale = 1.0f;
    float resolution_scale = 1.0f;  // of the preview's render target against its pixels
    bool paused = false;
    bool ended = false;               // a non-looping effect finished while paused
    std::vector<LayerFigure> layers;  // each layer's, when there is more than one
};

// The readout's lines, localised, top to bottom.
std::vector<std::string> figure_lines(const PreviewFigures& figures);

// The lines in a small translucent window in the bottom-right corner of the preview rectangle
// whose bottom-right is `max` (screen points). It takes no input: the preview under it still
// orbits.
void figures_overlay(const PreviewFigures& figures, ImVec2 max);

}  // namespace brinmote_editor
