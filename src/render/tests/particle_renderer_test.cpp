// The particle renderer on the headless device: particles drawn into offscreen targets and read
// back pixel by pixel.
#include "src/render/particle_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>

#include "editor/src/textures/grid_sheet.h"
#include "gpu/buffer.h"
#include "src/render/circle_texture.h"
#include "src/render/particle_shader.h"
#include "tests/render_test_support.h"

namespace brinmote {
namespace {

using render_test::make_target;
using render_test::srgb_byte;
using render_test::Target;

// Opaque black: the target's alpha starts at 1, so tests that draw over it expect 255 back in the
// alpha channel.
constexpr WGPUColor k_black{0.0, 0.0, 0.0, 1.0};
// Zero alpha as well as zero colour, so whatever alpha is read back came from the particles alone.
constexpr WGPUColor k_clear{0.0, 0.0, 0.0, 0.0};

// Sets the colour, position, size, rotation and life. Velocity, aspect and stretch keep the
// defaults of ParticleRender, and aligned() further down fills those in on top of this.
ParticleRender particle_at(float x, float y, float z, float size,
                           std::array<float, 4> color = {1.0f, 1.0f, 1.0f, 1.0f},
                           float rotation = 0.0f, float life = 0.0f) {
    ParticleRender p;
    p.color = color;
    p.position = {x, y, z};
    p.size = size;
    p.rotation = rotation;
    p.life = life;
    return p;
}

// A particle of edge 2 at the origin fills clip space under the identity camera: it covers the
// whole target, texel centres on pixel centres when the sizes match.
ParticleRender full_screen(std::array<float, 4> color = {1.0f, 1.0f, 1.0f, 1.0f},
                           float rotation = 0.0f, float life = 0.0f) {
    return particle_at(0.0f, 0.0f, 0.0f, 2.0f, color, rotation, life);
}

EffectDraw draw_of(std::string texture, std::vector<ParticleRender> particles,
                   BlendMode blend = BlendMode::Alpha, std::uint32_t columns = 1,
                   std::uint32_t rows = 1) {
    // The fields are filled by position and EffectDraw takes columns and rows before the blend
    // mode, while the parameters above have the blend first. Keep the two orders apart when adding
    // an argument.
    return EffectDraw{std::move(texture), std::move(particles), columns, rows, blend};
}

// Tightly packed RGBA rows without padding, width * height * 4 bytes: a 4 x 1 image is 16 bytes.
// Callers must pass register_texture the same width and height again, as the vector carries no
// shape.
std::vector<std::uint8_t> solid(std::uint32_t width, std::uint32_t height,
                                std::array<std::uint8_t, 4> rgba) {
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t i = 0; i < width * height; ++i) {
        pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    }
    return pixels;
}

// Top-left red, top-right green, bottom-left blue, bottom-right white; all opaque.
std::vector<std::uint8_t> quadrants() {
    // Two texels a row, top row first, so bytes 0 to 7 are red and green and bytes 8 to 15 are
    // blue and white.
    return {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
}

// Compares the four channels as ints, with y counted down from the top row. A tolerance of 0 asks
// for the exact byte. It uses EXPECT, so one wrong pixel does not end the test, and `what` names
// the case in loops over a table.
void expect_near_pixel(const gpu::Rgba8Image& image, std::uint32_t x, std::uint32_t y,
                       std::array<int, 4> expected, int tolerance, const std::string& what) {
    const std::uint8_t* p = image.at(x, y);
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(p[c], expected[c], tolerance)
            << what << ": pixel " << x << ", " << y << " channel " << c;
    }
}

// Tests build their own renderer, register the textures they need and hand draw lists to draw(),
// which runs the whole path of prepare, render pass and readback. The renderer outlives the call,
// so a test can draw several times with it and look at its batches and buffers in between.
class ParticleRendererTest : public render_test::GpuTest {
  protected:
    // The format must be the one later passed to draw(): a pipeline can only be used in a pass
    // whose colour attachment has the format it was built for. Both default to sRGB. The nullopt
    // means no depth format, matching passes without a depth attachment. The identity camera makes
    // world x and y equal to clip space until a test sets another one.
    ParticleRenderer make_renderer(WGPUTextureFormat format = WGPUTextureFormat_RGBA8UnormSrgb) {
        ParticleRenderer renderer(device(), queue(), format, std::nullopt);
        renderer.set_camera(queue(), matrix4::Matrix4::identity());
        return renderer;
    }

    // Prepares `draws`, draws them into a fresh target cleared to `clear` and reads it back.
    gpu::Rgba8Image draw(ParticleRenderer& renderer, std::vector<EffectDraw> draws,
                         std::uint32_t width, std::uint32_t height, WGPUColor clear = k_black,
                         WGPUTextureFormat format = WGPUTextureFormat_RGBA8UnormSrgb) {
        // A new target for each call, so nothing from an earlier draw can show through in the
        // readback.
        Target target = make_target(device(), width, height, format);
        // Must come before the pass is recorded: this uploads the instances and rebuilds the
        // batches, and the instance buffer may be exchanged for a larger one on the way.
        renderer.prepare(device(), queue(), draws);
        render_test::render(device(), queue(), target, clear,
                            [&](WGPURenderPassEncoder pass) { renderer.draw(pass); });
        auto image = gpu::read_rgba8(context(), target.texture.get());
        // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a failed
        // readback the caller gets a default-constructed image.
        EXPECT_TRUE(image.has_value()) << image.error();
        return image.value_or(gpu::Rgba8Image{});
    }
};

TEST_F(ParticleRendererTest, CircleTextureReachesTheTargetTexelForTexel) {
    // A plain UNORM target stores the blended value as it is, without the sRGB curve, so the bytes
    // can be compared directly.
    ParticleRenderer renderer = make_renderer(WGPUTextureFormat_RGBA8Unorm);
    gpu::Rgba8Image image = draw(renderer, {draw_of("circle", {full_screen()})}, 64, 64, k_clear,
                                 WGPUTextureFormat_RGBA8Unorm);
    // Stops here if the readback failed, since the loops below index into 64 * 64 pixels.
    ASSERT_EQ(image.pixels.size(), 64u * 64u * 4u);
    // Blended onto transparent black, the target's alpha is the texel's alpha.
    std::vector<std::uint8_t> circle = circle_texture_pixels();
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            ASSERT_NEAR(image.at(x, y)[3], circle[(y * 64 + x) * 4 + 3], 1)
                << "pixel " << x << ", " << y;
        }
    }
    // Fixed numbers as well as the comparison above: that one alone would still pass if
    // circle_texture_pixels() and the uploaded texture changed together. The three probes lie at
    // the centre, about halfway to the right edge, and in the corner outside the dot.
    EXPECT_NEAR(image.at(32, 32)[3], 243, 1);
    EXPECT_NEAR(image.at(48, 32)[3], 59, 1);
    EXPECT_EQ(image.at(0, 0)[3], 0);
}

TEST_F(ParticleRendererTest, SheetFrameFollowsLife) {
    ParticleRenderer renderer = make_renderer();
    brinmote_editor::RgbaImage grid = brinmote_editor::grid_sheet();
    renderer.register_texture(device(), queue(), "grid", grid.pixels, grid.width, grid.height);

    // The centre of a 64 x 64 target drawn with a 4 x 4 sheet shows the centre of one cell.
    struct Case {
        // With 16 cells the frame is life * 16 rounded down and held at 15. Life 0.07 gives 1.12,
        // cell 1; 0.26 gives 4.16, cell 4; 0.97 gives 15.52, cell 15. Life 1.0 would give 16, one
        // past the end, and 1.5 would give 24, so both must stay on the last cell.
        float life;
        int cell;
    };
    for (const Case& c : {Case{0.0f, 0}, Case{0.07f, 1}, Case{0.26f, 4}, Case{0.5f, 8},
                          Case{0.97f, 15}, Case{1.0f, 15}, Case{1.5f, 15}}) {
        gpu::Rgba8Image image = draw(
            renderer,
            {draw_of("grid", {full_screen({1, 1, 1, 1}, 0.0f, c.life)}, BlendMode::Alpha, 4, 4)},
            64, 64);
        // Cells count row by row from the top left, each 64 texels wide in the 256-texel sheet.
        // Cell 4 is column 0, row 1, so its centre is texel (32, 96).
        std::uint32_t cx = (c.cell % 4) * 64 + 32;
        std::uint32_t cy = (c.cell / 4) * 64 + 32;
        const std::uint8_t* texel = &grid.pixels[(cy * 256 + cx) * 4];
        // The expected colour is the sheet's own bytes, so a texel has to come through the sRGB
        // target unchanged; the tolerance of 2 leaves room for rounding on the way.
        expect_near_pixel(image, 32, 32, {texel[0], texel[1], texel[2], 255}, 2,
                          "life " + std::to_string(c.life));
        // The cell's corner is transparent: the background shows.
        expect_near_pixel(image, 1, 1, {0, 0, 0, 255}, 1, "life " + std::to_string(c.life));
    }
}

TEST_F(ParticleRendererTest, SheetOfZeroByZeroShowsTheWholeTexture) {
    ParticleRenderer renderer = make_renderer();
    brinmote_editor::RgbaImage grid = brinmote_editor::grid_sheet();
    renderer.register_texture(device(), queue(), "grid", grid.pixels, grid.width, grid.height);

    // A count of 0 has to act like 1, not divide by zero or select nothing. Life is 0.8 on
    // purpose: with one cell there is one frame to pick, so life must make no difference.
    for (std::uint32_t sheet : {0u, 1u}) {
        gpu::Rgba8Image image = draw(renderer,
                                     {draw_of("grid", {full_screen({1, 1, 1, 1}, 0.0f, 0.8f)},
                                              BlendMode::Alpha, sheet, sheet)},
                                     256, 256);
        // Upright: cell 0 (red) top-left, cell 3 (magenta-ish) top-right, cell 12 bottom-left.
        for (int cell : {0, 3, 5, 12, 15}) {
            // Target and sheet are both 256 pixels wide, so the same x and y address the drawn
            // pixel and the texel it must show. Cell 5 gives (96, 96).
            std::uint32_t x = (cell % 4) * 64 + 32;
            std::uint32_t y = (cell / 4) * 64 + 32;
            const std::uint8_t* texel = &grid.pixels[(y * 256 + x) * 4];
            expect_near_pixel(image, x, y, {texel[0], texel[1], texel[2], 255}, 2,
                              "sheet " + std::to_string(sheet) + " cell " + std::to_string(cell));
        }
    }
}

TEST_F(ParticleRendererTest, AlphaAndAdditiveBlendingOverABackground) {
    // The default sRGB target matters here: blending must happen on linear values and the result
    // be encoded afterwards. Blending the stored bytes would give other numbers than the table
    // below.
    ParticleRenderer renderer = make_renderer();
    // White leaves the particle's colour as it is when multiplied in, so the results depend on the
    // colour and the blend mode alone.
    renderer.register_texture(device(), queue(), "white", solid(1, 1, {255, 255, 255, 255}), 1, 1);
    // Clear values are linear too: 0.5 is stored in the sRGB target as about 188, not 128.
    const WGPUColor grey{0.5, 0.5, 0.5, 1.0};
    const std::array<float, 4> half_red{1.0f, 0.0f, 0.0f, 0.5f};

    struct Case {
        BlendMode blend;
        // Linear results, turned into stored bytes by srgb_byte() only when they are compared. In
        // the additive case the source is still weighted by its alpha: red adds 1 * 0.5, and green
        // and blue add nothing to the 0.5 already there.
        std::array<double, 3> linear;
    };
    // Alpha: 1 * 0.5 + 0.5 * 0.5 = 0.75 and 0.5 * 0.5 = 0.25. Additive: 0.5 + 0.5 = 1.0.
    for (const Case& c :
         {Case{BlendMode::Alpha, {0.75, 0.25, 0.25}}, Case{BlendMode::Additive, {1.0, 0.5, 0.5}}}) {
        gpu::Rgba8Image image =
            draw(renderer, {draw_of("white", {full_screen(half_red)}, c.blend)}, 8, 8, grey);
        // The alpha channel must read 255 under both blends: a half-transparent particle may not
        // make an opaque background transparent.
        expect_near_pixel(
            image, 4, 4,
            {srgb_byte(c.linear[0]), srgb_byte(c.linear[1]), srgb_byte(c.linear[2]), 255}, 2,
            c.blend == BlendMode::Alpha ? "alpha" : "additive");
    }
}

TEST_F(ParticleRendererTest, RotationTurnsTheQuadCounterClockwise) {
    ParticleRenderer renderer = make_renderer();
    renderer.register_texture(device(), queue(), "quadrants", quadrants(), 2, 2);
    const std::array<int, 4> red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
        white{255, 255, 255, 255};

    struct Case {
        // In radians, positive counter-clockwise. A quarter turn that way brings the top-right
        // corner to the top left, so green is seen there, white moves up to the top right, red
        // comes down to the bottom left and blue ends at the bottom right. The negative angle
        // gives the opposite cycle.
        float rotation;
        // Colours seen in the top-left, top-right, bottom-left and bottom-right quarters.
        std::array<std::array<int, 4>, 4> seen;
    };
    const float half_pi = std::numbers::pi_v<float> / 2.0f;
    for (const Case& c :
         {Case{0.0f, {red, green, blue, white}}, Case{half_pi, {green, white, red, blue}},
          Case{-half_pi, {blue, red, white, green}}}) {
        gpu::Rgba8Image image =
            draw(renderer, {draw_of("quadrants", {full_screen({1, 1, 1, 1}, c.rotation)})}, 64, 64);
        // Near the corners, where clamp-to-edge sampling reads one texel alone.
        const std::array<std::array<std::uint32_t, 2>, 4> probes{
            {{2, 2}, {61, 2}, {2, 61}, {61, 61}}};
        // A texel covers 32 pixels here. Pixel 2 has its centre 2.5 / 32 = 0.08 texels from the
        // edge, before the first texel's centre at 0.5, so no neighbour is mixed in and a
        // tolerance of 1 is enough.
        for (std::size_t i = 0; i < 4; ++i) {
            expect_near_pixel(image, probes[i][0], probes[i][1], c.seen[i], 1,
                              "rotation " + std::to_string(c.rotation));
        }
    }
}

TEST_F(ParticleRendererTest, QuadsFaceTheCamera) {
    // A quad fixed in the world's xy plane would pass the first view but shrink to a line from the
    // side, so the same square is expected from three directions.
    ParticleRenderer renderer = make_renderer();
    renderer.register_texture(device(), queue(), "white", solid(1, 1, {255, 255, 255, 255}), 1, 1);
    const matrix4::Matrix4 projection =
        matrix4::Matrix4::perspective(std::numbers::pi_v<float> / 2.0f, 1.0f, 0.1f, 100.0f);

    // A particle of edge 1 at distance 5 under a 90-degree field of view spans a tenth of the
    // target's height (10 pixels of 100), seen from the front, from the side and from above.
    struct View {
        // The up vector must not be parallel to the line of sight, or look_at has no sideways
        // direction to build from. The eyes are all 5 units from the origin, the last one since 3
        // * 3 + 4 * 4 = 25, which is why a single expected box serves them all.
        simple_vectors::Vector eye, up;
    };
    for (const View& view :
         {View{{0, 0, 5}, {0, 1, 0}}, View{{5, 0, 0}, {0, 1, 0}}, View{{-3, 4, 0}, {0, 0, 1}}}) {
        renderer.set_camera(queue(),
                            projection * matrix4::Matrix4::look_at(view.eye, {0, 0, 0}, view.up));
        const simple_vectors::Vector eye = view.eye;
        gpu::Rgba8Image image =
            draw(renderer, {draw_of("white", {particle_at(0, 0, 0, 1.0f)})}, 100, 100);
        // The minima start beyond the last pixel and the maxima at 0, so the first lit pixel sets
        // them. If nothing is lit they stay at 100 and 0 and the checks below fail.
        std::uint32_t covered = 0, min_x = 100, max_x = 0, min_y = 100, max_y = 0;
        for (std::uint32_t y = 0; y < 100; ++y) {
            for (std::uint32_t x = 0; x < 100; ++x) {
                if (image.at(x, y)[0] > 128) {
                    ++covered;
                    min_x = std::min(min_x, x);
                    max_x = std::max(max_x, x);
                    min_y = std::min(min_y, y);
                    max_y = std::max(max_y, y);
                }
            }
        }
        std::string where = "eye " + std::to_string(eye.x) + ", " + std::to_string(eye.y) + ", " +
                            std::to_string(eye.z);
        // Count and box are needed together. Ten pixels centred on 50 run from 45 to 54, and only
        // a filled, upright square lights the whole 10 * 10 inside that box; a turned or partly
        // drawn quad would leave gaps.
        EXPECT_EQ(covered, 100u) << where;
        EXPECT_EQ(min_x, 45u) << where;
        EXPECT_EQ(max_x, 54u) << where;
        EXPECT_EQ(min_y, 45u) << where;
        EXPECT_EQ(max_y, 54u) << where;
    }
}

// The lit pixels of a white quad on black: how many, and their bounding box.
struct LitBox {
    // The bounds are inclusive: min_x 8 with max_x 23 is 16 pixels wide. The tables below fill the
    // fields by position, so this order of count, x range and y range has to stay.
    std::uint32_t covered = 0, min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    friend bool operator==(const LitBox&, const LitBox&) = default;
};

// Found by the test framework through the type's namespace, so a failed comparison prints readable
// numbers in place of raw bytes.
std::ostream& operator<<(std::ostream& out, const LitBox& box) {
    return out << box.covered << " pixels, x " << box.min_x << " to " << box.max_x << ", y "
               << box.min_y << " to " << box.max_y;
}

LitBox lit_box(const gpu::Rgba8Image& image) {
    // Starts inside out, minima at the image size and maxima at 0. An image without lit pixels
    // keeps these values and so equals none of the boxes the tests expect.
    LitBox box{0, image.width, 0, image.height, 0};
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            // Reads the red channel alone, which is enough for white on black; a green or blue
            // quad would count as unlit.
            if (image.at(x, y)[0] > 128) {
                ++box.covered;
                box.min_x = std::min(box.min_x, x);
                box.max_x = std::max(box.max_x, x);
                box.min_y = std::min(box.min_y, y);
                box.max_y = std::max(box.max_y, y);
            }
        }
    }
    return box;
}

// Height is size * stretch and width is size * aspect, both in world units. A size of 0.25 with
// stretch 4 and aspect 1 is 1 high and 0.25 wide. An empty velocity gives an ordinary upright
// billboard.
ParticleRender aligned(float size, simple_vectors::Vector velocity, float aspect, float stretch,
                       float rotation = 0.0f) {
    ParticleRender p = particle_at(0.0f, 0.0f, 0.0f, size, {1, 1, 1, 1}, rotation);
    p.velocity = velocity;
    p.aspect = aspect;
    p.stretch = stretch;
    return p;
}

// The vertex stage's corners for each alignment: under the identity camera a quad of height 1
// spans 16 of 32 pixels. Its height (size * stretch) runs along the velocity as the camera sees
// it, its width (size * aspect) across; no velocity in view: along the camera's up.
TEST_F(ParticleRendererTest, AlignedQuadsRunAlongTheVelocityAsSeen) {
    ParticleRenderer renderer = make_renderer();
    renderer.register_texture(device(), queue(), "white", solid(1, 1, {255, 255, 255, 255}), 1, 1);
    const float half_pi = std::numbers::pi_v<float> / 2.0f;
    struct Case {
        const char* name;
        ParticleRender particle;
        LitBox box;
    };
    // Half a unit is 8 of the 32 pixels, so a 1 by 0.5 quad lights 16 * 8 = 128 pixels: 8 to 23
    // along its height, 12 to 19 across. The stretched ones are 16 by 4, or 64 pixels. Speed must
    // not matter, so 1e-3 turns the quad as fully as 1 does, and in {3, 0, 1} the depth part drops
    // out. The last case shows that rotation is added to the alignment: a quarter turn undoes the
    // one caused by flying along +x.
    const Case cases[] = {
        {"billboard, half as wide", aligned(1.0f, {}, 0.5f, 1.0f), {128, 12, 19, 8, 23}},
        {"along +x", aligned(1.0f, {1, 0, 0}, 0.5f, 1.0f), {128, 8, 23, 12, 19}},
        {"along -x, slowly", aligned(1.0f, {-1e-3f, 0, 0}, 0.5f, 1.0f), {128, 8, 23, 12, 19}},
        {"towards the camera: its up", aligned(1.0f, {0, 0, 3}, 0.5f, 1.0f), {128, 12, 19, 8, 23}},
        {"stretched up", aligned(0.25f, {0, 1, 0}, 1.0f, 4.0f), {64, 14, 17, 8, 23}},
        {"stretched along x", aligned(0.25f, {3, 0, 1}, 1.0f, 4.0f), {64, 8, 23, 14, 17}},
        {"turned back upright",
         aligned(1.0f, {1, 0, 0}, 0.5f, 1.0f, half_pi),
         {128, 12, 19, 8, 23}},
    };
    for (const Case& c : cases) {
        gpu::Rgba8Image image = draw(renderer, {draw_of("white", {c.particle})}, 32, 32);
        // The box cannot tell a quad from the same quad upside down, so +x and -x expect equal
        // values here; which end leads is checked with the four-coloured texture further down.
        EXPECT_EQ(lit_box(image), c.box) << c.name;
    }

    // A diagonal velocity turns the quad by 45 degrees: its ends lie up-right and down-left.
    gpu::Rgba8Image image =
        draw(renderer, {draw_of("white", {aligned(0.25f, {1, 1, 0}, 0.5f, 6.0f)})}, 32, 32);
    // This quad is 0.25 * 6 = 1.5 units long, 24 pixels, and 2 pixels wide. Image y grows
    // downwards, so up-right is +6 in x and -6 in y, counted from the four pixels around the
    // centre. The probe is 6.5 pixels away on each axis, 9.2 along the diagonal, inside the half
    // length of 12.
    expect_near_pixel(image, 16 + 6, 15 - 6, {255, 255, 255, 255}, 0, "up-right end");
    expect_near_pixel(image, 15 - 6, 16 + 6, {255, 255, 255, 255}, 0, "down-left end");
    // The other diagonal has to stay black, which tells the right 45-degree turn from its mirror
    // image and from a quad that simply covers everything.
    expect_near_pixel(image, 15 - 6, 15 - 6, {0, 0, 0, 255}, 0, "up-left");
    expect_near_pixel(image, 16 + 6, 16 + 6, {0, 0, 0, 255}, 0, "down-right");
}

// The velocity is seen through the camera: from the side (eye on +x, screen right is -z), a
// particle flying along -z lies across the screen.
TEST_F(ParticleRendererTest, AlignmentFollowsTheCamera) {
    ParticleRenderer renderer = make_renderer();
    renderer.register_texture(device(), queue(), "white", solid(1, 1, {255, 255, 255, 255}), 1, 1);
    const matrix4::Matrix4 projection =
        matrix4::Matrix4::perspective(std::numbers::pi_v<float> / 2.0f, 1.0f, 0.1f, 100.0f);
    // The particle below flies along z alone, so its velocity has no x or y part in world space.
    // If the shader used it without the camera, the quad would fall back to standing upright.
    renderer.set_camera(queue(),
                        projection * matrix4::Matrix4::look_at({5, 0, 0}, {0, 0, 0}, {0, 1, 0}));
    gpu::Rgba8Image image =
        draw(renderer, {draw_of("white", {aligned(1.0f, {0, 0, -2}, 0.4f, 1.0f)})}, 100, 100);
    // One unit is 10 of 100 pixels at distance 5, so the quad is 10 long in x and 0.4 * 10 = 4
    // high in y: 40 pixels. Standing upright it would be 4 wide and 10 high. The extra parentheses
    // keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(lit_box(image), (LitBox{40, 45, 54, 48, 51}));
}

// The texture's top goes where the velocity points: along +x, the image turns a quarter clockwise.
TEST_F(ParticleRendererTest, TheTexturesTopFollowsTheVelocity) {
    ParticleRenderer renderer = make_renderer();
    renderer.register_texture(device(), queue(), "quadrants", quadrants(), 2, 2);
    const std::array<int, 4> red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
        white{255, 255, 255, 255};
    struct Case {
        // Up leaves the image as it is. Along +x the bottom-left blue moves to the top left and
        // the red to the top right. Down is a half turn, which swaps opposite corners: white at
        // the top left, red at the bottom right. A mirrored quad would fail at least one probe.
        simple_vectors::Vector velocity;
        std::array<std::array<int, 4>, 4> seen;  // top-left, top-right, bottom-left, bottom-right
    };
    for (const Case& c :
         {Case{{0, 1, 0}, {red, green, blue, white}}, Case{{1, 0, 0}, {blue, red, white, green}},
          Case{{0, -1, 0}, {white, blue, green, red}}}) {
        gpu::Rgba8Image image =
            draw(renderer, {draw_of("quadrants", {aligned(2.0f, c.velocity, 1.0f, 1.0f)})}, 64, 64);
        const std::array<std::array<std::uint32_t, 2>, 4> probes{
            {{2, 2}, {61, 2}, {2, 61}, {61, 61}}};
        for (std::size_t i = 0; i < 4; ++i) {
            expect_near_pixel(
                image, probes[i][0], probes[i][1], c.seen[i], 1,
                "velocity " + std::to_string(c.velocity.x) + ", " + std::to_string(c.velocity.y));
        }
    }
}

TEST_F(ParticleRendererTest, UnknownAndEmptyNamesDrawWithTheCircle) {
    ParticleRenderer renderer = make_renderer(WGPUTextureFormat_RGBA8Unorm);
    // Each call draws one full-screen particle into a fresh target, so two images differ only if
    // the names led to different textures. That allows comparing whole pixel buffers for equality.
    auto draw_named = [&](std::string name) {
        return draw(renderer, {draw_of(std::move(name), {full_screen()})}, 64, 64, k_clear,
                    WGPUTextureFormat_RGBA8Unorm);
    };
    gpu::Rgba8Image circle = draw_named("circle");
    EXPECT_EQ(draw_named("").pixels, circle.pixels);
    EXPECT_EQ(draw_named("no such texture").pixels, circle.pixels);
    EXPECT_EQ(draw_named("Circle").pixels, circle.pixels);  // names are case-sensitive

    // Replacing the fallback changes what unknown names draw, not "circle".
    renderer.register_texture(device(), queue(), "", solid(1, 1, {0, 0, 255, 255}), 1, 1);
    expect_near_pixel(draw_named("no such texture"), 32, 32, {0, 0, 255, 255}, 0, "fallback");
    // Compared with the image taken before the replacement, so a texture shared between the two
    // entries and overwritten in place would show up here.
    EXPECT_EQ(draw_named("circle").pixels, circle.pixels);
}

TEST_F(ParticleRendererTest, RegisteringANameTwiceKeepsTheSecond) {
    ParticleRenderer renderer = make_renderer(WGPUTextureFormat_RGBA8Unorm);
    renderer.register_texture(device(), queue(), "smoke", solid(2, 2, {255, 0, 0, 255}), 2, 2);
    // The second image has another shape as well as another colour, so the entry must be replaced
    // along with its size; writing new pixels into the old 2 x 2 texture would not do.
    renderer.register_texture(device(), queue(), "smoke", solid(4, 1, {0, 255, 0, 255}), 4, 1);
    // One entry for "smoke" next to the two the renderer already holds: registering a name again
    // must not add a fourth.
    EXPECT_EQ(renderer.textures.size(), 3u);
    gpu::Rgba8Image image = draw(renderer, {draw_of("smoke", {full_screen()})}, 16, 16, k_clear,
                                 WGPUTextureFormat_RGBA8Unorm);
    expect_near_pixel(image, 8, 8, {0, 255, 0, 255}, 0, "second registration");
}

TEST_F(ParticleRendererTest, BatchesDrawInListOrderWithTheirOwnBlendAndTexture) {
    ParticleRenderer renderer = make_renderer(WGPUTextureFormat_RGBA8Unorm);
    renderer.register_texture(device(), queue(), "white", solid(1, 1, {255, 255, 255, 255}), 1, 1);
    // An opaque blue quad over the left half, then an additive red one over everything: the
    // left half ends up magenta, the right half red. Drawn the other way round, blue would hide
    // the red on the left.
    std::vector<EffectDraw> draws{
        draw_of("white", {particle_at(-0.5f, 0.0f, 0.0f, 1.0f, {0, 0, 1, 1})}),
        draw_of("white", {full_screen({1, 0, 0, 1})}, BlendMode::Additive),
    };
    gpu::Rgba8Image image = draw(renderer, draws, 16, 16, k_black, WGPUTextureFormat_RGBA8Unorm);
    // Both draws use the same texture, but their blend modes differ, so they may not be merged
    // into one batch. ASSERT, because the pixels below mean little otherwise.
    ASSERT_EQ(renderer.batches.size(), 2u);
    // The blue quad is centred on x = -0.5 with edge 1, which is pixels 0 to 7 across and 4 to 11
    // down. Pixel (6, 8) is inside it and pixel (12, 8) is not. Red is added to the blue already
    // there, giving magenta.
    expect_near_pixel(image, 6, 8, {255, 0, 255, 255}, 0, "left");
    expect_near_pixel(image, 12, 8, {255, 0, 0, 255}, 0, "right");
}

TEST_F(ParticleRendererTest, InstanceBufferGrowsToPowersOfTwoAndNeverShrinks) {
    ParticleRenderer renderer = make_renderer(WGPUTextureFormat_RGBA8Unorm);
    renderer.register_texture(device(), queue(), "white", solid(1, 1, {255, 255, 255, 255}), 1, 1);
    // The starting size holds 65536 / 64 = 1024 instances, before anything has been prepared.
    EXPECT_EQ(renderer.instance_capacity, 65536u);
    EXPECT_EQ(wgpuBufferGetSize(renderer.instance_buffer.get()), 65536u);

    // Every instance but the last is off screen: the last one proves the whole list arrived.
    auto frame = [&](std::size_t count) {
        // count must be at least 1: count - 1 is unsigned and would wrap around for 0. Position 10
        // is far outside clip space, which ends at 1, so these instances are uploaded but light no
        // pixel.
        std::vector<ParticleRender> particles(count - 1, particle_at(10.0f, 10.0f, 0.0f, 0.1f));
        particles.push_back(full_screen({0, 1, 0, 1}));
        return draw(renderer, {draw_of("white", std::move(particles))}, 8, 8, k_black,
                    WGPUTextureFormat_RGBA8Unorm);
    };

    // The steps sit on both sides of each limit. 1024 instances fill 65536 bytes exactly and must
    // not grow the buffer; 1025 need 65600 and double it. Likewise 2048 fit in 131072, and 2049
    // need 131136 and lead to 262144. The small counts in between check that the capacity is kept.
    // The order matters, since each step starts from the capacity the one before left behind.
    struct Step {
        std::size_t count;
        std::uint64_t capacity;
    };
    // 64 bytes an instance.
    for (const Step& step : {Step{1024, 65536}, Step{1025, 131072}, Step{10, 131072},
                             Step{2048, 131072}, Step{2049, 262144}, Step{1, 262144}}) {
        gpu::Rgba8Image image = frame(step.count);
        // The renderer's own figure and the size of the real buffer are checked separately,
        // because a capacity raised without a new buffer would let later uploads run past its end.
        EXPECT_EQ(renderer.instance_capacity, step.capacity) << step.count << " instances";
        EXPECT_EQ(wgpuBufferGetSize(renderer.instance_buffer.get()), step.capacity)
            << step.count << " instances";
        expect_near_pixel(image, 4, 4, {0, 255, 0, 255}, 0, std::to_string(step.count));
    }
}

TEST_F(ParticleRendererTest, EmptyDrawListRecordsNothing) {
    ParticleRenderer renderer = make_renderer(WGPUTextureFormat_RGBA8Unorm);
    gpu::Rgba8Image drawn =
        draw(renderer, {draw_of("", {full_screen()})}, 8, 8, k_black, WGPUTextureFormat_RGBA8Unorm);
    // A frame with something in it comes first, so the renderer holds a batch that the empty frame
    // has to drop. Without this, leftovers of the previous frame drawn again would go unnoticed.
    EXPECT_NE(drawn.at(4, 4)[0], 0);
    // The list is not empty, but its draws contain no particles: they must leave no batch behind,
    // whatever texture they name.
    gpu::Rgba8Image empty = draw(renderer, {draw_of("", {}), draw_of("grid", {})}, 8, 8, k_black,
                                 WGPUTextureFormat_RGBA8Unorm);
    EXPECT_TRUE(renderer.batches.empty());
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            expect_near_pixel(empty, x, y, {0, 0, 0, 255}, 0, "empty draws");
        }
    }
}

// A depth32float texture cleared to the depth of view distance `distance` under `projection`.
struct SceneDepth {
    gpu::Texture texture;
    gpu::TextureView view;
};

SceneDepth scene_at(WGPUDevice device, WGPUQueue queue, const matrix4::Matrix4& projection,
                    float distance, std::uint32_t size) {
    // Stored depth is not proportional to distance, so a point straight ahead at z = -distance is
    // sent through the same projection the particles use and divided by w below. The distance has
    // to lie between the near and far planes, or the clear value leaves the allowed range of 0 to
    // 1.
    matrix4::Matrix4::Column clip = projection * matrix4::Matrix4::Column{0, 0, -distance, 1};
    // Used in two ways: as a depth attachment, for clearing it here and testing against it later,
    // and as a texture binding, for the soft particles that read it in the shader.
    WGPUTextureDescriptor descriptor{
        .label = gpu::to_wgpu("render_test_scene_depth"),
        .usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_TextureBinding,
        .dimension = WGPUTextureDimension_2D,
        .size = {size, size, 1},
        .format = WGPUTextureFormat_Depth32Float,
    };
    SceneDepth scene;
    scene.texture = gpu::Texture::adopt(wgpuDeviceCreateTexture(device, &descriptor));
    scene.view = gpu::TextureView::adopt(wgpuTextureCreateView(scene.texture.get(), nullptr));

    gpu::CommandEncoder encoder =
        gpu::CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(device, nullptr));
    WGPURenderPassDepthStencilAttachment depth{
        .view = scene.view.get(),
        .depthLoadOp = WGPULoadOp_Clear,
        .depthStoreOp = WGPUStoreOp_Store,
        .depthClearValue = clip[2] / clip[3],
    };
    // No colour attachment and no draw call: the load operation alone fills the texture with one
    // depth, and the store operation keeps it for later passes.
    WGPURenderPassDescriptor pass_descriptor{.depthStencilAttachment = &depth};
    gpu::RenderPassEncoder pass = gpu::RenderPassEncoder::adopt(
        wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_descriptor));
    wgpuRenderPassEncoderEnd(pass.get());
    gpu::CommandBuffer commands =
        gpu::CommandBuffer::adopt(wgpuCommandEncoderFinish(encoder.get(), nullptr));
    // The submit call takes a pointer to plain handles, so the handle is copied into a local;
    // `commands` goes on owning it.
    WGPUCommandBuffer raw = commands.get();
    // There is no need to wait for completion: work submitted later to the same queue sees the
    // cleared depth.
    wgpuQueueSubmit(queue, 1, &raw);
    return scene;
}

// Adds a flat scene surface 10 units from the camera and a renderer with a perspective camera.
// That renderer has no depth format, so nothing but the fade in the shader can hide a particle
// behind the surface.
class SoftParticlesTest : public ParticleRendererTest {
  protected:
    void SetUp() override {
        ParticleRendererTest::SetUp();
        // Held in an optional because the constructor needs the device, which is at hand only once
        // the base class has run its SetUp.
        renderer_.emplace(device(), queue(), WGPUTextureFormat_RGBA8Unorm, std::nullopt);
        // The camera sits at the origin looking down -Z.
        renderer_->set_camera(queue(), projection_);
        renderer_->register_texture(device(), queue(), "white", solid(1, 1, {255, 255, 255, 255}),
                                    1, 1);
        scene_ = scene_at(device(), queue(), projection_, 10.0f, 16);
    }
    void TearDown() override {
        // The reverse of SetUp: the renderer is released before the base class tears down what it
        // was built on.
        renderer_.reset();
        ParticleRendererTest::TearDown();
    }

    // The red channel at the centre: 255 times the particle's alpha after fading.
    int brightness_at_distance(float distance) {
        gpu::Rgba8Image image =
            draw(*renderer_, {draw_of("white", {particle_at(0.0f, 0.0f, -distance, 8.0f)})}, 16, 16,
                 k_black, WGPUTextureFormat_RGBA8Unorm);
        return image.at(8, 8)[0];
    }

    // Initialised with the fixture, so SetUp can use it. The planes 0.1 and 100 are repeated in
    // the set_soft_particles calls and must agree with them, as the stored depth can be turned
    // back into a distance only with the planes that produced it.
    const matrix4::Matrix4 projection_ =
        matrix4::Matrix4::perspective(std::numbers::pi_v<float> / 2.0f, 1.0f, 0.1f, 100.0f);
    std::optional<ParticleRenderer> renderer_;
    SceneDepth scene_;
};

TEST_F(SoftParticlesTest, FadeOverTheFadeDistanceInFrontOfTheScene) {
    renderer_->set_soft_particles(device(), queue(), scene_.view.get(), 0.1f, 100.0f, 2.0f);
    // Brightness is 255 * (10 - distance) / 2, held between 0 and 255. At 8.5 that is 255 * 0.75 =
    // 191, at 9.0 it is 127.5 and at 9.5 it is 63.75. At 5.0 the fraction would be 2.5 and is held
    // at 1; at 12.0 it would be -1 and is held at 0.
    struct Case {
        float distance;
        int brightness;
    };
    // The scene surface is 10 units away; the fade spans the last 2 units in front of it.
    for (const Case& c : {Case{5.0f, 255}, Case{8.0f, 255}, Case{8.5f, 191}, Case{9.0f, 128},
                          Case{9.5f, 64}, Case{10.0f, 0}, Case{12.0f, 0}}) {
        EXPECT_NEAR(brightness_at_distance(c.distance), c.brightness, 3)
            << "particle " << c.distance << " units away";
    }
}

TEST_F(SoftParticlesTest, WithoutADepthViewSoftParticlesAreOff) {
    renderer_->set_soft_particles(device(), queue(), scene_.view.get(), 0.1f, 100.0f, 2.0f);
    EXPECT_EQ(brightness_at_distance(12.0f), 0);
    renderer_->set_soft_particles(device(), queue(), std::nullopt, 0.1f, 100.0f, 2.0f);
    // Behind the surface and yet at full brightness: with the fade off, this renderer has no depth
    // test to fall back on.
    EXPECT_EQ(brightness_at_distance(12.0f), 255);
    EXPECT_EQ(brightness_at_distance(9.0f), 255);
}

TEST_F(SoftParticlesTest, SwitchingOnAndOffAgainChangesTheFadeEachTime) {
    // Off and on draw with different pipelines: each switch must reach the next pass.
    for (int round = 0; round < 2; ++round) {
        // Distance 9 is in the middle of the fade, so the two states are far apart, 255 against
        // 128. The second round starts with the fade on, which covers the switch from on to off as
        // well.
        renderer_->set_soft_particles(device(), queue(), std::nullopt, 0.1f, 100.0f, 2.0f);
        EXPECT_EQ(brightness_at_distance(9.0f), 255) << "off, round " << round;
        renderer_->set_soft_particles(device(), queue(), scene_.view.get(), 0.1f, 100.0f, 2.0f);
        EXPECT_NEAR(brightness_at_distance(9.0f), 128, 3) << "on, round " << round;
    }
}

TEST_F(SoftParticlesTest, TheComputedDotDrawsLikeTheSampledOne) {
    // Soft particles on, far in front of the scene, sample the dot; off, they compute it.
    struct Case {
        const char* name;
        EffectDraw draw;
    };
    // At 5 units the view is 10 units high, so an edge of 10 fills the target. The particles are 5
    // units in front of the surface, well beyond the fade distance of 2, so fading changes nothing
    // and the two ways of drawing the dot can be compared. The sheet case has life 0.8 of 4 cells,
    // 3.2, so it shows a quarter of the dot from cell 3, where the computed version must follow
    // the sheet coordinates too.
    const Case cases[] = {
        {"alpha", draw_of("circle", {particle_at(0.0f, 0.0f, -5.0f, 10.0f)})},
        {"additive, tinted",
         draw_of("", {particle_at(0.0f, 0.0f, -5.0f, 10.0f, {0.9f, 0.4f, 0.1f, 0.8f})},
                 BlendMode::Additive)},
        {"turned, off centre",
         draw_of("circle", {particle_at(1.3f, -0.7f, -5.0f, 7.0f, {1, 1, 1, 1}, 0.6f)})},
        {"sheet cell",
         draw_of("circle", {particle_at(0.0f, 0.0f, -5.0f, 10.0f, {1, 1, 1, 1}, 0.0f, 0.8f)},
                 BlendMode::Alpha, 2, 2)},
        {"unknown name", draw_of("no such texture", {particle_at(0.0f, 0.0f, -5.0f, 10.0f)})},
    };
    for (const Case& c : cases) {
        renderer_->set_soft_particles(device(), queue(), scene_.view.get(), 0.1f, 100.0f, 2.0f);
        const gpu::Rgba8Image sampled =
            draw(*renderer_, {c.draw}, 96, 96, k_black, WGPUTextureFormat_RGBA8Unorm);
        renderer_->set_soft_particles(device(), queue(), std::nullopt, 0.1f, 100.0f, 2.0f);
        const gpu::Rgba8Image computed =
            draw(*renderer_, {c.draw}, 96, 96, k_black, WGPUTextureFormat_RGBA8Unorm);
        int largest = 0;
        int lit = 0;
        for (std::uint32_t y = 0; y < 96; ++y) {
            for (std::uint32_t x = 0; x < 96; ++x) {
                for (int channel = 0; channel < 4; ++channel) {
                    // Widened to int so that the difference can be negative before abs() is taken.
                    // The largest difference over the image is kept, so a single deviating pixel
                    // is enough to fail.
                    largest = std::max(largest, std::abs(int{sampled.at(x, y)[channel]} -
                                                         int{computed.at(x, y)[channel]}));
                }
                // Counted so that two black images, which would agree perfectly, cannot pass.
                lit += sampled.at(x, y)[0] > 0 ? 1 : 0;
            }
        }
        EXPECT_LE(largest, 1) << c.name;
        EXPECT_GT(lit, 500) << c.name << ": the dot is drawn";
    }
}

TEST_F(SoftParticlesTest, UnusableFadeDistancesBecomeTiny) {
    // Dividing by 0 gives no usable fade, a negative distance would turn it round, and NaN makes
    // every ordering comparison false, so a check such as fade <= 0 would let it through.
    for (float fade : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        renderer_->set_soft_particles(device(), queue(), scene_.view.get(), 0.1f, 100.0f, fade);
        // Full brightness 0.1 units in front of the surface and none behind it: the fade has
        // become close to a hard edge at 10, narrower than 0.1.
        EXPECT_EQ(brightness_at_distance(9.9f), 255) << "fade " << fade;
        EXPECT_EQ(brightness_at_distance(10.5f), 0) << "fade " << fade;
    }
}

TEST_F(SoftParticlesTest, WithADepthFormatTheSceneHidesParticlesBehindIt) {
    // A renderer of its own, because the depth format is fixed at construction and the fixture's
    // has none. Soft particles are not switched on here, so what hides the second particle is the
    // depth test.
    ParticleRenderer renderer(device(), queue(), WGPUTextureFormat_RGBA8Unorm,
                              WGPUTextureFormat_Depth32Float);
    renderer.set_camera(queue(), projection_);
    renderer.register_texture(device(), queue(), "white", solid(1, 1, {255, 255, 255, 255}), 1, 1);
    // Left particle 5 units away, right one 12: the scene surface at 10 hides only the second.
    std::vector<EffectDraw> draws{draw_of(
        "white", {particle_at(-2.0f, 0.0f, -5.0f, 2.0f), particle_at(4.8f, 0.0f, -12.0f, 2.0f)})};
    renderer.prepare(device(), queue(), draws);

    // Built by hand below, since draw() gives its pass no depth attachment. The target has to be
    // 16 x 16 like the scene depth, as the attachments of one pass must agree in size.
    Target target = make_target(device(), 16, 16, WGPUTextureFormat_RGBA8Unorm);
    gpu::CommandEncoder encoder =
        gpu::CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(device(), nullptr));
    WGPURenderPassColorAttachment color{
        .view = target.view.get(),
        .loadOp = WGPULoadOp_Clear,
        .storeOp = WGPUStoreOp_Store,
        .clearValue = k_black,
    };
    // Loads the depth that SetUp stored. Clearing it here would remove the surface, and with it
    // the reason for the far particle to be hidden.
    WGPURenderPassDepthStencilAttachment depth{
        .view = scene_.view.get(),
        .depthLoadOp = WGPULoadOp_Load,
        .depthStoreOp = WGPUStoreOp_Store,
    };
    WGPURenderPassDescriptor pass_descriptor{
        .colorAttachmentCount = 1,
        .colorAttachments = &color,
        .depthStencilAttachment = &depth,
    };
    gpu::RenderPassEncoder pass = gpu::RenderPassEncoder::adopt(
        wgpuCommandEncoderBeginRenderPass(encoder.get(), &pass_descriptor));
    renderer.draw(pass.get());
    wgpuRenderPassEncoderEnd(pass.get());
    gpu::CommandBuffer commands =
        gpu::CommandBuffer::adopt(wgpuCommandEncoderFinish(encoder.get(), nullptr));
    WGPUCommandBuffer raw = commands.get();
    wgpuQueueSubmit(queue(), 1, &raw);

    auto image = gpu::read_rgba8(context(), target.texture.get());
    ASSERT_TRUE(image.has_value()) << image.error();
    // Half the view is as wide as the distance. The left particle is at -2 / 5 = -0.4, which is
    // pixel 4.8 of 16, and covers 3.2 to 6.4. The right one is at 4.8 / 12 = 0.4, pixel 11.2, and
    // covers 10.5 to 11.9, so pixel 11 would be white without the depth test.
    EXPECT_EQ(image->at(4, 8)[0], 255);  // in front of the scene
    EXPECT_EQ(image->at(11, 8)[0], 0);   // behind it
}

TEST_F(ParticleRendererTest, ShaderVariantFollowsTheFeatureLevel) {
    // The sources are checked as text because the device has just one feature level, and pipelines
    // for the other are not made here.
    const std::string core = particle_shader_source(gpu::FeatureLevel::core);
    const std::string compatibility = particle_shader_source(gpu::FeatureLevel::compatibility);
    EXPECT_NE(core.find("var scene_depth: texture_depth_2d;"), std::string::npos);
    EXPECT_NE(compatibility.find("var scene_depth: texture_2d<f32>;"), std::string::npos);
    EXPECT_NE(compatibility.find("textureLoad(scene_depth, pixel, 0).r"), std::string::npos);
    // The sample type in the bind group layout must fit the declaration in the shader: a depth
    // texture for the core level, a float texture that is loaded without filtering for the
    // compatibility level. Change one and the other has to follow.
    EXPECT_EQ(scene_depth_sample_type(gpu::FeatureLevel::core), WGPUTextureSampleType_Depth);
    EXPECT_EQ(scene_depth_sample_type(gpu::FeatureLevel::compatibility),
              WGPUTextureSampleType_UnfilterableFloat);

    // Without the depth fade the scene depth is never read.
    const std::string core_hard = particle_shader_source(gpu::FeatureLevel::core, {.soft = false});
    const std::string compatibility_hard =
        particle_shader_source(gpu::FeatureLevel::compatibility, {.soft = false});
    for (const std::string* hard : {&core_hard, &compatibility_hard}) {
        EXPECT_EQ(hard->find("soft_enabled > 0.5"), std::string::npos);
    }
    const std::string core_circle =
        particle_shader_source(gpu::FeatureLevel::core, {.soft = false, .circle = true});

    // Every variant compiles on this device; the ones matching its level also make pipelines
    // (the renderers above).
    for (const std::string* source :
         {&core, &compatibility, &core_hard, &compatibility_hard, &core_circle}) {
        // A faulty WGSL source still yields a module object, so the compiler's messages have to be
        // fetched to learn whether it was accepted.
        gpu::ShaderModule module = gpu::create_wgsl_module(device(), "particle_shader", *source);
        auto messages = gpu::compilation_messages(context().instance.get(), module.get());
        ASSERT_TRUE(messages.has_value()) << messages.error();
        for (const gpu::CompilationMessage& message : *messages) {
            // Only errors fail the test; warnings and notes from the shader compiler are let
            // through.
            EXPECT_NE(message.type, WGPUCompilationMessageType_Error) << message.text;
        }
    }
    EXPECT_EQ(device_feature_level(device()), context().feature_level);
}

// The first `bytes` of `buffer` (which takes copies from), copied out and read back.
std::vector<std::uint8_t> read_buffer(const gpu::GpuContext& context, WGPUBuffer buffer,
                                      std::uint64_t bytes) {
    // A buffer that can be mapped for reading may otherwise only be a copy destination, so the
    // instance buffer itself cannot be mapped and its contents go through this one. The copy also
    // requires `bytes` to be a multiple of 4, which whole instances of 64 bytes are.
    gpu::Buffer readback =
        gpu::create_buffer(context.device.get(), "instance_readback",
                           WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, bytes);
    gpu::CommandEncoder encoder =
        gpu::CommandEncoder::adopt(wgpuDeviceCreateCommandEncoder(context.device.get(), nullptr));
    wgpuCommandEncoderCopyBufferToBuffer(encoder.get(), buffer, 0, readback.get(), 0, bytes);
    gpu::CommandBuffer commands =
        gpu::CommandBuffer::adopt(wgpuCommandEncoderFinish(encoder.get(), nullptr));
    WGPUCommandBuffer raw = commands.get();
    wgpuQueueSubmit(context.queue.get(), 1, &raw);
    auto mapped =
        gpu::map_buffer(context.instance.get(), readback.get(), WGPUMapMode_Read, 0, bytes);
    EXPECT_TRUE(mapped.has_value()) << mapped.error();
    if (!mapped) {
        // The failure is already reported; the empty result then trips the size check in the
        // caller before the bytes are compared.
        return {};
    }
    const auto* data =
        static_cast<const std::uint8_t*>(wgpuBufferGetConstMappedRange(readback.get(), 0, bytes));
    // Copied out before the unmap, because the mapped pointer is no longer valid after it.
    std::vector<std::uint8_t> copy(data, data + bytes);
    wgpuBufferUnmap(readback.get());
    return copy;
}

// Three effects drawn differently (texture, blend, sheet, size and colour keys) from five
// emitters, one tinted, in an order that interleaves the groups.
ParticleSystem mixed_system() {
    ParticleSystem system;
    ParticleEffect a;
    a.texture = "a";
    // A zero count is included on purpose, so that both ways of preparing have to treat it alike.
    a.sheet_columns = 0;
    a.sheet_rows = 3;
    a.rate = 900.0f;
    a.max_particles = 5000;
    a.lifetime_min = 0.2f;
    a.lifetime_max = 1.0f;
    a.speed_max = 2.0f;
    a.shape = {EmitterShape::Sphere{1.0f}};
    a.size = Curve::from_keys({{0.0f, 0.1f}, {0.3f, 0.5f}, {1.0f, 0.0f}});
    a.color = Gradient::linear({1.0f, 0.5f, 0.25f, 1.0f}, {0.0f, 0.25f, 1.0f, 0.0f});
    // Starts as a copy, so b keeps a's lifetimes, speed, size curve and gradient; only the fields
    // set below differ. c is copied from b in the same way.
    ParticleEffect b = a;
    b.texture = "";
    b.blend = BlendMode::Additive;
    b.sheet_columns = 4;
    b.sheet_rows = 4;
    b.rate = 400.0f;
    b.burst = 300;
    b.shape = {EmitterShape::Cone{0.2f, 40.0f}};
    ParticleEffect c = b;
    c.texture = "b";
    c.rate = 0.0f;
    c.burst = 0;  // its group stays empty: no batch
    system.register_effect("a", a);
    system.register_effect("b", b);
    system.register_effect("c", c);
    // The spawn order is a, c, b, a, b, so the emitters of one effect are not neighbours.
    // Preparing has to gather them by effect, and the tint of the second a must reach its own
    // particles only.
    system.spawn("a", {});
    system.spawn("c", {});
    system.spawn("b", {1.0f, 0.0f, 0.0f});
    system.spawn_tinted("a", {0.0f, 1.0f, 0.0f}, {0.5f, 0.25f, 1.0f, 0.5f});
    system.spawn("b", {});
    return system;
}

TEST_F(ParticleRendererTest, PreparingStraightFromTheSystemWritesTheSameInstancesAndBatches) {
    for (const std::size_t threads : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ParticleSystem system = mixed_system();
        ParticleThreads workers(threads);
        workers.parallel_from = 0;
        workers.adaptive = false;
        // Two renderers are fed from one system: `expected` goes through the collected draw list,
        // `fused` reads the system directly. The list path is the reference for batches and
        // instance bytes.
        ParticleRenderer expected = make_renderer();
        ParticleRenderer fused = make_renderer();
        std::vector<EffectDraw> draws;
        bool queue_path = false;
        for (int frame = 0; frame < 12; ++frame) {
            SCOPED_TRACE(frame);
            // Updated once a frame, before both prepare calls, so they see the same particles. An
            // update between them would make the comparison meaningless.
            system.update(1.0f / 30.0f);
            system.collect_into(draws);
            expected.prepare(device(), queue(), draws);
            fused.prepare(device(), queue(), system, workers);
            // Frames 4 to 7 give the GPU no time: every upload slot is in flight by the last.
            if (frame < 4 || frame >= 8) {
                gpu::process_events(context().instance.get());
            }
            // `instances` holds something in `fused` only when it had to build the list in memory
            // and send it through the queue. One such frame among the twelve is enough, so the
            // flag is never set back.
            queue_path = queue_path || !fused.instances.empty();

            // ASSERT, since the loop below indexes both batch lists with the same number.
            ASSERT_EQ(fused.batches.size(), expected.batches.size());
            for (std::size_t b = 0; b < expected.batches.size(); ++b) {
                EXPECT_EQ(fused.batches[b].texture, expected.batches[b].texture);
                EXPECT_EQ(fused.batches[b].start, expected.batches[b].start);
                EXPECT_EQ(fused.batches[b].count, expected.batches[b].count);
                EXPECT_EQ(fused.batches[b].additive, expected.batches[b].additive);
            }
            // The size is taken from `expected`, because the list in `fused` is empty on frames
            // where it wrote straight to an upload slot.
            const std::uint64_t bytes = expected.instances.size() * sizeof(InstanceRaw);
            // Comparing nothing would pass, so a frame without particles counts as a failure.
            ASSERT_GT(bytes, 0u);
            const std::vector<std::uint8_t> written =
                read_buffer(context(), fused.instance_buffer.get(), bytes);
            ASSERT_EQ(written.size(), bytes);
            // Byte for byte and without tolerance: the threads must produce the same floats in the
            // same order as the single list, however the work was divided.
            EXPECT_EQ(std::memcmp(written.data(), expected.instances.data(), bytes), 0);
        }
        // Without this the test could pass on the direct path alone and leave the one through the
        // queue unchecked.
        EXPECT_TRUE(queue_path) << "no frame found every upload slot in flight";
    }
}

}  // namespace
}  // namespace brinmote
