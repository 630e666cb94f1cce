/*
 * Fills the instance buffer and the batch list for a frame, ahead of drawing. Two of the prepare
 * overloads build instances in CPU memory from a draw list and write them through the queue. The
 * third plans the draws of a particle system and has threads write instances straight into a
 * mapped upload slot, or into the CPU vector when no slot is available. In each case the buffer is
 * grown before the bytes are sent to it.
 */
#include "src/render/particle_renderer.h"

#include <cstdint>
#include <span>
#include <vector>

#include "gpu/buffer.h"
#include "src/render/instance_writer.h"
#include "src/render/particle_batches.h"

// ParticleRenderer's per-frame half: the batches, the instances and their upload into the
// instance buffer.

namespace brinmote {

gpu::Buffer create_instance_buffer(WGPUDevice device, std::uint64_t capacity) {
    // Copies out of the instance buffer let its contents be compared with what was written.
    constexpr WGPUBufferUsage usage =
        WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst | WGPUBufferUsage_CopySrc;
    return gpu::create_buffer(device, "particle_instance_buffer", usage, capacity);
}

namespace {

// Grows the instance buffer to hold `needed` bytes.
void grow_instance_buffer(ParticleRenderer& renderer, WGPUDevice device, std::uint64_t needed) {
    const std::uint64_t capacity = grown_instance_capacity(renderer.instance_capacity, needed);
    // The new buffer starts without the old contents, so growing must be followed by a full upload
    // of the frame's instances.
    if (capacity != renderer.instance_capacity) {
        renderer.instance_buffer = create_instance_buffer(device, capacity);
        renderer.instance_capacity = capacity;
    }
}

// Grows the instance buffer when needed and uploads the renderer's instances.
void upload_instances(ParticleRenderer& renderer, WGPUDevice device, WGPUQueue queue) {
    // With no instances there are no batches either, so the stale buffer contents are not drawn.
    if (renderer.instances.empty()) {
        return;
    }
    const std::uint64_t needed = renderer.instances.size() * sizeof(InstanceRaw);
    grow_instance_buffer(renderer, device, needed);
    wgpuQueueWriteBuffer(queue, renderer.instance_buffer.get(), 0, renderer.instances.data(),
                         needed);
}

}  // namespace

void ParticleRenderer::prepare(WGPUDevice device, WGPUQueue queue,
                               std::span<const EffectDraw> draws) {
    // Must run first: the upload takes its size and its data from the instances built here.
    build_batches(draws, instances, batches);
    upload_instances(*this, device, queue);
}

void ParticleRenderer::prepare(WGPUDevice device, WGPUQueue queue,
                               std::span<const EffectDraw> draws, ParticleThreads& threads) {
    build_batches(draws, instances, batches, threads);
    upload_instances(*this, device, queue);
}

void ParticleRenderer::prepare(WGPUDevice device, WGPUQueue queue, const ParticleSystem& system,
                               ParticleThreads& threads) {
    // The same layout yields the batches, the total and the write positions, so it must stay
    // unchanged until the writes are done.
    const DrawLayout layout = system.plan_draws(threads);
    const std::size_t total = layout.total;
    build_batches(layout.groups, batches);
    // Stays empty when a slot is used, so a stale frame's instances are not left behind; the
    // capacity is kept for the fallback.
    instances.clear();
    if (total == 0) {
        return;
    }
    const std::uint64_t needed = total * sizeof(InstanceRaw);
    grow_instance_buffer(*this, device, needed);
    UploadSlot* slot = mapped_upload_slot(uploads, device, needed);
    InstanceRaw* output = nullptr;
    if (slot != nullptr) {
        output =
            static_cast<InstanceRaw*>(wgpuBufferGetMappedRange(slot->buffer.get(), 0, slot->size));
    }
    // Covers both a missing slot and a mapped range that could not be obtained. Clearing the slot
    // pointer keeps the choice of upload below in step with where the instances were written.
    if (output == nullptr) {
        slot = nullptr;
        instances.resize(total);
        output = instances.data();
    }
    // Two pointers: the writer is held without an allocation.
    system.write_draws(threads, layout, [&layout, output](const DrawRun& run) {
        const ParticleEffect& effect = *run.effect;
        // A run's place is its group's start plus its offset in the group: start 100 and offset 20
        // write from instance 120. The group starts must agree with the batch starts, which are
        // running sums of the counts, or a batch would draw another group's particles.
        write_instances(run.particles, run.count, effect.size, effect.color, run.tint,
                        instance_sheet(effect.sheet_columns, effect.sheet_rows),
                        output + layout.groups[run.group].start + run.at, &effect.look);
    });
    // All writes must have finished by now, since copying from the slot unmaps the memory that
    // output points to.
    if (slot != nullptr) {
        copy_from_slot(*slot, device, queue, instance_buffer.get(), needed);
    } else {
        // The queue takes its own copy of the data during the call, so the vector can be refilled
        // next frame.
        wgpuQueueWriteBuffer(queue, instance_buffer.get(), 0, instances.data(), needed);
    }
}

}  // namespace brinmote
