#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "src/effect/draw_layout.h"
#include "src/effect/particle_system.h"
#include "src/effect/particle_threads.h"
#include "src/render/instance_raw.h"

namespace brinmote {

inline constexpr std::uint64_t k_initial_instance_capacity = 1024 * sizeof(InstanceRaw);

// The sheet an instance carries: columns and rows, a dimension of 0 meaning "no sheet" (one).
std::array<float, 2> instance_sheet(std::uint32_t columns, std::uint32_t rows);

// What a batch is made of: a group's texture, blending and number of instances.
struct BatchGroup {
    std::string_view texture;
    BlendMode blend = BlendMode::Alpha;
    std::size_t count = 0;
};

// The one batch builder: one batch per group with instances, in order, each starting where the
// one before it ended (never merged, never sorted). `describe(group)` gives a `BatchGroup`.
template <typename Group, typename Describe>
void build_batch_list(std::span<const Group> groups, Describe describe,
                      std::vector<Batch>& batches) {
    batches.clear();
    std::uint32_t start = 0;
    for (const Group& group : groups) {
        const BatchGroup made = describe(group);
        if (made.count == 0) {
            continue;
        }
        const auto count = static_cast<std::uint32_t>(made.count);
        batches.push_back(Batch{.texture = std::string(made.texture),
                                .start = start,
                                .count = count,
                                .additive = made.blend == BlendMode::Additive});
        start += count;
    }
}

// The batches of the draw groups `ParticleSystem::plan_draws` lays out.
void build_batches(std::span<const DrawGroup> groups, std::vector<Batch>& batches);

// The CPU half of `ParticleRenderer::prepare`: refills `instances` and `batches` from the draw
// list, one batch per draw that has particles, in list order (never merged, never sorted). The
// vectors keep their capacity from frame to frame.
void build_batches(std::span<const EffectDraw> draws, std::vector<InstanceRaw>& instances,
                   std::vector<Batch>& batches);

// The same, with the instances written by `threads`.
void build_batches(std::span<const EffectDraw> draws, std::vector<InstanceRaw>& instances,
                   std::vector<Batch>& batches, ParticleThreads& threads);

// The part of `batches` that draws the instances from `first` up to `end`: each batch cut to
// that range, in order, those outside it left out. Drawing the parts of consecutive ranges one
// after the other draws the instances in the same order as drawing `batches` whole.
std::vector<Batch> batches_within(std::span<const Batch> batches, std::uint32_t first,
                                  std::uint32_t end);

// The instances `batches` draw.
std::uint32_t batched_instances(std::span<const Batch> batches);

// Size in bytes of the instance buffer needed for `needed_bytes`: the current capacity when it is
// enough (the buffer never shrinks), otherwise the smallest power of two not below the need.
std::uint64_t grown_instance_capacity(std::uint64_t capacity, std::uint64_t needed_bytes);

}  // namespace brinmote
