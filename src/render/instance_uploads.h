#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/handles.h"

namespace brinmote {

// Upload memory that instances are written into directly, in place of a copy through the queue:
// buffers mapped for writing, each copied into the instance buffer on the GPU and mapped again
// once the GPU is done with it. A buffer still in flight is not waited for; another one is
// made, up to a few, and past that the caller uploads through the queue.
struct UploadSlot {
    gpu::Buffer buffer;
    std::uint64_t size = 0;
    bool mapped = false;    // ready to be written
    bool pending = false;   // asked to be mapped again; the answer comes with the instance's events
    bool orphaned = false;  // its owner is gone: the answer deletes it
};

// Deletes a slot, or leaves that to the answer of a mapping still pending, which refers to it.
struct UploadSlotRelease {
    void operator()(UploadSlot* slot) const;
};

using UploadSlots = std::vector<std::unique_ptr<UploadSlot, UploadSlotRelease>>;

// The most slots in flight at once; a frame finds one free again when the GPU is not behind.
inline constexpr std::size_t k_most_upload_slots = 3;

// A mapped slot of at least `bytes`, made or grown when needed; none when every slot is in
// flight and no more may be made.
UploadSlot* mapped_upload_slot(UploadSlots& slots, WGPUDevice device, std::uint64_t bytes);

// Unmaps `slot`, copies its first `bytes` into `target` (which takes copies) on `queue`, and
// asks for the slot to be mapped again.
void copy_from_slot(UploadSlot& slot, WGPUDevice device, WGPUQueue queue, WGPUBuffer target,
                    std::uint64_t bytes);

}  // namespace brinmote
