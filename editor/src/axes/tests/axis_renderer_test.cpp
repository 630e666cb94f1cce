// The axes gizmo on the headless device.
#include "editor/src/axes/axis_renderer.h"

#include <cmath>

#include "tests/render_test_support.h"

namespace brinmote_editor {
namespace {

using render_test::make_target;
using render_test::srgb_byte;

TEST(GizmoViewport, SitsInTheTopRightCorner) {
    struct Case {
        float width, height, x, y;
    };
    for (const Case& c :
         {Case{800, 600, 676, 14}, Case{120, 120, 0, 10}, Case{100, 100, 0, 0},
          Case{1000, 124, 876, 14}, Case{1000, 115, 876, 5}, Case{124, 2000, 0, 14}}) {
        GizmoViewport viewport = gizmo_viewport(c.width, c.height);
        EXPECT_EQ(viewport.x, c.x) << c.width << " x " << c.height;
        EXPECT_EQ(viewport.y, c.y) << c.width << " x " << c.height;
        EXPECT_EQ(viewport.width, 110.0f);
        EXPECT_EQ(viewport.height, 110.0f);
    }
}

TEST(GizmoViewport, ShrinksWithATargetRenderedSmaller) {
    // A half-size target stretched to the preview shows the gizmo as large as a full one.
    GizmoViewport half = gizmo_viewport(400, 300, 0.5f);
    EXPECT_EQ(half.x, 338.0f);
    EXPECT_EQ(half.y, 7.0f);
    EXPECT_EQ(half.width, 55.0f);
    EXPECT_EQ(half.height, 55.0f);
    GizmoViewport eighth = gizmo_viewport(100, 75, 0.125f);
    EXPECT_EQ(eighth.x, 84.5f);
    EXPECT_EQ(eighth.y, 1.75f);
    EXPECT_EQ(eighth.width, 13.75f);
}

// The preview's gizmo camera for an orbit camera at `yaw` and `pitch`: it looks at the origin
// from 4 units away through a fixed orthographic projection of half extent 1.4.
matrix4::Matrix4 gizmo_camera(float yaw, float pitch) {
    float c = std::cos(pitch);
    simple_vectors::Vector offset{5 * c * std::sin(yaw), 5 * std::sin(pitch),
                                  5 * c * std::cos(yaw)};
    matrix4::Matrix4 projection{{{{0.71428573f, 0, 0, 0},
                                  {0, 0.71428573f, 0, 0},
                                  {0, 0, -1.0f / 9.9f, 0},
                                  {0, 0, -0.1f / 9.9f, 1}}}};
    return projection * matrix4::Matrix4::look_at(offset * 0.8f, {0, 0, 0}, {0, 1, 0});
}

struct AxisColours {
    std::array<int, 3> x{srgb_byte(0.9), srgb_byte(0.2), srgb_byte(0.2)};
    std::array<int, 3> y{srgb_byte(0.3), srgb_byte(0.85), srgb_byte(0.3)};
    std::array<int, 3> z{srgb_byte(0.35), srgb_byte(0.5), srgb_byte(0.95)};
};

bool is(const std::uint8_t* pixel, const std::array<int, 3>& colour) {
    for (int c = 0; c < 3; ++c) {
        if (std::abs(pixel[c] - colour[c]) > 2) {
            return false;
        }
    }
    return true;
}

class AxisRendererTest : public render_test::GpuTest {
  protected:
    gpu::Rgba8Image draw_axes(std::uint32_t width, std::uint32_t height, float yaw, float pitch) {
        AxisRenderer axes(device(), WGPUTextureFormat_RGBA8UnormSrgb);
        axes.set_camera(queue(), gizmo_camera(yaw, pitch));
        render_test::Target target = make_target(device(), width, height);
        render_test::render(
            device(), queue(), target, {0, 0, 0, 1}, [&](WGPURenderPassEncoder pass) {
                axes.draw(pass, static_cast<float>(width), static_cast<float>(height));
            });
        auto image = gpu::read_rgba8(context(), target.texture.get());
        EXPECT_TRUE(image.has_value()) << image.error();
        return image.value_or(gpu::Rgba8Image{});
    }
};

TEST_F(AxisRendererTest, DrawsOnlyInsideItsViewport) {
    gpu::Rgba8Image image = draw_axes(800, 600, 0.0f, 0.35f);
    ASSERT_EQ(image.width, 800u);
    AxisColours colours;
    int x_pixels = 0, y_pixels = 0, z_pixels = 0;
    for (std::uint32_t y = 0; y < 600; ++y) {
        for (std::uint32_t x = 0; x < 800; ++x) {
            const std::uint8_t* p = image.at(x, y);
            bool background = p[0] == 0 && p[1] == 0 && p[2] == 0;
            if (x < 676 || x >= 786 || y < 14 || y >= 124) {
                ASSERT_TRUE(background) << "pixel " << x << ", " << y << " outside the gizmo";
                continue;
            }
            x_pixels += is(p, colours.x);
            y_pixels += is(p, colours.y);
            z_pixels += is(p, colours.z);
        }
    }
    EXPECT_GT(x_pixels, 40);
    EXPECT_GT(y_pixels, 40);
    EXPECT_GT(z_pixels, 20);
}

TEST_F(AxisRendererTest, LinesAreFourPixelsWideAndPointTheRightWay) {
    // Seen from the front (yaw 0, pitch 0) X runs right and Y up from the gizmo's centre
    // (731, 69); each axis is 1 / 1.4 of the half size long: 39 pixels.
    gpu::Rgba8Image image = draw_axes(800, 600, 0.0f, 0.0f);
    AxisColours colours;
    int across_y = 0;
    for (std::uint32_t x = 676; x < 786; ++x) {
        across_y += is(image.at(x, 49), colours.y);
    }
    EXPECT_EQ(across_y, 4);
    int across_x = 0;
    for (std::uint32_t y = 14; y < 124; ++y) {
        across_x += is(image.at(751, y), colours.x);
    }
    EXPECT_EQ(across_x, 4);
    EXPECT_TRUE(is(image.at(731, 40), colours.y));
    EXPECT_FALSE(is(image.at(731, 25), colours.y));  // past the end of the axis
    EXPECT_TRUE(is(image.at(765, 69), colours.x));
    EXPECT_FALSE(is(image.at(700, 69), colours.x));  // X points right, not left
}

TEST_F(AxisRendererTest, AnAxisSeenEndOnDrawsNothing) {
    // From the front the Z axis points straight at the camera.
    gpu::Rgba8Image image = draw_axes(800, 600, 0.0f, 0.0f);
    AxisColours colours;
    for (std::uint32_t y = 14; y < 124; ++y) {
        for (std::uint32_t x = 676; x < 786; ++x) {
            ASSERT_FALSE(is(image.at(x, y), colours.z)) << "pixel " << x << ", " << y;
        }
    }
}

TEST_F(AxisRendererTest, ViewportLargerThanTheTargetIsClipped) {
    // In a 100 x 100 target the gizmo viewport is (0, 0, 110, 110): it reaches past the edges.
    gpu::Rgba8Image image = draw_axes(100, 100, 0.0f, 0.0f);
    AxisColours colours;
    EXPECT_TRUE(is(image.at(55, 35), colours.y));
    EXPECT_TRUE(is(image.at(75, 55), colours.x));
}

}  // namespace
}  // namespace brinmote_editor
