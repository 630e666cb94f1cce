/*
 * Moves instance bytes to the GPU through slots that cycle from mapped to in flight and back.
 * mapped_upload_slot hands out a mapped slot, the caller fills it, and copy_from_slot unmaps it,
 * submits the copy and requests the next mapping, whose callback makes the slot ready again. That
 * callback holds a raw slot pointer, so the pending and orphaned flags decide whether the owner or
 * the callback deletes the slot.
 */
#include "src/render/instance_uploads.h"

#include <algorithm>
#include <bit>

#include "gpu/strings.h"

namespace brinmote {

void UploadSlotRelease::operator()(UploadSlot* slot) const {
    if (slot->pending) {
        slot->orphaned = true;
    } else {
        delete slot;
    }
}

UploadSlot* mapped_upload_slot(UploadSlots& slots, WGPUDevice device, std::uint64_t bytes) {
    for (auto& slot : slots) {
        if (slot->mapped && slot->size >= bytes) {
            return slot.get();
        }
    }
    // A mapped slot that is too small makes room for a larger one.
    const auto small =
        std::find_if(slots.begin(), slots.end(), [](const auto& slot) { return slot->mapped; });
    // A mapped slot has no request pending, so erasing it deletes it at once. With three slots
    // held, this leaves two and the new one brings the count back to three.
    if (small != slots.end()) {
        slots.erase(small);
    } else if (slots.size() >= k_most_upload_slots) {
        return nullptr;
    }
    // Sizes grow in powers of two, like the instance buffer's, so growing is rare.
    const std::uint64_t size = std::bit_ceil(std::max<std::uint64_t>(bytes, 65536));
    // Mapped at creation, the slot can be written in this same frame, with no map request to wait
    // for.
    const WGPUBufferDescriptor descriptor{
        .label = gpu::to_wgpu("particle_instance_upload"),
        .usage = WGPUBufferUsage_MapWrite | WGPUBufferUsage_CopySrc,
        .size = size,
        .mappedAtCreation = 1,
    };
    auto slot = std::unique_ptr<UploadSlot, UploadSlotRelease>(new UploadSlot{
        .buffer = gpu::Buffer::adopt(wgpuDeviceCreateBuffer(device, &descriptor)),
        .size = size,
        .mapped = true,
    });
    if (!slot->buffer || wgpuBufferGetMappedRange(slot->buffer.get(), 0, size) == nullptr) {
        return nullptr;  // no memory for it: the caller uploads through the queue
    }
    slots.push_back(std::move(slot));
    return slots.back().get();
}

void copy_from_slot(UploadSlot& slot, WGPUDevice device, WGPUQueue queue, WGPUBuffer target,
                    std::uint64_t bytes) {
    // A submit that uses a mapped buffer is rejected, so the unmap comes first. It also
    // invalidates the pointer the caller wrote through.
    wgpuBufferUnmap(slot.buffer.get());
    slot.mapped = false;
    gpu::CommandEncoder encoder =
        gpu::CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(device, nullptr));
    wgpuCommandEncoderCopyBufferToBuffer(encoder.get(), slot.buffer.get(), 0, target, 0, bytes);
    gpu::CommandBuffer commands =
        gpu::CommandBuffer::adopt(wgpuCommandEncoderFinish(encoder.get(), nullptr));
    WGPUCommandBuffer raw = commands.get();
    wgpuQueueSubmit(queue, 1, &raw);

    // Set before the request is made, so the callback can only clear it afterwards.
    slot.pending = true;
    const WGPUBufferMapCallbackInfo callback{
        .mode = WGPUCallbackMode_AllowProcessEvents,
        .callback =
            [](WGPUMapAsyncStatus status, WGPUStringView, void* userdata, void*) {
                auto* answered = static_cast<UploadSlot*>(userdata);
                answered->pending = false;
                if (answered->orphaned) {
                    delete answered;
                    return;
                }
                // A failed mapping leaves the slot in flight for good; the others carry on.
                answered->mapped = status == WGPUMapAsyncStatus_Success;
            },
        .userdata1 = &slot,
    };
    // Maps the whole slot rather than the bytes just copied, since a later frame may write more.
    wgpuBufferMapAsync(slot.buffer.get(), WGPUMapMode_Write, 0, slot.size, callback);
}

}  // namespace brinmote
