#pragma once

#include "math/simple_vectors.h"
#include "src/effect/gradient.h"

namespace brinmote {

// One live particle: twelve floats.
struct Particle {
    simple_vectors::Vector position;
    simple_vectors::Vector velocity;  // world units per second
    float age = 0.0f;                 // seconds lived
    float lifetime = 0.0f;            // seconds to live, at least 0.01
    float rotation = 0.0f;            // radians
    float spin = 0.0f;                // radians per second
    float scale = 1.0f;               // multiplies the size curve; drawn at birth
    float tint = 0.0f;                // blend from the layer's tint_min to tint_max, at birth
};

// The draw record of one particle: fifteen floats, handed to the renderer.
struct ParticleRender {
    Color color;
    simple_vectors::Vector position;
    float size = 0.0f;
    float rotation = 0.0f;  // radians
    float life = 0.0f;      // normalised age, 0 to 1
    // The quad's up axis follows this velocity as the camera sees it; zero: the camera's up.
    simple_vectors::Vector velocity;
    float aspect = 1.0f;   // the quad's width in sizes
    float stretch = 1.0f;  // the quad's height in sizes
};

static_assert(sizeof(Particle) == 12 * sizeof(float));
static_assert(sizeof(ParticleRender) == 15 * sizeof(float));

}  // namespace brinmote
