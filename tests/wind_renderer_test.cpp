// The wind veil on the headless device.
#include "editor/src/wind/wind_renderer.h"

#include <cmath>

#include "render_test_support.h"

namespace brinmote_editor {
namespace {

class WindRendererTest : public render_test::GpuTest {
  protected:
    // Draws the veil over `clear` into a linear (not sRGB) target, so bytes are 255 x value.
    gpu::Rgba8Image draw_wind(std::uint32_t width, std::uint32_t height,
                              std::array<float, 2> offset, float strength, WGPUColor clear) {
        WindRenderer wind(device(), WGPUTextureFormat_RGBA8Unorm);
        wind.set_state(queue(), offset, static_cast<float>(width) / static_cast<float>(height),
                       strength);
        render_test::Target target =
            render_test::make_target(device(), width, height, WGPUTextureFormat_RGBA8Unorm);
        render_test::render(device(), queue(), target, clear,
                            [&](WGPURenderPassEncoder pass) { wind.draw(pass); });
        auto image = gpu::read_rgba8(context(), target.texture.get());
        EXPECT_TRUE(image.has_value()) << image.error();
        return image.value_or(gpu::Rgba8Image{});
    }
};

TEST_F(WindRendererTest, StrengthZeroLeavesTheTargetUntouched) {
    gpu::Rgba8Image image = draw_wind(64, 48, {3.25f, -1.5f}, 0.0f, {0.2, 0.4, 0.6, 1.0});
    ASSERT_EQ(image.pixels.size(), 64u * 48u * 4u);
    for (std::uint32_t y = 0; y < 48; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            const std::uint8_t* p = image.at(x, y);
            ASSERT_EQ(p[0], 51) << x << ", " << y;
            ASSERT_EQ(p[1], 102) << x << ", " << y;
            ASSERT_EQ(p[2], 153) << x << ", " << y;
            ASSERT_EQ(p[3], 255) << x << ", " << y;
        }
    }
}

TEST_F(WindRendererTest, BlendsGreyNoiseWhoseOpacityFollowsStrength) {
    gpu::Rgba8Image full = draw_wind(64, 48, {0.0f, 0.0f}, 1.0f, {0, 0, 0, 1});
    gpu::Rgba8Image half = draw_wind(64, 48, {0.0f, 0.0f}, 0.5f, {0, 0, 0, 1});
    int darkest = 255, brightest = 0;
    for (std::uint32_t y = 0; y < 48; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            const std::uint8_t* p = full.at(x, y);
            // Over black the veil leaves noise x (noise x strength): grey in every channel.
            ASSERT_EQ(p[0], p[1]) << x << ", " << y;
            ASSERT_EQ(p[1], p[2]) << x << ", " << y;
            darkest = std::min<int>(darkest, p[0]);
            brightest = std::max<int>(brightest, p[0]);
            // The grey is the noise itself; only the opacity halves with the strength.
            ASSERT_NEAR(half.at(x, y)[0], p[0] / 2.0, 1.0) << x << ", " << y;
        }
    }
    EXPECT_GT(brightest - darkest, 40) << "the veil should vary across the target";
}

TEST_F(WindRendererTest, OffsetScrollsThePattern) {
    // Six noise cells span the height (60 pixels): one unit of offset moves the pattern by 10
    // pixels, down for +y (v grows upward) and left for +x; the aspect keeps cells square.
    gpu::Rgba8Image still = draw_wind(90, 60, {0.0f, 0.0f}, 1.0f, {0, 0, 0, 1});
    gpu::Rgba8Image up = draw_wind(90, 60, {0.0f, 1.0f}, 1.0f, {0, 0, 0, 1});
    gpu::Rgba8Image across = draw_wind(90, 60, {1.0f, 0.0f}, 1.0f, {0, 0, 0, 1});
    for (std::uint32_t y = 0; y + 10 < 60; ++y) {
        for (std::uint32_t x = 0; x + 10 < 90; ++x) {
            ASSERT_NEAR(up.at(x, y + 10)[0], still.at(x, y)[0], 2) << x << ", " << y;
            ASSERT_NEAR(across.at(x, y)[0], still.at(x + 10, y)[0], 2) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace brinmote_editor
