#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "src/effect/particle.h"

namespace brinmote {

// One particle as the particle shader's per-instance vertex input reads it (struct `Instance`
// in particle.wgsl): 64 bytes of tightly packed 32-bit floats.
struct InstanceRaw {
    std::array<float, 3> position;  // location 0: centre in world space
    float size;                     // location 1: height of the quad
    std::array<float, 4> color;     // location 2: RGBA multiplier of the texel
    float rotation;                 // location 3: spin in the quad's plane, radians
    float life;                     // location 4: normalised age, picks the sheet frame
    std::array<float, 2> sheet;     // location 5: sheet columns and rows, each at least 1
    std::array<float, 3> velocity;  // location 6: the quad's up axis follows it; zero: camera up
    float width;                    // location 7: width of the quad
};

static_assert(std::is_trivially_copyable_v<InstanceRaw>);
static_assert(sizeof(InstanceRaw) == 64);
static_assert(offsetof(InstanceRaw, position) == 0);
static_assert(offsetof(InstanceRaw, size) == 12);
static_assert(offsetof(InstanceRaw, color) == 16);
static_assert(offsetof(InstanceRaw, rotation) == 32);
static_assert(offsetof(InstanceRaw, life) == 36);
static_assert(offsetof(InstanceRaw, sheet) == 40);
static_assert(offsetof(InstanceRaw, velocity) == 48);
static_assert(offsetof(InstanceRaw, width) == 60);

// One draw call: a run of consecutive instances sharing a texture and a blend mode.
struct Batch {
    std::string texture;  // registered texture name; unknown names draw with the fallback
    std::uint32_t start = 0;
    std::uint32_t count = 0;
    bool additive = false;
};

// The instance of one draw record, with its effect's sheet: a quad `size` * `stretch` high
// and `size` * `aspect` wide.
inline InstanceRaw instance_of(const ParticleRender& particle, std::array<float, 2> sheet) {
    return InstanceRaw{
        .position = {particle.position.x, particle.position.y, particle.position.z},
        .size = particle.size * particle.stretch,
        .color = particle.color,
        .rotation = particle.rotation,
        .life = particle.life,
        .sheet = sheet,
        .velocity = {particle.velocity.x, particle.velocity.y, particle.velocity.z},
        .width = particle.size * particle.aspect,
    };
}

}  // namespace brinmote
