#pragma once
// Prewarm: a layer that starts in its steady state, as if it had been running already.

#include <cstdint>

#include "math/simple_vectors.h"
#include "src/effect/particle_effect.h"
#include "src/effect/particle_system.h"

namespace brinmote {

// A prewarm runs at most this long: a file asking for lifetimes of days would hang the spawn.
inline constexpr float k_longest_prewarm = 30.0f;  // seconds

// The fixed 1/60 s steps a prewarm takes: a looping emitter's longest lifetime, by when every
// particle alive has been born while it ran; a one-shot emitter's duration. Within
// `k_longest_prewarm`.
std::uint64_t prewarm_steps(const ParticleEffect& effect);

// Advances a starting layer's emitter by its prewarm steps, at its place and without motion,
// when it is due one; then it is not due any more. On the calling thread alone, so every
// number of threads sees the same particles.
void finish_prewarm(ActiveEmitter& running, const ParticleEffect& effect,
                    simple_vectors::Vector wind);

}  // namespace brinmote
