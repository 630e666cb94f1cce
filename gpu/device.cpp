#include "gpu/device.h"

#include <array>
#include <cstdlib>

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

constexpr std::array<BackendName, 5> k_backend_names{{
    {"vulkan", WGPUBackendType_Vulkan},
    {"metal", WGPUBackendType_Metal},
    {"d3d12", WGPUBackendType_D3D12},
    {"opengl", WGPUBackendType_OpenGL},
    {"opengles", WGPUBackendType_OpenGLES},
}};

bool has_display() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

std::string adapter_description(WGPUAdapter adapter) {
    WGPUAdapterInfo info{};
    if (wgpuAdapterGetInfo(adapter, &info) != WGPUStatus_Success) {
        return "unknown adapter";
    }
    std::string_view device = to_string_view(info.device);
    std::string_view description = to_string_view(info.description);
    std::string text(device);
    if (!description.empty()) {
        text += (text.empty() ? "" : " ") + std::string(description);
    }
    text += " on " + std::string(backend_name(info.backendType));
    wgpuAdapterInfoFreeMembers(info);
    return text;
}

WGPUBackendType adapter_backend(WGPUAdapter adapter) {
    WGPUAdapterInfo info{};
    if (wgpuAdapterGetInfo(adapter, &info) != WGPUStatus_Success) {
        return WGPUBackendType_Undefined;
    }
    WGPUBackendType backend = info.backendType;
    wgpuAdapterInfoFreeMembers(info);
    return backend;
}

struct Attempt {
    WGPUFeatureLevel level;
    WGPUBackendType backend;
};

}  // namespace

std::string_view to_string(FeatureLevel level) {
    return level == FeatureLevel::core ? "core" : "compatibility";
}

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
        allowed += allowed.empty() ? "" : ", ";
        allowed += entry.name;
    }
    return std::unexpected(std::string(k_backend_variable) + "=\"" + std::string(name) +
                           "\" is not a known backend; use one of " + allowed);
}

std::expected<std::optional<WGPUBackendType>, std::string> backend_from_environment() {
    const char* value = std::getenv(std::string(k_backend_variable).c_str());
    return parse_backend(value == nullptr ? std::string_view() : std::string_view(value));
}

void prepare_headless_egl() {
    if (!has_display()) {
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
    std::vector<Attempt> attempts;
    if (*forced) {
        attempts = {{WGPUFeatureLevel_Core, **forced}, {WGPUFeatureLevel_Compatibility, **forced}};
    } else {
        attempts = {{WGPUFeatureLevel_Core, WGPUBackendType_Undefined},
                    {WGPUFeatureLevel_Compatibility, WGPUBackendType_OpenGLES},
                    {WGPUFeatureLevel_Compatibility, WGPUBackendType_OpenGL}};
    }
    std::string reasons;
    for (const Attempt& attempt : attempts) {
        WGPURequestAdapterOptions options{
            .featureLevel = attempt.level,
            .powerPreference = WGPUPowerPreference_HighPerformance,
            .forceFallbackAdapter = 0,
            .backendType = attempt.backend,
            .compatibleSurface = compatible_surface,
        };
        auto adapter = request_adapter(instance, options);
        std::string_view level = attempt.level == WGPUFeatureLevel_Core ? "core" : "compatibility";
        if (!adapter) {
            reasons += "; " + std::string(backend_name(attempt.backend)) + " at " +
                       std::string(level) + " level: " + adapter.error();
            continue;
        }
        WGPUBackendType backend = adapter_backend(adapter->get());
        if (backend == WGPUBackendType_Null) {
            reasons += "; " + std::string(backend_name(attempt.backend)) + " at " +
                       std::string(level) + " level: only the Null backend, which draws nothing";
            continue;
        }
        std::string description = adapter_description(adapter->get());
        return ChosenAdapter{std::move(*adapter), backend, attempt.level, std::move(description)};
    }
    return std::unexpected("no usable GPU adapter" + reasons +
                           ". Check the graphics driver (Mesa provides a software one), or set " +
                           std::string(k_backend_variable) +
                           " to one of vulkan, metal, d3d12, opengl, opengles");
}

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
    }
    return *this;
}

std::expected<GpuContext, std::string> create_context(Instance instance, WGPUSurface surface,
                                                      std::string_view device_label) {
    GpuContext context;
    context.instance = std::move(instance);
    DriverMessageCapture capture;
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
    setenv("EGL_PLATFORM", "surfaceless", /*overwrite=*/0);
    auto instance = create_instance();
    if (!instance) {
        return std::unexpected(instance.error());
    }
    return create_context(std::move(*instance), nullptr);
}

}  // namespace gpu
