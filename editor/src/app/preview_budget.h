#pragma once
// How many particles the preview keeps alive at once. A file may allow billions; the preview
// caps them so that memory lasts and a frame stays short, and says so on the status line.

#include <cstdint>
#include <optional>
#include <string>

#include "src/effect/particle_effect.h"

namespace brinmote_editor {

// The most live particles the preview ever keeps: the simulation's own cap, lowered below for
// a small device or when memory runs out.
inline constexpr std::uint64_t preview_particle_budget = brinmote::particle_cap;

struct PreviewBudget {
    std::uint64_t limit = preview_particle_budget;
    // The limit last shown on the status line; 0 while the cap does not apply.
    std::uint64_t announced = 0;
};

// The particles whose instances fit a device's largest buffer (`maxBufferSize`): the renderer
// grows its instance buffer to powers of two.
std::uint64_t device_particle_budget(std::uint64_t max_buffer_size);

// The effect as the preview runs it: `max_particles` at most the budget's limit.
brinmote::ParticleEffect within_budget(brinmote::ParticleEffect effect,
                                       const PreviewBudget& budget);

// After memory ran out with `live` particles alive: the limit becomes half of what was alive
// (half the old limit when nothing was), at least 1.
void lower_budget(PreviewBudget& budget, std::uint64_t live);

// "Preview limited to N particles" (localised) the first time the cap applies to an effect
// allowing `max_particles` at the current limit; nothing while it does not apply or has been
// shown already.
std::optional<std::string> budget_status(PreviewBudget& budget, std::uint64_t max_particles);

}  // namespace brinmote_editor
