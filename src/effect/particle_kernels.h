#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "math/simple_vectors.h"
#include "src/effect/curve.h"
#include "src/effect/gradient.h"
#include "src/effect/look_modules.h"
#include "src/effect/particle.h"

namespace brinmote {

// The per-particle loops of an update and of a collect. Each is built twice, for CPUs with
// and without the FMA instruction, and picks one at run time; both give the same bits.

// A layer's curves over the normalised age that the step applies; null where it has none. The
// normalised age is the one the step ends at, as the draw records take it.
struct LifeCurves {
    const Curve* speed = nullptr;  // multiplies the velocity's effect on the position
    const Curve* spin = nullptr;   // multiplies the spin's effect on the rotation

    bool any() const { return speed != nullptr || spin != nullptr; }
};

// The curves of `look` that are set.
LifeCurves life_curves(const LookModules& look);

// Ages every particle by `dt`, removes the dead (age >= lifetime, or unordered) by moving the
// last particle into the gap and examining that slot again, and integrates the survivors:
// velocity = (velocity + step) * damping, position += velocity * dt, rotation += spin * dt
// (fused). Returns the new particle count; the first that many particles are the live ones.
// With `curves`: position += velocity * (dt * speed(t)), rotation += spin * spin(t) * dt; a
// curve value of 1 gives the bits of the plain step.
std::size_t integrate_particles(Particle* particles, std::size_t count, float dt,
                                simple_vectors::Vector step, float damping,
                                const LifeCurves& curves = {});

// Appends one draw record per particle, in order: the colour gradient at the normalised age
// times `tint`, the size curve at the normalised age, position and rotation. With `look`, also
// the particle's scale and tint and the quad's alignment (see draw_look in
// particle_render_loop.h).
void render_particles(const Particle* particles, std::size_t count, const Curve& size,
                      const Gradient& color, const Color& tint, std::vector<ParticleRender>& output,
                      const LookModules* look = nullptr);

// The parts of `integrate_particles` for particles split into ranges that run at the same time.
// Ages and integrates every live particle where it is, leaves the dead as they are and writes
// their indices plus `first` to `dead`, in increasing order. Returns how many died.
std::size_t integrate_particles_marking(Particle* particles, std::size_t count, float dt,
                                        simple_vectors::Vector step, float damping,
                                        std::size_t first, std::size_t* dead,
                                        const LifeCurves& curves = {});

// Then removes the dead, given by their indices plus `first` in increasing order, and leaves
// the survivors in exactly the order `integrate_particles` leaves them. Returns the new count.
std::size_t remove_marked(Particle* particles, std::size_t count, std::span<const std::size_t> dead,
                          std::size_t first);

// Writes the draw record of each particle to `output[i]`, as `render_particles` appends it.
void render_particles_to(const Particle* particles, std::size_t count, const Curve& size,
                         const Gradient& color, const Color& tint, ParticleRender* output,
                         const LookModules* look = nullptr);

// Both builds, callable directly so that tests and benchmarks can compare them. The FMA
// build may only run where `cpu_has_fma()` is true.
namespace kernel_builds {

bool cpu_has_fma();

std::size_t integrate_portable(Particle* particles, std::size_t count, float dt,
                               simple_vectors::Vector step, float damping);
std::size_t integrate_fma(Particle* particles, std::size_t count, float dt,
                          simple_vectors::Vector step, float damping);

std::size_t integrate_marking_portable(Particle* particles, std::size_t count, float dt,
                                       simple_vectors::Vector step, float damping,
                                       std::size_t first, std::size_t* dead);
std::size_t integrate_marking_fma(Particle* particles, std::size_t count, float dt,
                                  simple_vectors::Vector step, float damping, std::size_t first,
                                  std::size_t* dead);

std::size_t integrate_curved_portable(Particle* particles, std::size_t count, float dt,
                                      simple_vectors::Vector step, float damping,
                                      const LifeCurves& curves);
std::size_t integrate_curved_fma(Particle* particles, std::size_t count, float dt,
                                 simple_vectors::Vector step, float damping,
                                 const LifeCurves& curves);
std::size_t integrate_marking_curved_portable(Particle* particles, std::size_t count, float dt,
                                              simple_vectors::Vector step, float damping,
                                              std::size_t first, std::size_t* dead,
                                              const LifeCurves& curves);
std::size_t integrate_marking_curved_fma(Particle* particles, std::size_t count, float dt,
                                         simple_vectors::Vector step, float damping,
                                         std::size_t first, std::size_t* dead,
                                         const LifeCurves& curves);

void render_portable(const Particle* particles, std::size_t count, const Curve& size,
                     const Gradient& color, const Color& tint, std::vector<ParticleRender>& output,
                     const LookModules* look = nullptr);
void render_fma(const Particle* particles, std::size_t count, const Curve& size,
                const Gradient& color, const Color& tint, std::vector<ParticleRender>& output,
                const LookModules* look = nullptr);
void render_to_portable(const Particle* particles, std::size_t count, const Curve& size,
                        const Gradient& color, const Color& tint, ParticleRender* output,
                        const LookModules* look = nullptr);
void render_to_fma(const Particle* particles, std::size_t count, const Curve& size,
                   const Gradient& color, const Color& tint, ParticleRender* output,
                   const LookModules* look = nullptr);

}  // namespace kernel_builds

}  // namespace brinmote
