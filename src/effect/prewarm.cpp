/*
 * Brings a starting layer's emitter to the state it would have after running for a while, by
 * replaying fixed update steps at one position.
 */
#include "src/effect/prewarm.h"

#include <algorithm>

#include "src/effect/fixed_step.h"

namespace brinmote {

std::uint64_t prewarm_steps(const ParticleEffect& effect) {
    const float span =
        effect.looping ? std::max(effect.lifetime_min, effect.lifetime_max) : effect.duration;
    // NaN and negative spans take no steps.
    return steps_at(std::clamp(static_cast<double>(span), 0.0, double{k_longest_prewarm}));
}

void finish_prewarm(ActiveEmitter& running, const ParticleEffect& effect,
                    simple_vectors::Vector wind) {
    if (!running.prewarm) {
        return;
    }
    // Cleared before the steps run, so a later call returns at once and cannot age the emitter
    // twice.
    running.prewarm = false;
    const std::uint64_t steps = prewarm_steps(effect);
    for (std::uint64_t i = 0; i < steps; ++i) {
        running.emitter.update(effect, k_fixed_step, running.position, {}, wind);
    }
}

}  // namespace brinmote
