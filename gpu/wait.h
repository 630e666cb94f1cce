#pragma once
// Blocking waits for the API's futures, and the asynchronous requests the system makes, each
// waited for with a timeout and with every status checked. The instance must come from
// `gpu::create_instance` (timed waits enabled).

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/error_sink.h"
#include "gpu/handles.h"

namespace gpu {

inline constexpr std::chrono::milliseconds default_timeout{10'000};

// Blocks until `future` completes or `timeout` passes; `what` names the request in the error
// text ("timed out after 10000 ms waiting for the buffer mapping").
std::expected<void, std::string> wait_for(WGPUInstance instance, WGPUFuture future,
                                          std::string_view what,
                                          std::chrono::milliseconds timeout = default_timeout);

// Delivers callbacks that are ready (device loss, work done); call once per frame.
void process_events(WGPUInstance instance);

std::expected<Adapter, std::string> request_adapter(
    WGPUInstance instance, const WGPURequestAdapterOptions& options,
    std::chrono::milliseconds timeout = default_timeout);

std::expected<Device, std::string> request_device(
    WGPUInstance instance, WGPUAdapter adapter, const WGPUDeviceDescriptor& descriptor,
    std::chrono::milliseconds timeout = default_timeout);

// Maps `size` bytes of `buffer` from `offset`; on success the range is readable (or writable)
// through wgpuBufferGet(Const)MappedRange until wgpuBufferUnmap.
std::expected<void, std::string> map_buffer(WGPUInstance instance, WGPUBuffer buffer,
                                            WGPUMapMode mode, size_t offset, size_t size,
                                            std::chrono::milliseconds timeout = default_timeout);

// Waits until the GPU has finished all work submitted to `queue` so far.
std::expected<void, std::string> wait_for_queue(
    WGPUInstance instance, WGPUQueue queue, std::chrono::milliseconds timeout = default_timeout);

// Pops the innermost error scope: the error it caught, or nullopt when none occurred.
std::expected<std::optional<GpuError>, std::string> pop_error_scope(
    WGPUInstance instance, WGPUDevice device, std::chrono::milliseconds timeout = default_timeout);

struct CompilationMessage {
    WGPUCompilationMessageType type = WGPUCompilationMessageType_Error;
    std::string text;
    uint64_t line = 0;    // 1-based; 0 when the message has no position
    uint64_t column = 0;  // 1-based, in UTF-8 code units
};

// The compiler's messages for `module` (errors, warnings, notes).
std::expected<std::vector<CompilationMessage>, std::string> compilation_messages(
    WGPUInstance instance, WGPUShaderModule module,
    std::chrono::milliseconds timeout = default_timeout);

}  // namespace gpu
