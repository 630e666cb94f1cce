#pragma once
// A short timed pass, heavy in vertices, on one backend's adapter: how a software renderer
// copes with the work the preview gives it. It runs on a device of its own, made and dropped
// here, at start-up only when it can change the adapter choice; every wait is bounded, and a
// failure is a value the choice can ignore.

#include <chrono>
#include <expected>
#include <string>

#include "gpu/webgpu_types.h"

namespace gpu {

// The longest any one step of the probe may wait (the device, each pass).
inline constexpr std::chrono::milliseconds k_probe_timeout{1'000};

// The fastest of a few passes after a first one that warms the pipeline up, or why there is
// no time: no such adapter, a GPU error, a pass slower than `k_probe_timeout`.
std::expected<std::chrono::microseconds, std::string> probe_backend(WGPUInstance instance,
                                                                    WGPUBackendType backend,
                                                                    WGPUFeatureLevel level);

}  // namespace gpu
