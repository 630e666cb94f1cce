#pragma once
// A few live particles of the preview as points on the size curve: their normalised age and the
// size the simulation gives them there. The size graph draws them faintly, so the user sees
// where the particles are on the curve.

#include <chrono>
#include <cstddef>
#include <string_view>
#include <vector>

#include "src/effect/curve.h"
#include "src/effect/particle_system.h"

namespace brinmote_editor {

// At most this many particles are shown: enough to see where they are, cheap to find.
inline constexpr std::size_t live_size_samples = 12;

// Replaces `points` with up to `count` particles of the emitters running the effect `name`,
// spread evenly over them: (age / lifetime clamped to 0..1, the effect's size there). Visits
// only the particles it takes.
void sample_live_sizes(const brinmote::ParticleSystem& system, std::string_view name,
                       std::size_t count, std::vector<brinmote::CurveKey>& points);

// The overlay's running cost, smoothed over frames so that one stalled frame does not count.
struct LiveSizesCost {
    std::chrono::duration<double> smoothed{0.0};

    // Takes one frame's cost; says whether the overlay is still within its budget of 0.1 ms.
    bool within_budget(std::chrono::duration<double> frame_cost);
};

}  // namespace brinmote_editor
