/*
 * Tests the two decisions made before a surface is configured: which texture format to take from
 * those offered, and how a window size and a list of alpha modes become a
 * WGPUSurfaceConfiguration. Both functions work on plain values, so no device or window is needed.
 */
#include "gpu/surface.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(GpuSurface, FormatChoicePrefersTheFirstSrgbFormat) {
    struct Case {
        const char* description;
        std::vector<WGPUTextureFormat> offered;
        WGPUTextureFormat chosen;
    };
    // The order of each offered list matters: an sRGB format wins from any position, the earliest
    // wins among several, and the head of the list is the fallback without one.
    const Case cases[] = {
        {"sRGB listed after a linear format",
         {WGPUTextureFormat_BGRA8Unorm, WGPUTextureFormat_BGRA8UnormSrgb},
         WGPUTextureFormat_BGRA8UnormSrgb},
        {"first of two sRGB formats",
         {WGPUTextureFormat_RGBA8Unorm, WGPUTextureFormat_RGBA8UnormSrgb,
          WGPUTextureFormat_BGRA8UnormSrgb},
         WGPUTextureFormat_RGBA8UnormSrgb},
        {"no sRGB format: the first one",
         {WGPUTextureFormat_RGBA16Float, WGPUTextureFormat_BGRA8Unorm},
         WGPUTextureFormat_RGBA16Float},
        {"a single format", {WGPUTextureFormat_RGB10A2Unorm}, WGPUTextureFormat_RGB10A2Unorm},
    };
    for (const Case& c : cases) {
        auto chosen = gpu::choose_surface_format(c.offered);
        // The assertion stops the test before the dereference below, since a result without a
        // value must not be read.
        ASSERT_TRUE(chosen.has_value()) << c.description;
        EXPECT_EQ(*chosen, c.chosen) << c.description;
    }
}

TEST(GpuSurface, AnEmptyFormatListIsTheDocumentedError) {
    // With nothing to fall back on, the choice returns an error text instead of a format, and the
    // exact wording is checked.
    auto chosen = gpu::choose_surface_format({});
    ASSERT_FALSE(chosen.has_value());
    EXPECT_EQ(chosen.error(), "the surface offers no texture format");
}

TEST(GpuSurface, ConfigurationUsesVsyncTheFirstAlphaModeAndNoZeroSize) {
    const std::vector<WGPUCompositeAlphaMode> alpha_modes{WGPUCompositeAlphaMode_Opaque,
                                                          WGPUCompositeAlphaMode_Premultiplied};
    // A null surface is enough because only the returned fields are read. Width 0 must come back
    // as 1 while height 600 passes unchanged, so each dimension is raised on its own.
    WGPUSurfaceConfiguration config =
        gpu::surface_configuration(nullptr, WGPUTextureFormat_BGRA8UnormSrgb, alpha_modes, 0, 600);
    EXPECT_EQ(config.format, WGPUTextureFormat_BGRA8UnormSrgb);
    EXPECT_EQ(config.usage, WGPUTextureUsage_RenderAttachment);
    EXPECT_EQ(config.presentMode, WGPUPresentMode_Fifo);
    EXPECT_EQ(config.alphaMode, WGPUCompositeAlphaMode_Opaque);
    EXPECT_EQ(config.width, 1u);
    EXPECT_EQ(config.height, 600u);
    EXPECT_EQ(config.viewFormatCount, 0u);

    // Without alpha modes there is no first entry to take, so Auto is expected; this time the
    // height is the zero that becomes 1.
    WGPUSurfaceConfiguration no_modes =
        gpu::surface_configuration(nullptr, WGPUTextureFormat_RGBA8Unorm, {}, 800, 0);
    EXPECT_EQ(no_modes.alphaMode, WGPUCompositeAlphaMode_Auto);
    EXPECT_EQ(no_modes.width, 800u);
    EXPECT_EQ(no_modes.height, 1u);
}

}  // namespace
