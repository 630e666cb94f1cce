/*
 * Runs the timing probe on a real instance, once on OpenGL ES, where it must return a time above
 * zero and under the timeout, and once on Metal, where it must return a reason as text.
 */
#include "gpu/adapter_probe.h"
#include "gpu/device.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(AdapterProbe, TimesItsPassOnTheSoftwareRendererWithoutGpuErrors) {
    auto instance = gpu::create_instance();
    ASSERT_TRUE(instance.has_value()) << instance.error();
    auto time = gpu::probe_backend(instance->get(), WGPUBackendType_OpenGLES,
                                   WGPUFeatureLevel_Compatibility);
    ASSERT_TRUE(time.has_value()) << time.error();
    EXPECT_GT(time->count(), 0);
    EXPECT_LT(*time, gpu::k_probe_timeout);
}

TEST(AdapterProbe, ABackendWithoutAnAdapterIsAReason) {
    auto instance = gpu::create_instance();
    ASSERT_TRUE(instance.has_value()) << instance.error();
    auto time = gpu::probe_backend(instance->get(), WGPUBackendType_Metal, WGPUFeatureLevel_Core);
    // This holds where Metal offers no adapter, so not on Apple systems.
    ASSERT_FALSE(time.has_value());
    EXPECT_FALSE(time.error().empty());
}

}  // namespace
