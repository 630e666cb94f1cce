#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "src/effect/particle.h"

namespace brinmote {

// One particle as the particle shader's per-instance vertex input reads it (struct `Instance`
// in particle.wgsl): 48 bytes of tightly packed 32-bit floats.
struct InstanceRaw {
    std::array<float, 3> position;  // location 0: centre in world space
    float size;                     // location 1: edge length of the quad
    std::array<float, 4> color;     // location 2: RGBA multiplier of the texel
    float rotation;                 // location 3: spin in the view plane, radians
    float life;                     // location 4: normalised age, picks the sheet frame
    std::array<float, 2> sheet;     // location 5: sheet columns and rows, each at least 1
};

static_assert(std::is_trivially_copyable_v<InstanceRaw>);
static_assert(sizeof(InstanceRaw) == 48);
static_assert(offsetof(InstanceRaw, position) == 0);
static_assert(offsetof(InstanceRaw, size) == 12);
static_assert(offsetof(InstanceRaw, color) == 16);
static_assert(offsetof(InstanceRaw, rotation) == 32);
static_assert(offsetof(InstanceRaw, life) == 36);
static_assert(offsetof(InstanceRaw, sheet) == 40);

// One draw call: a run of consecutive instances sharing a texture and a blend mode.
struct Batch {
    std::string texture;  // registered texture name; unknown names draw with the fallback
    std::uint32_t start = 0;
    std::uint32_t count = 0;
    bool additive = false;
};

// The instance of one draw record, with its effect's sheet.
inline InstanceRaw instance_of(const ParticleRender& particle, std::array<float, 2> sheet) {
    return InstanceRaw{
        .position = {particle.position.x, particle.position.y, particle.position.z},
        .size = particle.size,
        .color = particle.color,
        .rotation = particle.rotation,
        .life = particle.life,
        .sheet = sheet,
    };
}

}  // namespace brinmote
