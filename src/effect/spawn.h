#pragma once

#include <cstdint>

#include "math/simple_vectors.h"
#include "src/effect/particle_effect.h"

namespace brinmote {

inline constexpr float full_turn = 6.2831855f;  // 2 pi in single precision
inline constexpr float radians_per_degree = 0.017453292f;
inline constexpr float min_lifetime = 0.01f;  // seconds

// Where a new particle starts relative to its emitter and the unit direction it flies in.
struct ShapeSample {
    simple_vectors::Vector offset;
    simple_vectors::Vector direction;
};

// Places one particle in `shape`, making the shape's draws from `rng` (none for a point, one
// to three for the others).
ShapeSample sample_shape(const EmitterShape& shape, std::uint32_t& rng);

}  // namespace brinmote
