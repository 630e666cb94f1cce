#pragma once

#include <array>
#include <cstddef>

#include "src/effect/curve.h"
#include "src/effect/gradient.h"
#include "src/effect/look_modules.h"
#include "src/effect/particle.h"
#include "src/render/instance_raw.h"

namespace brinmote {

// Writes the instance of each particle to `output[i]` straight from the particles: the bytes
// `build_batches` makes of the draw records `render_particles` gives, with `sheet` and `look`.
void write_instances(const Particle* particles, std::size_t count, const Curve& size,
                     const Gradient& color, const Color& tint, std::array<float, 2> sheet,
                     InstanceRaw* output, const LookModules* look = nullptr);

}  // namespace brinmote
