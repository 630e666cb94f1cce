#pragma once

#include <cstddef>
#include <cstdint>

#include "math/simple_vectors.h"
#include "src/effect/particle.h"
#include "src/effect/particle_fields.h"

namespace brinmote {

struct ParticleStep;

// The per-particle loops of an update whose emitter has a field module on, exactly as
// `integrate_particles` and `integrate_particles_marking` with the fields applied to each
// living particle after gravity, wind and drag:
//   1. the attractor and the vortex add their acceleration at the particle's position;
//   2. the noise adds its field's value there;
//   3. a particle faster than the speed limit loses `limit_dampen` of its speed above it;
//   4. the particle moves by velocity * dt, and when that would end behind the collision plane
//      it hits the plane where it crosses it (or where it stands when it starts behind it): it
//      dies (`die_on_hit`, or `life_loss` taking the last of its life) or leaves with its
//      speed into the plane turned back times `bounce` and its speed along it times
//      1 - `friction`, for what is left of the step. It never ends a step behind the plane.
// Without a module on they are `integrate_particles` and `integrate_particles_marking`.
std::size_t integrate_step(Particle* particles, std::size_t count, const ParticleStep& motion);
std::size_t integrate_step_marking(Particle* particles, std::size_t count,
                                   const ParticleStep& motion, std::size_t first,
                                   std::size_t* dead);

// The noise field before its strength: the curl, at the noise coordinates `q`, of a potential
// made of two gradient-noise fields (the cross product of their gradients), about 1 in size.
// Smooth and divergence-free; `seed` picks another field.
simple_vectors::Vector curl_noise(simple_vectors::Vector q, std::uint32_t seed,
                                  std::uint32_t octaves);

// The signed distance of `p` from the plane of unit normal `normal` at `height`, computed as
// the collision computes it: normal.x * p.x + normal.y * p.y + normal.z * p.z - height.
inline float plane_distance(simple_vectors::Vector normal, float height, simple_vectors::Vector p) {
    return normal.x * p.x + normal.y * p.y + normal.z * p.z - height;
}

}  // namespace brinmote
