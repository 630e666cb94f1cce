/*
 * Checks how a GPU context comes about: reading the forced backend from the environment, preparing
 * EGL for a run without a display, choosing an adapter and making the device. Tests that change
 * environment variables do it through a guard object, because context creation reads them from the
 * process and later tests would otherwise inherit them. Several tests open a real device and
 * accept whichever adapter the machine offers, so they compare the reported facts with each other
 * rather than with fixed names.
 */
#include "gpu/device.h"
#include "gpu/adapter_choice.h"
#include "gpu/driver_messages.h"
#include "gpu/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sets environment variables for one test and puts the previous values back afterwards.
class EnvironmentGuard {
  public:
    // Walks the saved values backwards so that a variable set twice ends at its first value. If A
    // was "1" and is set to "2" and then "3", the list holds "1", "2"; undoing from the end writes
    // "2" and then "1".
    ~EnvironmentGuard() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->value) {
                setenv(it->name.c_str(), it->value->c_str(), 1);
            } else {
                // The variable did not exist before, so it is removed; an empty value would not be
                // the same state.
                unsetenv(it->name.c_str());
            }
        }
    }
    void set(const std::string& name, std::optional<std::string> value) {
        // The old value is copied into a string before the change below, since setenv and unsetenv
        // may invalidate the pointer that getenv returned.
        const char* old = std::getenv(name.c_str());
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        // An empty optional removes the variable for the test, while an empty string sets it to
        // nothing; the EGL cases need both.
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }

  private:
    struct Saved {
        std::string name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved_;
};

// Keeps an unset variable apart from one set to an empty string.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(GpuDevice, ParseBackendKnowsEveryDocumentedName) {
    struct Case {
        const char* name;
        WGPUBackendType backend;
    };
    const Case cases[] = {
        {"vulkan", WGPUBackendType_Vulkan},     {"metal", WGPUBackendType_Metal},
        {"d3d12", WGPUBackendType_D3D12},       {"opengl", WGPUBackendType_OpenGL},
        {"opengles", WGPUBackendType_OpenGLES},
    };
    for (const Case& c : cases) {
        // The result has two layers: the outer one fails for an unknown name, the inner one is
        // empty when no backend was asked for.
        auto parsed = gpu::parse_backend(c.name);
        ASSERT_TRUE(parsed.has_value()) << c.name;
        EXPECT_EQ(*parsed, std::optional<WGPUBackendType>(c.backend)) << c.name;
    }
    // An empty name is no error but means that the choice stays open.
    auto empty = gpu::parse_backend("");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, std::nullopt);
}

TEST(GpuDevice, ParseBackendRejectsUnknownNamesWithTheAllowedOnes) {
    // Near misses on purpose: capitals, a trailing blank and a shortened name are all refused, and
    // so is "null" although such a backend exists.
    for (const char* name : {"directx", "Vulkan", "opengl ", "gl", "null"}) {
        auto parsed = gpu::parse_backend(name);
        ASSERT_FALSE(parsed.has_value()) << name;
        const std::string& message = parsed.error();
        EXPECT_NE(message.find("MOTESTUDIO_BACKEND"), std::string::npos) << message;
        // The quotes around the rejected name make a trailing blank visible and set it apart from
        // the allowed names listed in the same message.
        EXPECT_NE(message.find(std::string("\"") + name + "\""), std::string::npos) << message;
        for (const char* allowed : {"vulkan", "metal", "d3d12", "opengl", "opengles"}) {
            EXPECT_NE(message.find(allowed), std::string::npos) << message;
        }
    }
}

TEST(GpuDevice, AnUnknownForcedBackendStopsContextCreationWithTheMessage) {
    EnvironmentGuard guard;
    guard.set("MOTESTUDIO_BACKEND", "bogus");
    auto context = gpu::create_headless_context();
    ASSERT_FALSE(context.has_value());
    // The parser's text must arrive unchanged, so the user reads the same message wherever the
    // name is checked.
    EXPECT_EQ(context.error(), gpu::parse_backend("bogus").error());
}

// A context moved into another keeps what the drivers printed while it was made.
TEST(GpuDevice, AMoveAssignedContextKeepsItsDriverMessages) {
    gpu::GpuContext made;
    made.adapter_description = "llvmpipe";
    made.driver_messages = "MESA: warning: a note from the driver\n";
    gpu::GpuContext kept;
    kept = std::move(made);
    EXPECT_EQ(kept.adapter_description, "llvmpipe");
    EXPECT_EQ(kept.driver_messages, "MESA: warning: a note from the driver\n");
}

TEST(GpuDevice, HeadlessEglPlatformIsSetOnlyWithoutDisplayAndWithoutAUserChoice) {
    struct Case {
        const char* description;
        std::optional<std::string> display;
        std::optional<std::string> wayland_display;
        std::optional<std::string> egl_platform;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"no display", std::nullopt, std::nullopt, std::nullopt, "surfaceless"},
        {"empty display variables", "", "", std::nullopt, "surfaceless"},
        {"user's choice kept", std::nullopt, std::nullopt, "x11", "x11"},
        {"X11 display", ":5", std::nullopt, std::nullopt, std::nullopt},
        {"Wayland display", std::nullopt, "wayland-0", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh guard per row undoes the previous row before the next one starts.
        EnvironmentGuard guard;
        guard.set("DISPLAY", c.display);
        guard.set("WAYLAND_DISPLAY", c.wayland_display);
        // Setting this also saves the old value, so the guard takes back what prepare_headless_egl
        // writes to the variable itself.
        guard.set("EGL_PLATFORM", c.egl_platform);
        gpu::prepare_headless_egl();
        EXPECT_EQ(environment("EGL_PLATFORM"), c.expected) << c.description;
    }
}

TEST(GpuDevice, HeadlessContextHasADrawingDeviceAndReportsItsFeatureLevel) {
    auto context = gpu::create_headless_context();
    ASSERT_TRUE(context.has_value()) << context.error();
    EXPECT_TRUE(context->device);
    EXPECT_TRUE(context->queue);
    // The Null backend would give a device that draws nothing, and the rendering tests could not
    // work on it.
    EXPECT_NE(context->backend, WGPUBackendType_Null);
    EXPECT_NE(context->backend, WGPUBackendType_Undefined);
    EXPECT_FALSE(context->adapter_description.empty());
    // The device itself is asked, as Dawn grants this feature to core devices and leaves it out
    // for compatibility ones.
    const bool core =
        wgpuDeviceHasFeature(context->device.get(), WGPUFeatureName_CoreFeaturesAndLimits);
    EXPECT_EQ(context->feature_level,
              core ? gpu::FeatureLevel::core : gpu::FeatureLevel::compatibility);
    // The OpenGL backends only offer the compatibility level.
    if (context->backend == WGPUBackendType_OpenGLES ||
        context->backend == WGPUBackendType_OpenGL) {
        EXPECT_EQ(context->feature_level, gpu::FeatureLevel::compatibility);
    }
    // Pending callbacks are delivered first; otherwise an error still on its way would not be in
    // the sink yet.
    gpu::process_events(context->instance.get());
    EXPECT_TRUE(context->errors->empty()) << context->errors->describe();
}

TEST(GpuDevice, HeadlessContextNeedsNoDisplayEvenWhenOneIsNamed) {
    EnvironmentGuard guard;
    guard.set("DISPLAY", ":9999");  // no such server
    // Removed so that the value read at the end can only come from context creation.
    guard.set("EGL_PLATFORM", std::nullopt);
    auto context = gpu::create_headless_context();
    ASSERT_TRUE(context.has_value()) << context.error();
    EXPECT_NE(context->backend, WGPUBackendType_Null);
    // In the table above a named display leaves the variable unset; here creating a headless
    // context must choose surfaceless all the same, or EGL would try to reach the named server.
    EXPECT_EQ(environment("EGL_PLATFORM"), std::optional<std::string>("surfaceless"));
}

TEST(GpuDevice, DriverChatterDuringStartUpStaysOffStandardError) {
    // Dawn explains rejected drivers and Mesa warns about XDG_RUNTIME_DIR while adapters are
    // discovered; tools promise one line on standard error per failure.
    gpu::DriverMessageCapture outer;
    auto context = gpu::create_headless_context();
    // Whatever context creation lets through to standard error lands in this outer capture, which
    // has to come out empty.
    const std::string printed = outer.finish();
    ASSERT_TRUE(context.has_value()) << context.error();
    EXPECT_EQ(printed, "");
}

TEST(GpuDevice, DefaultLimitsAreReadIntoTheDeclaredLayout) {
    auto context = gpu::create_headless_context();
    ASSERT_TRUE(context.has_value()) << context.error();
    WGPULimits limits{};
    ASSERT_EQ(wgpuDeviceGetLimits(context->device.get(), &limits), WGPUStatus_Success);
    // The device was requested with the default limits, so these are WebGPU's defaults, which
    // the compatibility level shares or lowers; the last field proves the struct's length.
    EXPECT_GE(limits.maxTextureDimension2D, 4096u);
    EXPECT_EQ(limits.maxBindGroups, 4u);
    EXPECT_EQ(limits.maxVertexBuffers, 8u);
    EXPECT_EQ(limits.minUniformBufferOffsetAlignment, 256u);
    // 256 MiB, that is 256 * 1024 * 1024 bytes.
    EXPECT_EQ(limits.maxBufferSize, 268435456u);
    EXPECT_EQ(limits.maxComputeWorkgroupsPerDimension, 65535u);
    EXPECT_NE(limits.maxImmediateSize, WGPU_LIMIT_U32_UNDEFINED);
}

TEST(GpuDevice, AForcedBackendIsTheOneUsed) {
    EnvironmentGuard guard;
    guard.set("MOTESTUDIO_BACKEND", "opengles");
    auto context = gpu::create_headless_context();
    ASSERT_TRUE(context.has_value()) << context.error();
    EXPECT_EQ(context->backend, WGPUBackendType_OpenGLES);
    EXPECT_EQ(context->feature_level, gpu::FeatureLevel::compatibility);
}

TEST(GpuDevice, TheChosenAdapterIsHardwareOrElseOpenGLESUnlessVulkanMeasuredFaster) {
    EnvironmentGuard guard;
    // Clears a backend forced from outside, which would decide the choice before the ranking is
    // used.
    guard.set("MOTESTUDIO_BACKEND", std::nullopt);
    auto instance = gpu::create_instance();
    ASSERT_TRUE(instance.has_value()) << instance.error();
    gpu::DriverMessageCapture quiet;
    auto chosen = gpu::choose_adapter(instance->get(), nullptr);
    quiet.finish();
    ASSERT_TRUE(chosen.has_value()) << chosen.error();
    const std::vector<gpu::AdapterCandidate>& found = chosen->candidates;
    std::string seen;
    for (const gpu::AdapterCandidate& candidate : found) {
        seen += std::string(gpu::backend_name(candidate.backend)) + ": " + candidate.device + " (" +
                (gpu::is_software(candidate) ? "software" : "hardware") + "); ";
    }
    // Finds the first candidate of a backend, or the end of the list. It refers to the list inside
    // the chosen adapter, which must stay alive while the iterators are used.
    auto on = [&found](WGPUBackendType backend) {
        return std::ranges::find(found, backend, &gpu::AdapterCandidate::backend);
    };
    const auto used = on(chosen->backend);
    ASSERT_NE(used, found.end()) << seen;
    EXPECT_NE(chosen->description.find(used->device), std::string::npos) << chosen->description;
    // With any hardware adapter present the winner has to be hardware, and the rules below for
    // software renderers no longer apply.
    if (std::ranges::any_of(found, [](const auto& c) { return !gpu::is_software(c); })) {
        EXPECT_FALSE(gpu::is_software(*used)) << seen;
        return;
    }
    // Without a GPU Mesa's llvmpipe draws through OpenGL ES; desktop OpenGL, the same driver,
    // is not set up as well.
    const auto gles = on(WGPUBackendType_OpenGLES);
    ASSERT_NE(gles, found.end()) << seen;
    EXPECT_EQ(on(WGPUBackendType_OpenGL), found.end()) << seen;
    if (chosen->backend == WGPUBackendType_Vulkan) {
        // Vulkan may win among software renderers only on measurements, so both times must exist
        // before they are compared.
        ASSERT_TRUE(used->probe && gles->probe) << seen;
        // Being faster is not enough: the Vulkan time must stay below the given share of the
        // OpenGL ES time.
        EXPECT_LT(used->probe->count(), gpu::k_software_vulkan_share * gles->probe->count());
    } else {
        EXPECT_EQ(chosen->backend, WGPUBackendType_OpenGLES) << seen;
        EXPECT_EQ(chosen->requested_level, WGPUFeatureLevel_Compatibility);
    }
}

}  // namespace
