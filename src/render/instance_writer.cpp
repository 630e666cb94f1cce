#include "src/render/instance_writer.h"

#include "src/effect/particle_kernels.h"
#include "src/effect/particle_render_loop.h"

namespace brinmote {
namespace {

// The draw-record loop's two builds, as in particle_kernels.cpp, each record stored as the
// instance it becomes.
template <bool Hardware>
[[gnu::always_inline]] inline void write(const Particle* particles, std::size_t count,
                                         const Curve& size, const Gradient& color,
                                         const Color& tint, std::array<float, 2> sheet,
                                         InstanceRaw* output) {
    render_loop::render<Hardware>(particles, count, size, color, tint,
                                  [&](std::size_t i, const ParticleRender& r) {
                                      output[i] = InstanceRaw{
                                          .position = {r.position.x, r.position.y, r.position.z},
                                          .size = r.size,
                                          .color = r.color,
                                          .rotation = r.rotation,
                                          .life = r.life,
                                          .sheet = sheet,
                                      };
                                  });
}

void write_portable(const Particle* particles, std::size_t count, const Curve& size,
                    const Gradient& color, const Color& tint, std::array<float, 2> sheet,
                    InstanceRaw* output) {
    write<false>(particles, count, size, color, tint, sheet, output);
}

MOTE_TARGET_FMA void write_fma(const Particle* particles, std::size_t count, const Curve& size,
                               const Gradient& color, const Color& tint, std::array<float, 2> sheet,
                               InstanceRaw* output) {
    write<MOTE_HAVE_FMA_BUILD != 0>(particles, count, size, color, tint, sheet, output);
}

}  // namespace

void write_instances(const Particle* particles, std::size_t count, const Curve& size,
                     const Gradient& color, const Color& tint, std::array<float, 2> sheet,
                     InstanceRaw* output) {
    if (kernel_builds::cpu_has_fma()) {
        write_fma(particles, count, size, color, tint, sheet, output);
    } else {
        write_portable(particles, count, size, color, tint, sheet, output);
    }
}

}  // namespace brinmote
