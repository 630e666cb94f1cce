#pragma once
// What a frame draws, for any writer of it (the draw records of `collect_into`, the renderer's
// instances): the draw groups in drawing order, and each drawn particle handed to one writer in
// runs of one emitter's particles, on the threads that share the frame.

#include <cstddef>
#include <functional>
#include <span>

#include "src/effect/gradient.h"
#include "src/effect/particle.h"
#include "src/effect/particle_effect.h"

namespace brinmote {

// One draw group: every particle of one layer of one effect. Laid out one after another, the
// groups fill one buffer of all the frame's particles.
struct DrawGroup {
    const ParticleEffect* effect = nullptr;  // how the group is drawn: texture, blend, sheet
    std::size_t start = 0;                   // its first particle in that buffer
    std::size_t count = 0;
};

// A frame's draw groups in drawing order, and the particles they hold together.
struct DrawLayout {
    std::span<const DrawGroup> groups;
    std::size_t total = 0;
};

// A run of one emitter's particles in one group, for the writer: particle i of the run goes to
// place `at + i` of the group.
struct DrawRun {
    const Particle* particles = nullptr;
    std::size_t count = 0;
    const ParticleEffect* effect = nullptr;  // the group's: size and colour over the lifetime
    Color tint{};                            // the emitter's
    std::size_t group = 0;
    std::size_t at = 0;
};

// Called from several threads at once, with runs that never overlap.
using DrawWriter = std::function<void(const DrawRun&)>;

}  // namespace brinmote
