#include "src/effect/particle_kernels.h"

#include <algorithm>
#include <cstdint>

#include "src/effect/fused_multiply_add.h"
#include "src/effect/particle_render_loop.h"

// The loops are written once as always-inlined templates and instantiated inside two entry
// points, one compiled for the FMA instruction set. std::fma without that instruction is a
// library call; the portable build uses an exact replacement instead, so both give the same
// bits and both are fast. The draw-record loop lives in particle_render_loop.h, where the
// renderer instantiates it too.

namespace brinmote {
namespace {

using render_loop::fused;
using render_loop::render;
using simple_vectors::Vector;

// One living particle's step: its new age, then velocity, position and rotation.
template <bool Hardware>
[[gnu::always_inline]] inline void advance(Particle& p, float age, float dt, Vector step,
                                           float damping) {
    p.age = age;
    p.velocity.x = (p.velocity.x + step.x) * damping;
    p.velocity.y = (p.velocity.y + step.y) * damping;
    p.velocity.z = (p.velocity.z + step.z) * damping;
    p.position.x = p.position.x + p.velocity.x * dt;
    p.position.y = p.position.y + p.velocity.y * dt;
    p.position.z = p.position.z + p.velocity.z * dt;
    p.rotation = fused<Hardware>(p.spin, dt, p.rotation);
}

template <bool Hardware>
[[gnu::always_inline]] inline std::size_t integrate(Particle* particles, std::size_t count,
                                                    float dt, Vector step, float damping) {
    std::size_t i = 0;
    while (i < count) {
        Particle& p = particles[i];
        const float age = p.age + dt;
        if (!(age < p.lifetime)) {
            --count;
            p = particles[count];
            continue;
        }
        advance<Hardware>(p, age, dt, step, damping);
        ++i;
    }
    return count;
}

// The same steps on every particle where it is: the dead keep their state and only their
// indices are written out.
template <bool Hardware>
[[gnu::always_inline]] inline std::size_t integrate_marking(Particle* particles, std::size_t count,
                                                            float dt, Vector step, float damping,
                                                            std::size_t first, std::size_t* dead) {
    std::size_t dead_count = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Particle& p = particles[i];
        const float age = p.age + dt;
        if (!(age < p.lifetime)) {
            dead[dead_count++] = first + i;
            continue;
        }
        advance<Hardware>(p, age, dt, step, damping);
    }
    return dead_count;
}

// The step of a particle whose speed and spin the layer's curves scale by `speed` and `spin`
// at its new age. Factors of 1 give exactly the bits of `advance`.
template <bool Hardware>
[[gnu::always_inline]] inline void advance_scaled(Particle& p, float age, float dt, Vector step,
                                                  float damping, float speed, float spin) {
    p.age = age;
    p.velocity.x = (p.velocity.x + step.x) * damping;
    p.velocity.y = (p.velocity.y + step.y) * damping;
    p.velocity.z = (p.velocity.z + step.z) * damping;
    const float moved = dt * speed;
    p.position.x = p.position.x + p.velocity.x * moved;
    p.position.y = p.position.y + p.velocity.y * moved;
    p.position.z = p.position.z + p.velocity.z * moved;
    p.rotation = fused<Hardware>(p.spin * spin, dt, p.rotation);
}

// Steps the particles of one block of `w` that live through `dt`, given their new ages and
// lifetimes, with their curves' factors, sampled for the whole block as the draw records sample
// theirs; the dead are left as they are.
template <bool Hardware>
[[gnu::always_inline]] inline void advance_block(Particle* block, std::size_t w, const float* age,
                                                 const float* lifetime, float dt, Vector step,
                                                 float damping, const LifeCurves& curves) {
    alignas(32) float life[render_loop::block_size];
    render_loop::BlockSamples<1> speeds;
    render_loop::BlockSamples<1> spins;
    for (std::size_t j = 0; j < w; ++j) {
        const float q = age[j] / lifetime[j];
        const float at_least_zero = 0.0f < q ? q : 0.0f;  // as the draw records' age
        life[j] = at_least_zero < 1.0f ? at_least_zero : 1.0f;
    }
    render_loop::sample_or_one<Hardware>(curves.speed, life, w, speeds);
    render_loop::sample_or_one<Hardware>(curves.spin, life, w, spins);
    for (std::size_t j = 0; j < w; ++j) {
        if (age[j] < lifetime[j]) {
            advance_scaled<Hardware>(block[j], age[j], dt, step, damping, speeds.value[0][j],
                                     spins.value[0][j]);
        }
    }
}

// `integrate` with curves, a block at a time while the block is in cache: its dead go first, by
// the same swap removal, which only brings in particles from beyond it that were not stepped
// yet; then its survivors step where they are. The order is the one `integrate` leaves.
template <bool Hardware>
[[gnu::always_inline]] inline std::size_t integrate_curved(Particle* particles, std::size_t count,
                                                           float dt, Vector step, float damping,
                                                           const LifeCurves& curves) {
    alignas(32) float age[render_loop::block_size];
    alignas(32) float lifetime[render_loop::block_size];
    std::size_t base = 0;
    while (base < count) {
        std::size_t i = base;
        while (i < std::min(base + render_loop::block_size, count)) {
            Particle& p = particles[i];
            const float next = p.age + dt;
            if (!(next < p.lifetime)) {
                --count;
                p = particles[count];
                continue;
            }
            age[i - base] = next;
            lifetime[i - base] = p.lifetime;
            ++i;
        }
        advance_block<Hardware>(particles + base, i - base, age, lifetime, dt, step, damping,
                                curves);
        base = i;
    }
    return count;
}

template <bool Hardware>
[[gnu::always_inline]] inline std::size_t integrate_marking_curved(
    Particle* particles, std::size_t count, float dt, Vector step, float damping, std::size_t first,
    std::size_t* dead, const LifeCurves& curves) {
    alignas(32) float age[render_loop::block_size];
    alignas(32) float lifetime[render_loop::block_size];
    std::size_t dead_count = 0;
    for (std::size_t base = 0; base < count; base += render_loop::block_size) {
        const std::size_t end = std::min(base + render_loop::block_size, count);
        for (std::size_t i = base; i < end; ++i) {
            age[i - base] = particles[i].age + dt;
            lifetime[i - base] = particles[i].lifetime;
            if (!(age[i - base] < lifetime[i - base])) {
                dead[dead_count++] = first + i;
            }
        }
        advance_block<Hardware>(particles + base, end - base, age, lifetime, dt, step, damping,
                                curves);
    }
    return dead_count;
}

// Grows geometrically: an exact reservation would move the whole list again each time the
// particle count reaches a new high.
void reserve_for(std::vector<ParticleRender>& output, std::size_t count) {
    const std::size_t needed = output.size() + count;
    if (output.capacity() < needed) {
        output.reserve(std::max(needed, output.capacity() + output.capacity() / 2));
    }
}

}  // namespace

namespace kernel_builds {

bool cpu_has_fma() {
#if MOTE_HAVE_FMA_BUILD
    return __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

std::size_t integrate_portable(Particle* particles, std::size_t count, float dt, Vector step,
                               float damping) {
    return integrate<false>(particles, count, dt, step, damping);
}

MOTE_TARGET_FMA std::size_t integrate_fma(Particle* particles, std::size_t count, float dt,
                                          Vector step, float damping) {
    return integrate<MOTE_HAVE_FMA_BUILD != 0>(particles, count, dt, step, damping);
}

std::size_t integrate_marking_portable(Particle* particles, std::size_t count, float dt,
                                       Vector step, float damping, std::size_t first,
                                       std::size_t* dead) {
    return integrate_marking<false>(particles, count, dt, step, damping, first, dead);
}

MOTE_TARGET_FMA std::size_t integrate_marking_fma(Particle* particles, std::size_t count, float dt,
                                                  Vector step, float damping, std::size_t first,
                                                  std::size_t* dead) {
    return integrate_marking<MOTE_HAVE_FMA_BUILD != 0>(particles, count, dt, step, damping, first,
                                                       dead);
}

std::size_t integrate_curved_portable(Particle* particles, std::size_t count, float dt, Vector step,
                                      float damping, const LifeCurves& curves) {
    return integrate_curved<false>(particles, count, dt, step, damping, curves);
}

MOTE_TARGET_FMA std::size_t integrate_curved_fma(Particle* particles, std::size_t count, float dt,
                                                 Vector step, float damping,
                                                 const LifeCurves& curves) {
    return integrate_curved<MOTE_HAVE_FMA_BUILD != 0>(particles, count, dt, step, damping, curves);
}

std::size_t integrate_marking_curved_portable(Particle* particles, std::size_t count, float dt,
                                              Vector step, float damping, std::size_t first,
                                              std::size_t* dead, const LifeCurves& curves) {
    return integrate_marking_curved<false>(particles, count, dt, step, damping, first, dead,
                                           curves);
}

MOTE_TARGET_FMA std::size_t integrate_marking_curved_fma(Particle* particles, std::size_t count,
                                                         float dt, Vector step, float damping,
                                                         std::size_t first, std::size_t* dead,
                                                         const LifeCurves& curves) {
    return integrate_marking_curved<MOTE_HAVE_FMA_BUILD != 0>(particles, count, dt, step, damping,
                                                              first, dead, curves);
}

void render_portable(const Particle* particles, std::size_t count, const Curve& size,
                     const Gradient& color, const Color& tint, std::vector<ParticleRender>& output,
                     const LookModules* look) {
    reserve_for(output, count);
    render<false>(
        particles, count, size, color, tint,
        [&output](std::size_t, const ParticleRender& r) { output.push_back(r); }, look);
}

MOTE_TARGET_FMA void render_fma(const Particle* particles, std::size_t count, const Curve& size,
                                const Gradient& color, const Color& tint,
                                std::vector<ParticleRender>& output, const LookModules* look) {
    reserve_for(output, count);
    render<MOTE_HAVE_FMA_BUILD != 0>(
        particles, count, size, color, tint,
        [&output](std::size_t, const ParticleRender& r) { output.push_back(r); }, look);
}

void render_to_portable(const Particle* particles, std::size_t count, const Curve& size,
                        const Gradient& color, const Color& tint, ParticleRender* output,
                        const LookModules* look) {
    render<false>(
        particles, count, size, color, tint,
        [output](std::size_t i, const ParticleRender& r) { output[i] = r; }, look);
}

MOTE_TARGET_FMA void render_to_fma(const Particle* particles, std::size_t count, const Curve& size,
                                   const Gradient& color, const Color& tint, ParticleRender* output,
                                   const LookModules* look) {
    render<MOTE_HAVE_FMA_BUILD != 0>(
        particles, count, size, color, tint,
        [output](std::size_t i, const ParticleRender& r) { output[i] = r; }, look);
}

}  // namespace kernel_builds

LifeCurves life_curves(const LookModules& look) {
    return {
        .speed = look.speed_curve.keys.empty() ? nullptr : &look.speed_curve,
        .spin = look.spin_curve.keys.empty() ? nullptr : &look.spin_curve,
    };
}

std::size_t integrate_particles(Particle* particles, std::size_t count, float dt, Vector step,
                                float damping, const LifeCurves& curves) {
    if (curves.any()) {
        return kernel_builds::cpu_has_fma() ? kernel_builds::integrate_curved_fma(
                                                  particles, count, dt, step, damping, curves)
                                            : kernel_builds::integrate_curved_portable(
                                                  particles, count, dt, step, damping, curves);
    }
    if (kernel_builds::cpu_has_fma()) {
        return kernel_builds::integrate_fma(particles, count, dt, step, damping);
    }
    return kernel_builds::integrate_portable(particles, count, dt, step, damping);
}

void render_particles(const Particle* particles, std::size_t count, const Curve& size,
                      const Gradient& color, const Color& tint, std::vector<ParticleRender>& output,
                      const LookModules* look) {
    if (kernel_builds::cpu_has_fma()) {
        kernel_builds::render_fma(particles, count, size, color, tint, output, look);
    } else {
        kernel_builds::render_portable(particles, count, size, color, tint, output, look);
    }
}

std::size_t integrate_particles_marking(Particle* particles, std::size_t count, float dt,
                                        Vector step, float damping, std::size_t first,
                                        std::size_t* dead, const LifeCurves& curves) {
    if (curves.any()) {
        return kernel_builds::cpu_has_fma()
                   ? kernel_builds::integrate_marking_curved_fma(particles, count, dt, step,
                                                                 damping, first, dead, curves)
                   : kernel_builds::integrate_marking_curved_portable(particles, count, dt, step,
                                                                      damping, first, dead, curves);
    }
    if (kernel_builds::cpu_has_fma()) {
        return kernel_builds::integrate_marking_fma(particles, count, dt, step, damping, first,
                                                    dead);
    }
    return kernel_builds::integrate_marking_portable(particles, count, dt, step, damping, first,
                                                     dead);
}

std::size_t remove_marked(Particle* particles, std::size_t count, std::span<const std::size_t> dead,
                          std::size_t first) {
    // Swap removal fills the dead slots below the final count, in increasing order, with the
    // live particles above it, taken from the end downwards; the dead above it just go.
    // There are as many of those dead slots as of these live particles.
    const std::size_t kept = count - dead.size();
    std::size_t top = dead.size();  // dead[top - 1] is the highest dead slot not yet passed
    std::size_t from = count;       // the particles at and above `from` are placed or dead
    for (std::size_t hole = 0; hole < dead.size() && dead[hole] - first < kept; ++hole) {
        --from;
        while (top > 0 && dead[top - 1] - first == from) {
            --top;
            --from;
        }
        particles[dead[hole] - first] = particles[from];
    }
    return kept;
}

void render_particles_to(const Particle* particles, std::size_t count, const Curve& size,
                         const Gradient& color, const Color& tint, ParticleRender* output,
                         const LookModules* look) {
    if (kernel_builds::cpu_has_fma()) {
        kernel_builds::render_to_fma(particles, count, size, color, tint, output, look);
    } else {
        kernel_builds::render_to_portable(particles, count, size, color, tint, output, look);
    }
}

}  // namespace brinmote
