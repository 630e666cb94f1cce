/*
 * Sums frame samples until they fill a window, then turns the sums into one averaged reading and
 * starts over. add_frame feeds the sums, and current_figures returns the stored reading or, before
 * the first window is full, an average of what has come in so far.
 */
#include "editor/src/app/live_figures.h"

#include <cmath>

namespace brinmote_editor {

namespace {

// Below this share of the asked-for time the cap is what slowed the effect, not rounding or a
// frame just over the cap; above it the ratio would read "1.0× real time".
constexpr float slow_share = 0.95f;

// One NaN or infinite sample would spoil the sums for the whole window, so it counts as zero, as
// do negative times.
float finite_or_zero(float value) {
    return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

TimingFigures average(const FigureAverager& sums) {
    TimingFigures figures;
    if (sums.frames == 0) {
        return figures;
    }
    const float frames = static_cast<float>(sums.frames);
    figures.frame_ms = sums.real / frames * 1000.0f;
    figures.fps = sums.real > 0.0f ? frames / sums.real : 0.0f;
    figures.simulation_ms = sums.simulation / frames * 1000.0f;
    figures.render_ms = sums.render / frames * 1000.0f;
    // Compares with the intended time, so a low time scale alone is not reported as slow. If 0.5 s
    // was intended and 0.25 s simulated over 0.5 s of running, the figure is 0.5.
    if (sums.running_real > 0.0f && sums.simulated < sums.intended * slow_share) {
        figures.slow = sums.simulated / sums.running_real;
    }
    return figures;
}

}  // namespace

void add_frame(FigureAverager& averager, const FrameSample& sample) {
    const float real = finite_or_zero(sample.frame_time);
    ++averager.frames;
    averager.real += real;
    averager.simulation += finite_or_zero(sample.simulation);
    averager.render += finite_or_zero(sample.render);
    if (sample.running) {
        averager.running_real += real;
        averager.simulated += finite_or_zero(sample.simulated);
        averager.intended += finite_or_zero(sample.intended);
    }
    if (averager.real >= figures_window) {
        // The average is taken before the assignment, which sets every sum back to zero and keeps
        // just the reading.
        averager = {.reading = average(averager)};
    }
}

TimingFigures current_figures(const FigureAverager& averager) {
    return averager.reading ? *averager.reading : average(averager);
}

float seconds_between(std::chrono::steady_clock::time_point earlier,
                      std::chrono::steady_clock::time_point now) {
    const auto elapsed = now - earlier;
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    // Only the part below a second is left here: 2.5 s becomes 2 plus 500000000 / 1e9.
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
    return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

}  // namespace brinmote_editor
