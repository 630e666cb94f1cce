#pragma once
// The timing figures of the preview's readout, averaged over about half a second so that they
// can be read: frame time and rate, the simulation's and the renderer's share, and how fast the
// effect runs against real time when the longest step holds it back. Pure arithmetic.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brinmote_editor {

inline constexpr float figures_window = 0.5f;  // seconds of frames behind one reading

// What one frame measured, in seconds.
struct FrameSample {
    float frame_time = 0.0f;  // real time since the previous frame
    float simulated = 0.0f;   // simulation time the frame advanced
    float intended = 0.0f;    // what it would have advanced without the longest-step cap
    float simulation = 0.0f;  // spent stepping the simulation
    float render = 0.0f;      // spent preparing and submitting the preview pass
    bool running = false;     // not paused
};

// One reading of the readout.
struct TimingFigures {
    float frame_ms = 0.0f;
    float fps = 0.0f;
    float simulation_ms = 0.0f;
    float render_ms = 0.0f;
    // Simulated seconds per real second, when the cap made the effect run slower than asked.
    std::optional<float> slow;

    friend bool operator==(const TimingFigures&, const TimingFigures&) = default;
};

// Sums of the frames since the last reading, and that reading.
struct FigureAverager {
    int frames = 0;
    float real = 0.0f;
    float simulation = 0.0f;
    float render = 0.0f;
    float running_real = 0.0f;  // real time of the frames that ran
    float simulated = 0.0f;
    float intended = 0.0f;
    std::optional<TimingFigures> reading;
};

// Adds a frame; once the frames add up to half a second they become the new reading.
void add_frame(FigureAverager& averager, const FrameSample& sample);

// The reading to show: the last one, or until there is one, the frames so far.
TimingFigures current_figures(const FigureAverager& averager);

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
    int preview_every = 1;          // the preview is drawn every this many frames
    bool paused = false;
    bool ended = false;               // a non-looping effect finished while paused
    std::vector<LayerFigure> layers;  // each layer's, when there is more than one
};

// Seconds from `earlier` to `now`, as the frame time.
float seconds_between(std::chrono::steady_clock::time_point earlier,
                      std::chrono::steady_clock::time_point now);

}  // namespace brinmote_editor
