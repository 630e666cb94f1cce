#pragma once

#include <cstdint>
#include <string_view>

#include "gpu/handles.h"
#include "gpu/strings.h"
#include "gpu/webgpu.h"

namespace gpu {

// An unmapped buffer of `size` bytes for `usage`.
inline Buffer create_buffer(WGPUDevice device, std::string_view label, WGPUBufferUsage usage,
                            std::uint64_t size) {
    const WGPUBufferDescriptor descriptor{.label = to_wgpu(label), .usage = usage, .size = size};
    return Buffer::adopt(wgpuDeviceCreateBuffer(device, &descriptor));
}

}  // namespace gpu
