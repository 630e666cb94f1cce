#pragma once
// Instance, adapter and device creation. Each backend is asked for its high-performance adapter
// (compatible with the surface when there is one), at the core feature level and failing that
// at the compatibility level; Dawn's Null backend, which renders nothing, never counts, and
// desktop OpenGL is asked only when OpenGL ES has nothing. Of the adapters found,
// "gpu/adapter_choice.h" picks one: hardware first, and among software renderers OpenGL ES,
// then OpenGL (Mesa's llvmpipe), unless a probe pass shows a software Vulkan faster.
// MOTESTUDIO_BACKEND=vulkan|metal|d3d12|opengl|opengles forces one backend, for users whose
// driver misbehaves. Without a display (no DISPLAY, no WAYLAND_DISPLAY) EGL_PLATFORM defaults
// to "surfaceless" so the OpenGL backends run headless.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/adapter_choice.h"
#include "gpu/error_sink.h"
#include "gpu/handles.h"

namespace gpu {

// Core devices run the full WebGPU feature set; compatibility devices (the OpenGL backends)
// lack some of it, so renderers pick their shader variant from this.
enum class FeatureLevel { core, compatibility };

std::string_view to_string(FeatureLevel level);
std::string_view backend_name(WGPUBackendType backend);

// The backend named by a MOTESTUDIO_BACKEND value: nullopt for an empty value (no preference),
// an error naming the allowed values for anything unknown.
std::expected<std::optional<WGPUBackendType>, std::string> parse_backend(std::string_view name);

// Reads MOTESTUDIO_BACKEND through `parse_backend`.
std::expected<std::optional<WGPUBackendType>, std::string> backend_from_environment();

// Sets EGL_PLATFORM=surfaceless when there is no display and the user set no EGL_PLATFORM.
void prepare_headless_egl();

// A new instance that can block on futures with a timeout. Calls `prepare_headless_egl` first.
std::expected<Instance, std::string> create_instance();

struct ChosenAdapter {
    Adapter adapter;
    WGPUBackendType backend = WGPUBackendType_Undefined;
    WGPUFeatureLevel requested_level = WGPUFeatureLevel_Core;
    std::string description;  // "llvmpipe (LLVM 15.0.6, 256 bits) on OpenGLES"
    // Every backend's adapter that was found, the chosen one among them, as the choice saw them.
    std::vector<AdapterCandidate> candidates;
};

// Requests the adapter by the rules above; `compatible_surface` may be null.
std::expected<ChosenAdapter, std::string> choose_adapter(WGPUInstance instance,
                                                         WGPUSurface compatible_surface);

// Everything a renderer needs from the GPU. Members are declared so that the error sink
// outlives the device and the instance that call it; keep them together.
struct GpuContext {
    GpuContext() = default;
    GpuContext(GpuContext&&) noexcept = default;
    // Releases the GPU objects before the error sink they report to.
    GpuContext& operator=(GpuContext&& other) noexcept;
    ~GpuContext() = default;

    std::unique_ptr<ErrorSink> errors = std::make_unique<ErrorSink>();
    Instance instance;
    Adapter adapter;
    Device device;
    Queue queue;
    WGPUBackendType backend = WGPUBackendType_Undefined;
    FeatureLevel feature_level = FeatureLevel::core;
    std::string adapter_description;
    // What Dawn and the drivers printed while the adapter and device were created; kept off
    // standard error (see "gpu/driver_messages.h"), available for a verbose report.
    std::string driver_messages;
};

// Chooses an adapter (compatible with `surface` when it is not null) and requests the device
// labelled `device_label` with no optional features and the default limits; uncaptured errors
// and device loss go to the context's error sink. What the drivers print meanwhile is captured
// into `driver_messages` and, on failure, appended to the error text on the same line.
std::expected<GpuContext, std::string> create_context(Instance instance, WGPUSurface surface,
                                                      std::string_view device_label = "device");

// The same without a window: for tests and command-line tools. It draws offscreen only, so it
// uses EGL's surfaceless platform even when a display exists (unless the user set
// EGL_PLATFORM): results then do not depend on the display a developer happens to have.
std::expected<GpuContext, std::string> create_headless_context();

}  // namespace gpu
