/*
 * Turns the machine's graphics drivers into a ready GpuContext. create_context calls
 * choose_adapter, which asks each backend for an adapter, describes what it finds, has competing
 * software renderers timed and picks one; a device and queue are then made from the winner. An
 * environment variable can narrow the search to one backend. Driver output is captured along the
 * way and is added to the error text on failure or kept in the context on success. The EGL
 * platform has to be set before the instance is created.
 */
#include "gpu/device.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include "gpu/adapter_choice.h"
#include "gpu/adapter_probe.h"
#include "gpu/driver_messages.h"
#include "gpu/strings.h"
#include "gpu/wait.h"

namespace gpu {
namespace {

constexpr std::string_view k_backend_variable = "MOTESTUDIO_BACKEND";

struct BackendName {
    std::string_view name;
    WGPUBackendType backend;
};

// Names are matched exactly, so "Vulkan" with a capital is refused. The order here is the order in
// which parse_backend's error lists them; choose_adapter spells out the same names in its own
// message.
constexpr std::array<BackendName, 5> k_backend_names{{
    {"vulkan", WGPUBackendType_Vulkan},
    {"metal", WGPUBackendType_Metal},
    {"d3d12", WGPUBackendType_D3D12},
    {"opengl", WGPUBackendType_OpenGL},
    {"opengles", WGPUBackendType_OpenGLES},
}};

// A variable that is set but empty counts as no display.
bool has_display() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// What the adapter says about itself, for the choice and for the description.
AdapterCandidate describe(WGPUAdapter adapter) {
    AdapterCandidate candidate;
    WGPUAdapterInfo info{};
    if (wgpuAdapterGetInfo(adapter, &info) != WGPUStatus_Success) {
        // The untouched candidate keeps its Undefined backend, which the choice refuses to draw
        // with and description() reports as an unknown adapter.
        return candidate;
    }
    candidate.backend = info.backendType;
    candidate.type = info.adapterType;
    candidate.vendor = to_string_view(info.vendor);
    candidate.device = to_string_view(info.device);
    candidate.driver = to_string_view(info.description);
    // The strings in `info` belong to the library until this call. The lines above have copied
    // them into the candidate's own std::string members, so nothing points at them afterwards.
    wgpuAdapterInfoFreeMembers(info);
    return candidate;
}

// Joins device, driver and backend, for example "llvmpipe (LLVM 15.0.6, 256 bits) OpenGL version
// OpenGL ES 3.2 Mesa 22.3.6 on OpenGLES". A missing driver string adds no extra space.
std::string description(const AdapterCandidate& candidate) {
    if (candidate.backend == WGPUBackendType_Undefined) {
        return "unknown adapter";
    }
    std::string text = candidate.device;
    if (!candidate.driver.empty()) {
        text += (text.empty() ? "" : " ") + candidate.driver;
    }
    return text + " on " + std::string(backend_name(candidate.backend));
}

// An adapter found for one backend, at the first feature level it offers.
struct FoundAdapter {
    Adapter adapter;
    WGPUFeatureLevel level = WGPUFeatureLevel_Core;
};

// Asks for the backend's high-performance adapter, at the core level first; nullopt with the
// reason added to `reasons` when it has none that draws.
std::optional<FoundAdapter> find_adapter(WGPUInstance instance, WGPUSurface compatible_surface,
                                         WGPUBackendType backend, std::string& reasons) {
    // Core comes first because the first success returns, so compatibility is tried only for a
    // backend that has no drawing adapter at the core level.
    for (WGPUFeatureLevel level : {WGPUFeatureLevel_Core, WGPUFeatureLevel_Compatibility}) {
        WGPURequestAdapterOptions options{
            .featureLevel = level,
            .powerPreference = WGPUPowerPreference_HighPerformance,
            .forceFallbackAdapter = 0,
            .backendType = backend,
            .compatibleSurface = compatible_surface,
        };
        auto adapter = request_adapter(instance, options);
        // A request can succeed and still yield the Null backend, so the adapter is asked what it
        // really is before it is accepted.
        if (adapter && describe(adapter->get()).backend != WGPUBackendType_Null) {
            return FoundAdapter{std::move(*adapter), level};
        }
        // Only the last attempt is recorded, giving one reason per backend. The leading "; " lets
        // the text follow straight on from "no usable GPU adapter" in choose_adapter.
        if (level == WGPUFeatureLevel_Compatibility) {
            reasons += "; " + std::string(backend_name(backend)) + ": " +
                       (adapter ? std::string("only the Null backend, which draws nothing")
                                : adapter.error());
        }
    }
    return std::nullopt;
}

}  // namespace

std::string_view to_string(FeatureLevel level) {
    return level == FeatureLevel::core ? "core" : "compatibility";
}

// Names for messages only. They differ in case from those parse_backend accepts, so the result
// can't be fed back to it. Undefined falls to the default.
std::string_view backend_name(WGPUBackendType backend) {
    switch (backend) {
        case WGPUBackendType_Null:
            return "Null";
        case WGPUBackendType_WebGPU:
            return "WebGPU";
        case WGPUBackendType_D3D11:
            return "D3D11";
        case WGPUBackendType_D3D12:
            return "D3D12";
        case WGPUBackendType_Metal:
            return "Metal";
        case WGPUBackendType_Vulkan:
            return "Vulkan";
        case WGPUBackendType_OpenGL:
            return "OpenGL";
        case WGPUBackendType_OpenGLES:
            return "OpenGLES";
        default:
            return "any backend";
    }
}

// There are three outcomes: an error for an unknown name, a value holding nullopt for an empty
// name, meaning no backend is forced, and a value holding the backend. Callers must check both
// levels.
std::expected<std::optional<WGPUBackendType>, std::string> parse_backend(std::string_view name) {
    if (name.empty()) {
        return std::nullopt;
    }
    for (const BackendName& entry : k_backend_names) {
        if (entry.name == name) {
            return entry.backend;
        }
    }
    std::string allowed;
    for (const BackendName& entry : k_backend_names) {
        // The separator goes before every name but the first, giving "vulkan, metal, d3d12,
        // opengl, opengles".
        allowed += allowed.empty() ? "" : ", ";
        allowed += entry.name;
    }
    return std::unexpected(std::string(k_backend_variable) + "=\"" + std::string(name) +
                           "\" is not a known backend; use one of " + allowed);
}

std::expected<std::optional<WGPUBackendType>, std::string> backend_from_environment() {
    // The std::string copy supplies the terminating null that getenv needs and a string_view does
    // not promise. An unset variable is treated like an empty one.
    const char* value = std::getenv(std::string(k_backend_variable).c_str());
    return parse_backend(value == nullptr ? std::string_view() : std::string_view(value));
}

void prepare_headless_egl() {
    if (!has_display()) {
        // With overwrite at 0, a platform already set in the environment is kept. setenv changes
        // the whole process and must not race with other threads reading the environment.
        setenv("EGL_PLATFORM", "surfaceless", /*overwrite=*/0);
    }
}

std::expected<Instance, std::string> create_instance() {
    prepare_headless_egl();
    WGPUInstanceCapabilities supported{};
    if (wgpuGetInstanceCapabilities(&supported) != WGPUStatus_Success) {
        return std::unexpected(std::string("the GPU interface reports no instance capabilities"));
    }
    WGPUInstanceDescriptor descriptor{};
    // Copies the timed-wait limits the implementation reports, so the instance is never asked for
    // more than it supports.
    descriptor.capabilities.timedWaitAnyEnable = supported.timedWaitAnyEnable;
    descriptor.capabilities.timedWaitAnyMaxCount = supported.timedWaitAnyMaxCount;
    Instance instance = Instance::adopt(wgpuCreateInstance(&descriptor));
    if (!instance) {
        return std::unexpected(std::string("could not create the GPU instance"));
    }
    return instance;
}

std::expected<ChosenAdapter, std::string> choose_adapter(WGPUInstance instance,
                                                         WGPUSurface compatible_surface) {
    auto forced = backend_from_environment();
    if (!forced) {
        return std::unexpected(forced.error());
    }
    // Each backend is asked by name, so a forced one is the only one touched.
    std::vector<WGPUBackendType> backends;
    // `forced` is an optional inside an expected: one star reaches the optional, two reach the
    // backend.
    if (*forced) {
        backends.push_back(**forced);
    } else {
        // The order matters twice: best_by_rank keeps the first of equals, and OpenGL ES must come
        // before OpenGL for the skip in the loop below to work.
        backends = {WGPUBackendType_Vulkan, WGPUBackendType_Metal, WGPUBackendType_D3D12,
                    WGPUBackendType_OpenGLES, WGPUBackendType_OpenGL};
    }
    std::string reasons;
    std::vector<FoundAdapter> found;
    std::vector<AdapterCandidate> candidates;
    for (WGPUBackendType backend : backends) {
        // Both OpenGL backends reach the same driver through EGL, and desktop OpenGL ranks
        // below OpenGL ES: asking it too would only cost another context's set-up.
        if (backend == WGPUBackendType_OpenGL &&
            std::ranges::find(candidates, WGPUBackendType_OpenGLES, &AdapterCandidate::backend) !=
                candidates.end()) {
            continue;
        }
        if (auto adapter = find_adapter(instance, compatible_surface, backend, reasons)) {
            // `candidates` and `found` grow together, so one index refers to the same adapter in
            // both. The probing and the final choice rely on this; never add to or reorder just
            // one of them.
            candidates.push_back(describe(adapter->adapter.get()));
            found.push_back(std::move(*adapter));
        }
    }
    // Only where a software Vulkan competes with a software OpenGL; a failed probe leaves the
    // candidate unmeasured, which keeps the OpenGL renderer.
    for (size_t i : candidates_to_probe(candidates, *forced)) {
        // The probe requests an adapter again by backend and feature level, so the one held in
        // `found` is not used up by it.
        if (auto time = probe_backend(instance, candidates[i].backend, found[i].level)) {
            candidates[i].probe = *time;
        }
    }
    const std::optional<size_t> chosen = choose_candidate(candidates, *forced);
    if (!chosen) {
        return std::unexpected("no usable GPU adapter" + reasons +
                               ". Check the graphics driver (Mesa provides a software one), or "
                               "set " +
                               std::string(k_backend_variable) +
                               " to one of vulkan, metal, d3d12, opengl, opengles");
    }
    FoundAdapter& adapter = found[*chosen];
    // Braced initialisers are evaluated left to right, so the backend and the description are read
    // before `candidates` is moved out in the last place. Moving it earlier would leave them
    // reading an emptied vector.
    return ChosenAdapter{std::move(adapter.adapter), candidates[*chosen].backend, adapter.level,
                         description(candidates[*chosen]), std::move(candidates)};
}

// Handles are replaced from the most dependent to the least: queue, device, adapter, instance. A
// defaulted operator would follow declaration order instead. `errors` comes after the device
// because create_context attaches it to the descriptor the device is made from.
GpuContext& GpuContext::operator=(GpuContext&& other) noexcept {
    if (this != &other) {
        queue = std::move(other.queue);
        device = std::move(other.device);
        adapter = std::move(other.adapter);
        instance = std::move(other.instance);
        errors = std::move(other.errors);
        backend = other.backend;
        feature_level = other.feature_level;
        adapter_description = std::move(other.adapter_description);
        driver_messages = std::move(other.driver_messages);
    }
    return *this;
}

std::expected<GpuContext, std::string> create_context(Instance instance, WGPUSurface surface,
                                                      std::string_view device_label) {
    GpuContext context;
    context.instance = std::move(instance);
    // Capturing starts before the adapter search so that what drivers print while being loaded and
    // probed is included.
    DriverMessageCapture capture;
    // Ends the capture and appends its text as one line, if there is any. Each failure below goes
    // through here, while success calls finish() itself, so the capture is finished once on either
    // path.
    auto with_driver_messages = [&capture](std::string error) {
        std::string messages = one_line(capture.finish());
        if (!messages.empty()) {
            error += " (driver messages: " + messages + ")";
        }
        return std::unexpected(std::move(error));
    };
    auto chosen = choose_adapter(context.instance.get(), surface);
    if (!chosen) {
        return with_driver_messages(chosen.error());
    }
    context.adapter = std::move(chosen->adapter);
    context.backend = chosen->backend;
    context.adapter_description = std::move(chosen->description);

    WGPUDeviceDescriptor descriptor{};
    descriptor.label = to_wgpu(device_label);
    // Has to happen before request_device, because the descriptor is what the device is created
    // from.
    context.errors->attach(descriptor);
    auto device = request_device(context.instance.get(), context.adapter.get(), descriptor);
    if (!device) {
        return with_driver_messages(device.error());
    }
    context.driver_messages = capture.finish();
    context.device = std::move(*device);
    context.queue = Queue::adopt(wgpuDeviceGetQueue(context.device.get()));
    // A device has the core feature set exactly when it was created with it; without required
    // features, that is when the adapter was requested at the core level and supports it.
    context.feature_level =
        wgpuDeviceHasFeature(context.device.get(), WGPUFeatureName_CoreFeaturesAndLimits)
            ? FeatureLevel::core
            : FeatureLevel::compatibility;
    return context;
}

std::expected<GpuContext, std::string> create_headless_context() {
    // Set even when a display exists, unlike in prepare_headless_egl, because this context never
    // shows a window. It must precede create_instance; a value already in the environment still
    // wins.
    setenv("EGL_PLATFORM", "surfaceless", /*overwrite=*/0);
    auto instance = create_instance();
    if (!instance) {
        return std::unexpected(instance.error());
    }
    // A null surface means the adapter need not be able to present to any window.
    return create_context(std::move(*instance), nullptr);
}

}  // namespace gpu
