#pragma once
// When the frames of `mote render --until-end` and `--loop` are: each an exact moment of the
// effect (a number of fixed 1/60 s steps from its spawn), a loop's last frames mixed with the
// moments one period earlier. Pure arithmetic and simulation, no GPU.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "src/effect/layered_effect.h"
#include "src/effect/particle_threads.h"
#include "tools/render_options.h"

namespace mote_tool {

struct FrameSchedule {
    std::vector<std::uint64_t> steps;       // frame k shows the state after steps[k] steps
    std::vector<std::uint64_t> fade_steps;  // mixed with the state after these...
    std::vector<float> fade;                // ...by this weight (0: not at all, 1: that alone)
};

// The frames of `--until-end`: `frames` moments spread evenly from the first step a particle is
// alive to the last, found by running the effect once. An error for an effect with a looping
// layer, one that outlasts ten minutes, or one that never shows a particle.
std::expected<FrameSchedule, std::string> until_end_schedule(const brinmote::LayeredEffect& effect,
                                                             std::uint32_t frames,
                                                             brinmote::ParticleThreads& threads);

// The fixed steps after which every enabled layer runs as it will from then on: its delay, then
// the longest lifetime (unless it prewarms) and for a one-shot layer its duration before that.
std::uint64_t settled_steps(const brinmote::LayeredEffect& effect);

// The frames of `--loop period`: `frames` moments of one period starting one period after the
// effect has settled; the last quarter (at least one frame) mixed with the moments one period
// earlier, the weight rising to 1 at the last frame, which is then the moment just before the
// first. An error for an effect without a looping layer.
std::expected<FrameSchedule, std::string> loop_schedule(const brinmote::LayeredEffect& effect,
                                                        float period, std::uint32_t frames);

// Mixes `other` into `image` (both straight-alpha RGBA8 of one size) by `weight`, on the colours
// multiplied by their alpha, so that a transparent pixel adds no colour.
void cross_fade(std::span<std::uint8_t> image, std::span<const std::uint8_t> other, float weight);

}  // namespace mote_tool
