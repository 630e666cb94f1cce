// The ground grid on the headless device, seen from straight above.
#include "editor/src/ground_grid/ground_grid_renderer.h"

#include "tests/render_test_support.h"

namespace brinmote_editor {
namespace {

constexpr std::uint32_t k_size = 64;
constexpr float k_half_extent = 4.0f;  // world units from the centre to each edge of the view
constexpr float k_pixels_per_unit = k_size / (2.0f * k_half_extent);

// Looks straight down on the plane y = 0 through an orthographic projection, x to the right
// and z downwards: world (x, 0, z) lands on pixel (32 + 8 x, 32 + 8 z).
matrix4::Matrix4 top_view() {
    const matrix4::Matrix4 projection{{{{1.0f / k_half_extent, 0, 0, 0},
                                        {0, 1.0f / k_half_extent, 0, 0},
                                        {0, 0, -1.0f / 9.9f, 0},
                                        {0, 0, -0.1f / 9.9f, 1}}}};
    return projection * matrix4::Matrix4::look_at({0, 5, 0}, {0, 0, 0}, {0, 0, -1});
}

class GroundGridTest : public render_test::GpuTest {
  protected:
    // The grid over black in a linear target: the red byte is 255 x the line colour's red
    // x its opacity.
    gpu::Rgba8Image draw_grid(simple_vectors::Vector eye, float fade_distance) {
        GroundGridRenderer grid(device(), WGPUTextureFormat_RGBA8Unorm);
        grid.set_camera(queue(), top_view(), eye, fade_distance);
        render_test::Target target =
            render_test::make_target(device(), k_size, k_size, WGPUTextureFormat_RGBA8Unorm);
        render_test::render(device(), queue(), target, {0, 0, 0, 1},
                            [&](WGPURenderPassEncoder pass) { grid.draw(pass); });
        auto image = gpu::read_rgba8(context(), target.texture.get());
        EXPECT_TRUE(image.has_value()) << image.error();
        return image.value_or(gpu::Rgba8Image{});
    }

    // The red of the two pixel columns either side of the line x = `x` together (the line
    // runs along their common edge), in the row of z = 0.5, between two lines along x.
    static int line_at(const gpu::Rgba8Image& image, float x) {
        const auto column = static_cast<std::uint32_t>(k_size / 2 + x * k_pixels_per_unit);
        const std::uint32_t row = k_size / 2 + k_pixels_per_unit / 2;
        return image.at(column - 1, row)[0] + image.at(column, row)[0];
    }
};

TEST_F(GroundGridTest, DrawsLinesOneUnitApartAndNothingBetween) {
    // The eye high above: every visible line is about equally far from it, hardly faded.
    const gpu::Rgba8Image image = draw_grid({0, 40, 0}, 400.0f);
    ASSERT_EQ(image.pixels.size(), k_size * k_size * 4u);
    const int full = static_cast<int>(255 * k_grid_color[0] * k_grid_color[3]);
    for (const float x : {-3.0f, -2.0f, -1.0f, 0.0f, 1.0f, 2.0f, 3.0f}) {
        // One pixel wide, at the full colour.
        EXPECT_NEAR(line_at(image, x), full, 3) << "line at x = " << x;
        // Half a unit further there is no line.
        EXPECT_EQ(line_at(image, x + 0.5f), 0) << "between lines at x = " << x + 0.5f;
    }
    // Lines along x as well: the column of x = 0.5 crosses them at every whole z.
    for (const float z : {-2.0f, 1.0f}) {
        const auto row = static_cast<std::uint32_t>(k_size / 2 + z * k_pixels_per_unit);
        const std::uint32_t column = k_size / 2 + k_pixels_per_unit / 2;
        EXPECT_NEAR(image.at(column, row - 1)[0] + image.at(column, row)[0], full, 3)
            << "line at z = " << z;
    }
}

TEST_F(GroundGridTest, FadesWithTheDistanceFromTheEye) {
    // The eye on the ground at x = -3: lines further from it are fainter, and past the fade
    // distance they are gone.
    const gpu::Rgba8Image image = draw_grid({-3, 0, 0}, 5.0f);
    EXPECT_GT(line_at(image, -2.0f), line_at(image, 0.0f));
    EXPECT_GT(line_at(image, 0.0f), line_at(image, 1.0f));
    EXPECT_GT(line_at(image, 1.0f), 0);
    EXPECT_EQ(line_at(image, 2.0f), 0);
    EXPECT_EQ(line_at(image, 3.0f), 0);
}

}  // namespace
}  // namespace brinmote_editor
