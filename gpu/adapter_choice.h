#pragma once
// Which adapter to use, decided from what the adapters say about themselves and, where two
// software renderers compete, how fast a probe pass ran on each. Kept apart from Dawn so the
// rule can be checked with a table of made-up machines.
//
// The rule: a hardware adapter on any backend beats a software one (discrete, then integrated,
// then one of unknown type; then Vulkan, Metal or D3D12 before OpenGL ES before OpenGL). Among
// software renderers OpenGL ES, then OpenGL, is the path this project draws and tests on; a
// software Vulkan (Mesa's lavapipe) is taken only when no OpenGL one is there, or when its probe
// pass ran clearly faster than the OpenGL one's. A forced backend leaves only its adapters.

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gpu/webgpu_types.h"

namespace gpu {

struct AdapterCandidate {
    WGPUBackendType backend = WGPUBackendType_Undefined;
    WGPUAdapterType type = WGPUAdapterType_Unknown;
    std::string vendor;
    std::string device;  // "llvmpipe (LLVM 15.0.6, 256 bits)"
    std::string driver;  // "OpenGL version OpenGL ES 3.2 Mesa 22.3.6"
    // How long the probe pass took on this adapter, when it was measured.
    std::optional<std::chrono::microseconds> probe;
};

// A software Vulkan must run the probe in less than this share of the OpenGL renderer's time to
// be chosen: the OpenGL path is the tested one, and a near tie is noise on a busy machine.
inline constexpr double k_software_vulkan_share = 0.8;

// True for renderers that run on the CPU: Dawn says so, or the device or driver names one
// (Dawn's OpenGL backends report llvmpipe as of unknown type).
bool is_software(const AdapterCandidate& candidate);

// The candidates worth a probe pass: with no hardware adapter and no forced backend, each
// software Vulkan one and the software OpenGL one the rule would otherwise take; empty when
// a probe could not change the choice. Indices ascend.
std::vector<size_t> candidates_to_probe(std::span<const AdapterCandidate> candidates,
                                        std::optional<WGPUBackendType> forced);

// The index of the chosen candidate; nullopt when none can draw (only Dawn's Null backend, or
// none of the forced backend).
std::optional<size_t> choose_candidate(std::span<const AdapterCandidate> candidates,
                                       std::optional<WGPUBackendType> forced);

}  // namespace gpu
