// The emitter shape's outline on the headless device, through the preview's own camera.
#include "editor/src/shape_outline/shape_outline_renderer.h"

#include <cmath>
#include <optional>
#include <string>

#include "editor/src/scene/preview_scene.h"
#include "tests/render_test_support.h"

namespace brinmote_editor {
namespace {

using brinmote::EmitterShape;
using simple_vectors::Vector;

constexpr std::uint32_t k_size = 160;

matrix4::Matrix4 camera() {
    return preview_view_projection(orbit_eye(0.6f, 0.5f), {k_size, k_size});
}

// The pixel a world point lands on, if it is in front of the camera and inside the target.
std::optional<std::array<int, 2>> project(const matrix4::Matrix4& view_projection, Vector p) {
    const auto& c = view_projection.columns();
    std::array<float, 4> clip{};
    for (int row = 0; row < 4; ++row) {
        clip[row] = c[0][row] * p.x + c[1][row] * p.y + c[2][row] * p.z + c[3][row];
    }
    if (clip[3] <= 0.0f) {
        return std::nullopt;
    }
    const int x = static_cast<int>(std::floor((clip[0] / clip[3] * 0.5f + 0.5f) * k_size));
    const int y = static_cast<int>(std::floor((0.5f - clip[1] / clip[3] * 0.5f) * k_size));
    if (x < 1 || y < 1 || x + 1 >= static_cast<int>(k_size) || y + 1 >= static_cast<int>(k_size)) {
        return std::nullopt;
    }
    return std::array<int, 2>{x, y};
}

// Some pixel of the 3 x 3 block around `at` shows the outline over the black clear colour.
bool lit_near(const gpu::Rgba8Image& image, std::array<int, 2> at) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (image.at(at[0] + dx, at[1] + dy)[0] > 100) {
                return true;
            }
        }
    }
    return false;
}

class ShapeOutlineTest : public render_test::GpuTest {
  protected:
    gpu::Rgba8Image draw_outline(const EmitterShape& shape, Vector origin,
                                 const matrix4::Matrix4& view_projection = camera()) {
        ShapeOutlineRenderer outline(device(), queue(), WGPUTextureFormat_RGBA8Unorm);
        outline.set_shape(queue(), shape);
        outline.set_camera(queue(), view_projection, origin, k_size, k_size);
        render_test::Target target =
            render_test::make_target(device(), k_size, k_size, WGPUTextureFormat_RGBA8Unorm);
        render_test::render(device(), queue(), target, {0, 0, 0, 1},
                            [&](WGPURenderPassEncoder pass) { outline.draw(pass); });
        auto image = gpu::read_rgba8(context(), target.texture.get());
        EXPECT_TRUE(image.has_value()) << image.error();
        return image.value_or(gpu::Rgba8Image{});
    }

    // Every segment of the shape's outline shows at its middle, at `origin`, and the points of
    // `missed` (relative to the emitter) stay dark.
    void expect_outline(const std::string& name, const EmitterShape& shape, Vector origin,
                        const std::vector<Vector>& missed) {
        const gpu::Rgba8Image image = draw_outline(shape, origin);
        ASSERT_EQ(image.pixels.size(), k_size * k_size * 4u) << name;
        int shown = 0;
        for (const OutlineSegment& segment : shape_outline(shape)) {
            const Vector middle = origin + (segment.start + segment.end) * 0.5f;
            if (auto at = project(camera(), middle)) {
                EXPECT_TRUE(lit_near(image, *at))
                    << name << ": segment through (" << middle.x << ", " << middle.y << ", "
                    << middle.z << ") at pixel " << (*at)[0] << ", " << (*at)[1];
                ++shown;
            }
        }
        EXPECT_GT(shown, 0) << name;
        for (const Vector& point : missed) {
            auto at = project(camera(), origin + point);
            ASSERT_TRUE(at.has_value()) << name;
            EXPECT_FALSE(lit_near(image, *at))
                << name << ": (" << point.x << ", " << point.y << ", " << point.z << ") is lit";
        }
    }
};

TEST_F(ShapeOutlineTest, EachShapeIsDrawnAtTheEmitter) {
    struct Case {
        std::string name;
        EmitterShape shape;
        std::vector<Vector> missed;
    };
    const std::vector<Case> cases = {
        {"point", {EmitterShape::Point{}}, {{0.5f, 0, 0}}},
        {"sphere", {EmitterShape::Sphere{1.0f}}, {{0, 0, 0}, {1.3f, 1.3f, 0}}},
        {"hemisphere", {EmitterShape::Hemisphere{1.0f}}, {{0, 0.3f, 0}, {0, -1.0f, 0}}},
        {"cone", {EmitterShape::Cone{0.5f, 30.0f}}, {{0, 0.45f, 0}}},
        {"box", {EmitterShape::Box{{1.5f, 1.0f, 1.0f}}}, {{0, 0, 0}}},
        {"disc", {EmitterShape::Disc{1.0f}}, {{0.5f, 0, 0.5f}, {0, 0.6f, 0}}},
        {"ring", {EmitterShape::Ring{1.0f}}, {{0, 0, 0}}},
        {"line", {EmitterShape::Line{2.0f}}, {{0, 0.5f, 0}, {0, 0, 0.6f}}},
        {"rect", {EmitterShape::Rect{{2.0f, 1.0f}}}, {{0, 0, 0}}},
    };
    for (const Case& c : cases) {
        expect_outline(c.name, c.shape, {}, c.missed);
    }
}

TEST_F(ShapeOutlineTest, FollowsTheEmitter) {
    // The ring moved to (1, 0.5, -1): drawn there, and its place at the origin is empty.
    const Vector origin{1.0f, 0.5f, -1.0f};
    expect_outline("moved ring", {EmitterShape::Ring{0.5f}}, origin,
                   {{-1.5f, -0.5f, 1.0f}, {-0.5f, -0.5f, 1.0f}, {0, 0, 0}});
}

TEST_F(ShapeOutlineTest, AnOutlineReachingBehindTheCameraIsCutAtTheNearPlane) {
    // Seen from above the +x axis, a line along x passes under the eye and on behind it (past
    // x = 5.97). Drawn whole, it must look like its part in front of the eye: cut by hand at
    // x = 5.8, where it is already far below the view. A part behind the eye projected without
    // the cut would land mirrored inside the view.
    const matrix4::Matrix4 side =
        preview_view_projection(orbit_eye(1.5707964f, 0.5f), {k_size, k_size});
    const gpu::Rgba8Image whole =
        draw_outline({EmitterShape::Line{40.0f}}, {0.0f, 0.0f, 0.5f}, side);
    const gpu::Rgba8Image front =
        draw_outline({EmitterShape::Line{25.8f}}, {-7.1f, 0.0f, 0.5f}, side);
    int lit = 0;
    int differing = 0;
    for (std::uint32_t y = 0; y < k_size; ++y) {
        for (std::uint32_t x = 0; x < k_size; ++x) {
            const bool in_whole = whole.at(x, y)[0] > 100;
            lit += in_whole ? 1 : 0;
            differing += in_whole != (front.at(x, y)[0] > 100) ? 1 : 0;
        }
    }
    EXPECT_GT(lit, static_cast<int>(k_size));
    // Rounding may move a few edge pixels of the band, nothing more.
    EXPECT_LE(differing, 8);
}

}  // namespace
}  // namespace brinmote_editor
