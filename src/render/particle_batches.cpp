/*
 * Flattens draws into one instance array and a list of batches that index into it. Batches and
 * instances are produced by walking the draws in the same order, which is what makes a batch's
 * start point at its own draw's first instance. The threaded build falls back to the serial one
 * for small totals and otherwise lets each job fill its own slice of the array. The remaining
 * functions cut batches to a range, find where they end and size the buffer that holds the
 * instances.
 */
#include "src/render/particle_batches.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace brinmote {

namespace {

std::array<float, 2> sheet_of(const EffectDraw& draw) {
    return instance_sheet(draw.sheet_columns, draw.sheet_rows);
}

void build_draw_batches(std::span<const EffectDraw> draws, std::vector<Batch>& batches) {
    build_batch_list(
        draws,
        [](const EffectDraw& draw) {
            return BatchGroup{draw.texture, draw.blend, draw.particles.size()};
        },
        batches);
}

}  // namespace

// Treats each dimension on its own: 4 columns and 0 rows give {4, 1}.
std::array<float, 2> instance_sheet(std::uint32_t columns, std::uint32_t rows) {
    return {static_cast<float>(columns == 0 ? 1 : columns),
            static_cast<float>(rows == 0 ? 1 : rows)};
}

void build_batches(std::span<const DrawGroup> groups, std::vector<Batch>& batches) {
    build_batch_list(
        groups,
        [](const DrawGroup& group) {
            return BatchGroup{group.effect->texture, group.effect->blend, group.count};
        },
        batches);
}

void build_batches(std::span<const EffectDraw> draws, std::vector<InstanceRaw>& instances,
                   std::vector<Batch>& batches) {
    instances.clear();
    build_draw_batches(draws, batches);

    std::size_t total = 0;
    for (const EffectDraw& draw : draws) {
        total += draw.particles.size();
    }
    // Reserving the total up front means the pushes below never reallocate.
    instances.reserve(total);

    for (const EffectDraw& draw : draws) {
        const std::array<float, 2> sheet = sheet_of(draw);
        for (const ParticleRender& particle : draw.particles) {
            instances.push_back(instance_of(particle, sheet));
        }
    }
}

void build_batches(std::span<const EffectDraw> draws, std::vector<InstanceRaw>& instances,
                   std::vector<Batch>& batches, ParticleThreads& threads) {
    std::size_t total = 0;
    for (const EffectDraw& draw : draws) {
        total += draw.particles.size();
    }
    if (threads.pool.size() == 1 || total < threads.parallel_from) {
        build_batches(draws, instances, batches);
        return;
    }
    build_draw_batches(draws, batches);
    // Sized, not emptied and refilled: then only the instances gained are written twice.
    instances.resize(total);
    // Each job writes by index into the already sized vector, so slices must not overlap and
    // together must cover the total; no lock is taken.
    run_split(threads, threads.instance_choices, total, [&](std::size_t n) {
        auto job = [&](std::size_t k) {
            const Slice slice = slice_of(total, k, n);
            std::size_t first = 0;  // of the draw's instances
            for (const EffectDraw& draw : draws) {
                const std::size_t count = draw.particles.size();
                // Intersects the slice with this draw's range in the flat array. With draws of 5
                // and 3 particles and a slice from 4 up to 8, the first draw gives index 4 and the
                // second gives 5 to 7, which are its particles 0 to 2.
                const std::size_t begin = std::max(slice.begin, first);
                const std::size_t end = std::min(slice.end, first + count);
                if (begin < end) {
                    const std::array<float, 2> sheet = sheet_of(draw);
                    for (std::size_t i = begin; i < end; ++i) {
                        instances[i] = instance_of(draw.particles[i - first], sheet);
                    }
                }
                first += count;
            }
        };
        // A single part is the whole range, so it runs on the calling thread without waking the
        // pool.
        if (n == 1) {
            job(0);
        } else {
            threads.pool.run(job);
        }
        return n;
    });
}

std::vector<Batch> batches_within(std::span<const Batch> batches, std::uint32_t first,
                                  std::uint32_t end) {
    std::vector<Batch> part;
    for (const Batch& batch : batches) {
        // A batch covering 10 up to 30, cut to the range 20 up to 40, becomes start 20 and count
        // 10. Texture and blending are carried over by the copy.
        const std::uint32_t begin = std::max(batch.start, first);
        const std::uint32_t stop = std::min(batch.start + batch.count, end);
        if (begin < stop) {
            Batch cut = batch;
            cut.start = begin;
            cut.count = stop - begin;
            part.push_back(std::move(cut));
        }
    }
    return part;
}

// Takes the furthest end rather than a sum: batches covering 0 up to 10 and 10 up to 15 give 15.
// This equals the number drawn when the batches are contiguous from 0.
std::uint32_t batched_instances(std::span<const Batch> batches) {
    std::uint32_t total = 0;
    for (const Batch& batch : batches) {
        total = std::max(total, batch.start + batch.count);
    }
    return total;
}

// Returning the capacity unchanged tells the caller to keep its buffer. From 65536 bytes, a need
// of 70000 gives 131072.
std::uint64_t grown_instance_capacity(std::uint64_t capacity, std::uint64_t needed_bytes) {
    if (needed_bytes <= capacity) {
        return capacity;
    }
    return std::bit_ceil(needed_bytes);
}

}  // namespace brinmote
