#include "src/render/particle_batches.h"

#include <bit>

namespace brinmote {

void build_batches(std::span<const EffectDraw> draws, std::vector<InstanceRaw>& instances,
                   std::vector<Batch>& batches) {
    instances.clear();
    batches.clear();

    std::size_t total = 0;
    for (const EffectDraw& draw : draws) {
        total += draw.particles.size();
    }
    instances.reserve(total);

    for (const EffectDraw& draw : draws) {
        if (draw.particles.empty()) {
            continue;
        }
        auto start = static_cast<std::uint32_t>(instances.size());
        // A sheet dimension of 0 means "no sheet": one frame.
        std::array<float, 2> sheet{
            static_cast<float>(draw.sheet_columns == 0 ? 1 : draw.sheet_columns),
            static_cast<float>(draw.sheet_rows == 0 ? 1 : draw.sheet_rows)};
        for (const ParticleRender& particle : draw.particles) {
            instances.push_back(InstanceRaw{
                .position = {particle.position[0], particle.position[1], particle.position[2]},
                .size = particle.size,
                .color = {particle.color[0], particle.color[1], particle.color[2],
                          particle.color[3]},
                .rotation = particle.rotation,
                .life = particle.life,
                .sheet = sheet,
            });
        }
        batches.push_back(Batch{
            .texture = draw.texture,
            .start = start,
            .count = static_cast<std::uint32_t>(draw.particles.size()),
            .additive = draw.blend == BlendMode::Additive,
        });
    }
}

std::uint64_t grown_instance_capacity(std::uint64_t capacity, std::uint64_t needed_bytes) {
    if (needed_bytes <= capacity) {
        return capacity;
    }
    return std::bit_ceil(needed_bytes);
}

}  // namespace brinmote
