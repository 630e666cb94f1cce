// The wind veil on the headless device.
#include "editor/src/wind/wind_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "tests/render_test_support.h"

namespace brinmote_editor {
namespace {

class WindRendererTest : public render_test::GpuTest {
  protected:
    // Draws the indicator over `clear` into a linear (not sRGB) target, so bytes are 255 x value.
    gpu::Rgba8Image draw_wind(std::uint32_t width, std::uint32_t height,
                              std::array<float, 2> offset, float opacity,
                              std::array<float, 2> on_screen, WGPUColor clear) {
        WindRenderer wind(device(), WGPUTextureFormat_RGBA8Unorm);
        wind.set_state(queue(), offset, static_cast<float>(width) / static_cast<float>(height),
                       opacity, on_screen);
        render_test::Target target =
            render_test::make_target(device(), width, height, WGPUTextureFormat_RGBA8Unorm);
        render_test::render(device(), queue(), target, clear,
                            [&](WGPURenderPassEncoder pass) { wind.draw(pass); });
        auto image = gpu::read_rgba8(context(), target.texture.get());
        EXPECT_TRUE(image.has_value()) << image.error();
        return image.value_or(gpu::Rgba8Image{});
    }
};

// Whether the pixel is the clear colour (0.2, 0.4, 0.6) untouched.
bool untouched(const std::uint8_t* p) {
    return p[0] == 51 && p[1] == 102 && p[2] == 153 && p[3] == 255;
}

TEST_F(WindRendererTest, NoOpacityOrNoDirectionLeavesTheTargetUntouched) {
    for (const auto& [opacity, on_screen] : {std::pair{0.0f, std::array<float, 2>{3.0f, 1.0f}},
                                             std::pair{0.7f, std::array<float, 2>{0.0f, 0.0f}}}) {
        gpu::Rgba8Image image =
            draw_wind(64, 48, {3.25f, -1.5f}, opacity, on_screen, {0.2, 0.4, 0.6, 1.0});
        ASSERT_EQ(image.pixels.size(), 64u * 48u * 4u);
        for (std::uint32_t y = 0; y < 48; ++y) {
            for (std::uint32_t x = 0; x < 64; ++x) {
                ASSERT_TRUE(untouched(image.at(x, y))) << x << ", " << y;
            }
        }
    }
}

// The effect plays in the middle of the view: the indicator never veils it, only a band at the
// edges shows streaks, and only a small share of that band.
TEST_F(WindRendererTest, StreaksStayInABandAtTheEdgesAndNeverVeilTheMiddle) {
    constexpr std::uint32_t width = 240, height = 160;
    gpu::Rgba8Image image =
        draw_wind(width, height, {0.4f, 0.2f}, 0.7f, {3.0f, 1.0f}, {0.2, 0.4, 0.6, 1.0});
    std::size_t band = 0, streaked = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const float from_edge = static_cast<float>(
                std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y)));
            if (from_edge > 0.12f * height + 1.0f) {
                ASSERT_TRUE(untouched(image.at(x, y))) << x << ", " << y;
            } else if (from_edge < 0.07f * height) {
                ++band;
                streaked += untouched(image.at(x, y)) ? 0 : 1;
            }
        }
    }
    EXPECT_GT(streaked, band / 50) << "the wind is not shown";
    EXPECT_LT(streaked, band / 2) << "the band is a haze, not streaks";
}

// The streaks run along the wind: moving along it keeps a pixel on its streak far more often than
// moving across it, and the drift carries the pattern the way the wind blows.
TEST_F(WindRendererTest, StreaksRunAlongTheWindAndDriftWithIt) {
    constexpr std::uint32_t width = 300, height = 200;
    // Wind to the right on screen: streaks are horizontal.
    const gpu::Rgba8Image still =
        draw_wind(width, height, {0.0f, 0.0f}, 0.7f, {1.0f, 0.0f}, {0, 0, 0, 1});
    int along_same = 0, across_same = 0;
    for (std::uint32_t y = 2; y < 12; ++y) {  // the top band
        for (std::uint32_t x = 20; x + 3 < width - 20; ++x) {
            const int here = still.at(x, y)[0] > 20;
            along_same += here == (still.at(x + 2, y)[0] > 20);
            across_same += here == (still.at(x, y + 2)[0] > 20);
        }
    }
    EXPECT_GT(along_same, across_same);
    // A drift of 0.9 cells to the right, 30 pixels at six cells to 200: the pattern moves right
    // by that.
    const gpu::Rgba8Image drifted =
        draw_wind(width, height, {0.9f, 0.0f}, 0.7f, {1.0f, 0.0f}, {0, 0, 0, 1});
    constexpr std::uint32_t shift = 30;
    int mismatched = 0;
    for (std::uint32_t y = 2; y < 12; ++y) {
        for (std::uint32_t x = 20; x + shift < width - 20; ++x) {
            mismatched += std::abs(drifted.at(x + shift, y)[0] - still.at(x, y)[0]) > 3;
        }
    }
    EXPECT_LT(mismatched, 20);
}

}  // namespace
}  // namespace brinmote_editor
