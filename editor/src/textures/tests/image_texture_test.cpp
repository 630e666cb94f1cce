// Textures from image files on the headless device: loaded, drawn, refused, followed on disk.
#include "editor/src/textures/image_texture.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/image_fixtures.h"
#include "tests/render_test_support.h"
#include "tests/test_files.h"

namespace brinmote_editor {
namespace {

using brinmote::BlendMode;
using brinmote::EffectDraw;
using brinmote::ParticleRender;
using brinmote::ParticleRenderer;
using image_files::ImageProblem;
using image_fixtures::Bytes;

constexpr WGPUColor k_black{0.0, 0.0, 0.0, 1.0};

using Rgba = std::array<std::uint8_t, 4>;

// The four colours of the quadrants image, in sheet frame order: top-left, top-right,
// bottom-left, bottom-right. Mid-range values, where sRGB and linear differ most.
constexpr std::array<Rgba, 4> k_quadrant_colours = {Rgba{200, 100, 50, 255}, Rgba{10, 220, 90, 255},
                                                    Rgba{30, 60, 250, 255},
                                                    Rgba{128, 128, 128, 255}};

// An 8 × 8 PNG of four 4 × 4 quadrants: filtering at a quadrant's centre meets only its colour.
Bytes quadrants_png() {
    Bytes pixels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const Rgba& c = k_quadrant_colours[(y / 4) * 2 + x / 4];
            pixels.insert(pixels.end(), c.begin(), c.end());
        }
    }
    return image_fixtures::stb_png(8, 8, 4, pixels);
}

// A 64 × 64 checkerboard of single red and blue pixels.
Bytes checkerboard_png() {
    Bytes pixels;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const Rgba c = (x + y) % 2 == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
            pixels.insert(pixels.end(), c.begin(), c.end());
        }
    }
    return image_fixtures::stb_png(64, 64, 4, pixels);
}

ParticleRender particle(float size, float life = 0.0f) {
    ParticleRender p;
    p.color = {1.0f, 1.0f, 1.0f, 1.0f};
    p.position = {0.0f, 0.0f, 0.0f};
    p.size = size;
    p.life = life;
    return p;
}

Rgba pixel(const gpu::Rgba8Image& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = image.at(x, y);
    return {p[0], p[1], p[2], p[3]};
}

class ImageTextureTest : public render_test::GpuTest {
  protected:
    void SetUp() override {
        GpuTest::SetUp();
        folder = test_files::make_temp_folder("image-texture");
        effect_file = folder / "fire.particle";
        renderer.set_camera(queue(), matrix4::Matrix4::identity());
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        GpuTest::TearDown();
    }

    // One call as a frame makes it at `now`; a load it starts is waited for and taken up by a
    // second call, so that tests see loads finish in a known order.
    TextureUpdate follow(std::string_view texture) {
        const TextureUpdate update =
            follow_texture(state, renderer, device(), queue(), texture, effect_file, now);
        if (!state.loading) {
            return update;
        }
        wait_for_load(state);
        return follow_texture(state, renderer, device(), queue(), texture, effect_file, now);
    }

    // Follows the texture until `done` holds for an update, for at most five seconds: the
    // watcher's thread reports a change a moment after the write, and a write in place may be
    // seen in more than one state on its way.
    bool follow_until(std::string_view texture, const std::function<bool(TextureUpdate)>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done(follow(texture))) {
                return true;
            }
        }
        return false;
    }

    bool follow_until_ready(std::string_view texture) {
        return follow_until(texture, [](TextureUpdate u) { return u == TextureUpdate::ready; });
    }

    // One particle drawn with `texture` into a 64 × 64 sRGB target cleared to black. A particle
    // of size 2 fills the target under the identity camera.
    gpu::Rgba8Image draw(std::string texture, ParticleRender p, std::uint32_t columns = 1,
                         std::uint32_t rows = 1) {
        render_test::Target target = render_test::make_target(device(), 64, 64);
        std::vector<EffectDraw> draws = {
            EffectDraw{std::move(texture), {p}, columns, rows, BlendMode::Alpha}};
        renderer.prepare(device(), queue(), draws);
        render_test::render(device(), queue(), target, k_black,
                            [&](WGPURenderPassEncoder pass) { renderer.draw(pass); });
        auto image = gpu::read_rgba8(context(), target.texture.get());
        EXPECT_TRUE(image.has_value()) << image.error();
        return image.value_or(gpu::Rgba8Image{});
    }

    // Replaces the file in one step, as editors save, so no read sees it half written.
    void replace_file(const std::string& name, const Bytes& bytes) {
        image_fixtures::write_bytes(folder / (name + ".part"), bytes);
        std::filesystem::rename(folder / (name + ".part"), folder / name);
    }

    std::filesystem::path folder;
    std::filesystem::path effect_file;
    std::chrono::steady_clock::time_point now;  // moved by hand
    ParticleRenderer renderer{device(), queue(), WGPUTextureFormat_RGBA8UnormSrgb, std::nullopt};
    ImageTexture state;
};

TEST_F(ImageTextureTest, DrawsTheImageWithItsExactColours) {
    image_fixtures::write_bytes(folder / "quadrants.png", quadrants_png());
    ASSERT_EQ(follow("quadrants.png"), TextureUpdate::ready);
    EXPECT_FALSE(state.error.has_value());
    // sRGB texels are decoded to linear light and encoded again by the sRGB target: the bytes
    // come back as they were in the file.
    const gpu::Rgba8Image image = draw("quadrants.png", particle(2.0f));
    EXPECT_EQ(pixel(image, 16, 16), k_quadrant_colours[0]);
    EXPECT_EQ(pixel(image, 48, 16), k_quadrant_colours[1]);
    EXPECT_EQ(pixel(image, 16, 48), k_quadrant_colours[2]);
    EXPECT_EQ(pixel(image, 48, 48), k_quadrant_colours[3]);
}

TEST_F(ImageTextureTest, SheetFramesComeFromTheImage) {
    image_fixtures::write_bytes(folder / "quadrants.png", quadrants_png());
    ASSERT_EQ(follow("quadrants.png"), TextureUpdate::ready);
    // A 2 × 2 sheet: frames left to right, then top to bottom, one per quarter of the life.
    for (int frame = 0; frame < 4; ++frame) {
        const float life = 0.25f * static_cast<float>(frame) + 0.1f;
        const gpu::Rgba8Image image = draw("quadrants.png", particle(2.0f, life), 2, 2);
        EXPECT_EQ(pixel(image, 32, 32), k_quadrant_colours[static_cast<std::size_t>(frame)])
            << "frame " << frame;
    }
}

TEST_F(ImageTextureTest, SmallParticlesDrawFromTheMipChain) {
    image_fixtures::write_bytes(folder / "checks.png", checkerboard_png());
    ASSERT_EQ(follow("checks.png"), TextureUpdate::ready);
    // 64 texels over 6 pixels: without smaller levels each pixel would show mostly one red or
    // one blue texel; the level for that size holds the average light of the two.
    const gpu::Rgba8Image image = draw("checks.png", particle(2.0f * 6.0f / 64.0f));
    const Rgba centre = pixel(image, 31, 31);
    EXPECT_NEAR(centre[0], 188, 2);
    EXPECT_EQ(centre[1], 0);
    EXPECT_NEAR(centre[2], 188, 2);
}

TEST_F(ImageTextureTest, AFileThatCannotBeUsedDrawsAsCircle) {
    const Bytes png = quadrants_png();
    image_fixtures::write_bytes(folder / "half.png", Bytes(png.begin(), png.begin() + 40));
    test_files::write_text(folder / "notes.png", "not a picture");
    image_fixtures::write_bytes(folder / "huge.png", image_fixtures::png_header_only(9000, 9000));
    const gpu::Rgba8Image circle = draw("circle", particle(2.0f));
    struct Case {
        const char* name;
        ImageProblem problem;
        const char* message;
    };
    for (const Case& c :
         {Case{"smoke.png", ImageProblem::not_found, "texture not found: smoke.png"},
          Case{"notes.png", ImageProblem::not_an_image, "not an image: notes.png"},
          Case{"half.png", ImageProblem::truncated, "truncated image: half.png"},
          Case{"huge.png", ImageProblem::too_large, "too large: huge.png (9000 × 9000 pixels)"}}) {
        ASSERT_EQ(follow(c.name), TextureUpdate::failed) << c.name;
        ASSERT_TRUE(state.error.has_value()) << c.name;
        EXPECT_EQ(state.error->problem, c.problem) << c.name;
        EXPECT_EQ(image_files::error_message(*state.error, c.name), c.message);
        EXPECT_EQ(draw(c.name, particle(2.0f)).pixels, circle.pixels) << c.name;
        EXPECT_EQ(follow(c.name), TextureUpdate::unchanged) << "no retry every frame: " << c.name;
    }
}

TEST_F(ImageTextureTest, NamesAreRelativeToTheEffectsFolder) {
    std::filesystem::create_directory(folder / "other");
    image_fixtures::write_bytes(folder / "sprite.png",
                                image_fixtures::solid_png(4, 4, {255, 0, 0, 255}));
    image_fixtures::write_bytes(folder / "other" / "sprite.png",
                                image_fixtures::solid_png(4, 4, {0, 0, 255, 255}));
    ASSERT_EQ(follow("sprite.png"), TextureUpdate::ready);
    EXPECT_EQ(pixel(draw("sprite.png", particle(2.0f)), 32, 32), (Rgba{255, 0, 0, 255}));

    // The effect saved elsewhere: the same name is the other folder's file.
    effect_file = folder / "other" / "fire.particle";
    ASSERT_EQ(follow("sprite.png"), TextureUpdate::ready);
    EXPECT_EQ(pixel(draw("sprite.png", particle(2.0f)), 32, 32), (Rgba{0, 0, 255, 255}));

    // A built-in name drops the file's image; the old name no longer draws it.
    ASSERT_EQ(follow("grid"), TextureUpdate::ready);
    EXPECT_FALSE(renderer.textures.contains("sprite.png"));
    EXPECT_EQ(follow("grid"), TextureUpdate::unchanged);
}

TEST_F(ImageTextureTest, ARewrittenImageIsReloaded) {
    replace_file("sprite.png", image_fixtures::solid_png(4, 4, {255, 0, 0, 255}));
    ASSERT_EQ(follow("sprite.png"), TextureUpdate::ready);
    replace_file("sprite.png", image_fixtures::solid_png(8, 2, {0, 255, 0, 255}));
    ASSERT_TRUE(follow_until_ready("sprite.png"));
    EXPECT_EQ(pixel(draw("sprite.png", particle(2.0f)), 32, 32), (Rgba{0, 255, 0, 255}));
}

TEST_F(ImageTextureTest, AHalfWrittenImageKeepsTheLastGoodOne) {
    replace_file("sprite.png", image_fixtures::solid_png(4, 4, {255, 0, 0, 255}));
    ASSERT_EQ(follow("sprite.png"), TextureUpdate::ready);

    // A program writing the file in place, caught halfway.
    const Bytes next = image_fixtures::solid_png(4, 4, {0, 0, 255, 255});
    image_fixtures::write_bytes(folder / "sprite.png", Bytes(next.begin(), next.begin() + 50));
    ASSERT_TRUE(follow_until("sprite.png", [&](TextureUpdate) {
        return state.broken && state.broken->error.problem == ImageProblem::truncated;
    }));
    EXPECT_FALSE(state.error.has_value()) << "reported within a rewrite's time";
    EXPECT_EQ(pixel(draw("sprite.png", particle(2.0f)), 32, 32), (Rgba{255, 0, 0, 255}));

    // The rest of the write arrives.
    image_fixtures::write_bytes(folder / "sprite.png", next);
    ASSERT_TRUE(follow_until_ready("sprite.png"));
    EXPECT_FALSE(state.error.has_value());
    EXPECT_EQ(pixel(draw("sprite.png", particle(2.0f)), 32, 32), (Rgba{0, 0, 255, 255}));
}

// A texture named through a symbolic link is the file the link leads to, in another folder.
TEST_F(ImageTextureTest, AnImageReachedThroughALinkIsReloadedWhenItsTargetChanges) {
    std::filesystem::create_directory(folder / "real");
    image_fixtures::write_bytes(folder / "real" / "sprite.png",
                                image_fixtures::solid_png(4, 4, {255, 0, 0, 255}));
    std::filesystem::create_symlink("real/sprite.png", folder / "link.png");
    ASSERT_EQ(follow("link.png"), TextureUpdate::ready);

    image_fixtures::write_bytes(folder / "real" / "sprite.part",
                                image_fixtures::solid_png(4, 4, {0, 255, 0, 255}));
    std::filesystem::rename(folder / "real" / "sprite.part", folder / "real" / "sprite.png");
    ASSERT_TRUE(follow_until_ready("link.png"));
    EXPECT_EQ(pixel(draw("link.png", particle(2.0f)), 32, 32), (Rgba{0, 255, 0, 255}));
}

TEST_F(ImageTextureTest, AMissingFileIsLoadedWhenItAppears) {
    ASSERT_EQ(follow("late.png"), TextureUpdate::failed);
    replace_file("late.png", image_fixtures::solid_png(2, 2, {0, 255, 0, 255}));
    ASSERT_TRUE(follow_until_ready("late.png"));
    EXPECT_EQ(pixel(draw("late.png", particle(2.0f)), 32, 32), (Rgba{0, 255, 0, 255}));
}

// A file that breaks while its image is drawn keeps the image for a second, the time a rewrite
// takes; one that stays broken or gone is then drawn as "circle" and says why.
TEST_F(ImageTextureTest, AFileThatStaysBrokenOrGoneFallsBackToTheCircleAfterASecond) {
    struct Case {
        const char* name;
        void (*spoil)(const std::filesystem::path& file);
        ImageProblem problem;
    };
    const Case cases[] = {
        {"random bytes",
         [](const std::filesystem::path& f) {
             image_fixtures::write_bytes(f, Bytes{0x9e, 0x41, 0x07, 0xd3, 0x5a, 0xc8, 0x11, 0x6f});
         },
         ImageProblem::not_an_image},
        {"truncated",
         [](const std::filesystem::path& f) {
             const Bytes png = image_fixtures::solid_png(4, 4, {0, 0, 255, 255});
             image_fixtures::write_bytes(f, Bytes(png.begin(), png.begin() + 50));
         },
         ImageProblem::truncated},
        {"deleted", [](const std::filesystem::path& f) { std::filesystem::remove(f); },
         ImageProblem::not_found},
    };
    const gpu::Rgba8Image circle = draw("circle", particle(2.0f));
    const Rgba red{255, 0, 0, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state = ImageTexture{};
        replace_file("sprite.png", image_fixtures::solid_png(4, 4, {255, 0, 0, 255}));
        ASSERT_EQ(follow("sprite.png"), TextureUpdate::ready);

        c.spoil(folder / "sprite.png");
        ASSERT_TRUE(follow_until("sprite.png", [&](TextureUpdate) {
            return state.broken && state.broken->error.problem == c.problem;
        })) << "the change was not noticed";
        // Within the second: the last good image, and nothing to report yet.
        now += k_broken_file_grace - std::chrono::milliseconds(1);
        EXPECT_EQ(follow("sprite.png"), TextureUpdate::unchanged);
        EXPECT_FALSE(state.error.has_value());
        EXPECT_EQ(pixel(draw("sprite.png", particle(2.0f)), 32, 32), red);

        now += std::chrono::milliseconds(1);
        ASSERT_EQ(follow("sprite.png"), TextureUpdate::failed);
        ASSERT_TRUE(state.error.has_value());
        EXPECT_EQ(state.error->problem, c.problem);
        EXPECT_EQ(draw("sprite.png", particle(2.0f)).pixels, circle.pixels);
        EXPECT_EQ(follow("sprite.png"), TextureUpdate::unchanged) << "reported once";

        // A good file again is drawn again.
        replace_file("sprite.png", image_fixtures::solid_png(4, 4, {0, 255, 0, 255}));
        ASSERT_TRUE(follow_until_ready("sprite.png"));
        EXPECT_FALSE(state.error.has_value());
        EXPECT_EQ(pixel(draw("sprite.png", particle(2.0f)), 32, 32), (Rgba{0, 255, 0, 255}));
    }
}

// A file that breaks and is mended within the second never stops drawing an image, and the
// time it was broken does not count against a later break.
TEST_F(ImageTextureTest, AFileMendedWithinTheSecondKeepsDrawing) {
    replace_file("sprite.png", image_fixtures::solid_png(4, 4, {255, 0, 0, 255}));
    ASSERT_EQ(follow("sprite.png"), TextureUpdate::ready);
    image_fixtures::write_bytes(folder / "sprite.png", Bytes{1, 2, 3});
    ASSERT_TRUE(
        follow_until("sprite.png", [&](TextureUpdate) { return state.broken.has_value(); }));
    now += std::chrono::milliseconds(900);
    replace_file("sprite.png", image_fixtures::solid_png(4, 4, {0, 0, 255, 255}));
    ASSERT_TRUE(follow_until_ready("sprite.png"));

    image_fixtures::write_bytes(folder / "sprite.png", Bytes{1, 2, 3});
    ASSERT_TRUE(
        follow_until("sprite.png", [&](TextureUpdate) { return state.broken.has_value(); }));
    now += std::chrono::milliseconds(900);
    EXPECT_EQ(follow("sprite.png"), TextureUpdate::unchanged);
    EXPECT_EQ(pixel(draw("sprite.png", particle(2.0f)), 32, 32), (Rgba{0, 0, 255, 255}));
}

// Decoding runs on a thread of its own: following the texture returns at once while a decode
// is held up, the name draws as "circle" meanwhile, and the result is taken up once it is done.
TEST_F(ImageTextureTest, ASlowDecodeNeverHoldsUpTheCaller) {
    image_fixtures::write_bytes(folder / "slow.png",
                                image_fixtures::solid_png(4, 4, {0, 255, 0, 255}));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    state.decode = [released](const std::filesystem::path& path) {
        released.wait();
        return decode_texture_file(path);
    };
    const gpu::Rgba8Image circle = draw("circle", particle(2.0f));
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(follow_texture(state, renderer, device(), queue(), "slow.png", effect_file, now),
                  TextureUpdate::unchanged);
        ASSERT_TRUE(state.loading.has_value());
        EXPECT_FALSE(state.loading->done());
    }
    EXPECT_EQ(draw("slow.png", particle(2.0f)).pixels, circle.pixels);

    release.set_value();
    EXPECT_EQ(follow("slow.png"), TextureUpdate::ready);
    EXPECT_FALSE(state.loading.has_value());
    EXPECT_EQ(pixel(draw("slow.png", particle(2.0f)), 32, 32), (Rgba{0, 255, 0, 255}));
}

// The decoder's thread wakes whoever rests until the result is there, and a change of the file
// wakes them too.
TEST_F(ImageTextureTest, TheDecodedImageAndAChangedFileWakeWithTheirWorkReady) {
    image_fixtures::write_bytes(folder / "slow.png",
                                image_fixtures::solid_png(4, 4, {0, 255, 0, 255}));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    state.decode = [released](const std::filesystem::path& path) {
        released.wait();
        return decode_texture_file(path);
    };
    struct Wakes {
        std::mutex mutex;
        std::condition_variable woken;
        int count = 0;
    };
    auto wakes = std::make_shared<Wakes>();  // the threads may outlive the test's frame
    state.wake = [wakes] {
        const std::lock_guard lock(wakes->mutex);
        ++wakes->count;
        wakes->woken.notify_all();
    };
    const auto woken = [&](int count) {
        std::unique_lock lock(wakes->mutex);
        return wakes->woken.wait_for(lock, std::chrono::seconds(5),
                                     [&] { return wakes->count >= count; });
    };
    // One frame's call, without waiting for anything.
    const auto frame = [&] {
        return follow_texture(state, renderer, device(), queue(), "slow.png", effect_file, now);
    };
    ASSERT_EQ(frame(), TextureUpdate::unchanged);
    release.set_value();
    ASSERT_TRUE(woken(1)) << "the decode's end woke nobody";
    EXPECT_EQ(frame(), TextureUpdate::ready);

    replace_file("slow.png", image_fixtures::solid_png(4, 4, {255, 0, 0, 255}));
    ASSERT_TRUE(woken(2)) << "the change woke nobody";
    // The change starts a load whose end wakes again.
    EXPECT_EQ(frame(), TextureUpdate::unchanged);
    ASSERT_TRUE(woken(3)) << "the second decode's end woke nobody";
    EXPECT_EQ(frame(), TextureUpdate::ready);
    EXPECT_EQ(pixel(draw("slow.png", particle(2.0f)), 32, 32), (Rgba{255, 0, 0, 255}));
}

// A decode still running when the texture is dropped (another name, or the editor closing) is
// left to end on its own: nothing waits for it, and its late result is not taken up.
TEST_F(ImageTextureTest, ADroppedDecodeIsNeitherWaitedForNorUsed) {
    image_fixtures::write_bytes(folder / "slow.png",
                                image_fixtures::solid_png(4, 4, {0, 255, 0, 255}));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> ended;
    std::future<void> decode_ended = ended.get_future();
    auto ended_shared = std::make_shared<std::promise<void>>(std::move(ended));
    state.decode = [released, ended_shared](const std::filesystem::path& path) {
        released.wait();
        DecodeResult result = decode_texture_file(path);
        ended_shared->set_value();
        return result;
    };
    ASSERT_EQ(follow_texture(state, renderer, device(), queue(), "slow.png", effect_file, now),
              TextureUpdate::unchanged);
    ASSERT_TRUE(state.loading.has_value());
    {
        ImageTexture dropped = std::move(state);  // as when the editor goes
    }
    state = ImageTexture{};
    ASSERT_EQ(follow("circle"), TextureUpdate::unchanged);
    release.set_value();
    decode_ended.wait();
    EXPECT_FALSE(renderer.textures.contains("slow.png"));
}

}  // namespace
}  // namespace brinmote_editor
