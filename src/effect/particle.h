#pragma once

#include "math/simple_vectors.h"
#include "src/effect/gradient.h"

namespace brinmote {

// One live particle: ten floats.
struct Particle {
    simple_vectors::Vector position;
    simple_vectors::Vector velocity;  // world units per second
    float age = 0.0f;                 // seconds lived
    float lifetime = 0.0f;            // seconds to live, at least 0.01
    float rotation = 0.0f;            // radians
    float spin = 0.0f;                // radians per second
};

// The draw record of one particle: ten floats, handed to the renderer.
struct ParticleRender {
    Color color;
    simple_vectors::Vector position;
    float size = 0.0f;
    float rotation = 0.0f;  // radians
    float life = 0.0f;      // normalised age, 0 to 1
};

static_assert(sizeof(Particle) == 10 * sizeof(float));
static_assert(sizeof(ParticleRender) == 10 * sizeof(float));

}  // namespace brinmote
