// Runs `mote render` on real files in a temporary folder and decodes the PNGs it writes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "gpu/gpu.h"
#include "math/matrix4.h"
#include "tests/image_fixtures.h"

namespace mote_render_test {
namespace {

namespace fs = std::filesystem;

// The status stays -1 when the shell did not exit normally, so it can never be mistaken for one of
// mote's own exit codes; the tests here compare with 0 and 2.
struct Result {
    int status = -1;
    // Everything written to standard error, which may include the GPU driver's messages once
    // rendering has begun. Tests compare it whole where mote stops before that, and otherwise
    // search it.
    std::string err;
};

// A decoded image of four bytes per pixel, red, green, blue, alpha, row by row from the top left.
// After a failed decode it has no pixels, so sizes are asserted before pixels are read wherever
// the result matters.
struct Png {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    // There is no bounds check: the caller keeps x and y inside the image. In an image 200 wide,
    // pixel (2, 2) starts at byte (2 * 200 + 2) * 4 = 1608.
    const std::uint8_t* at(int x, int y) const { return &pixels[(y * width + x) * 4]; }
};

// Applies the sRGB transfer curve, linear near black and a power above it, and rounds to a byte,
// clamping input outside 0 to 1. The default background's linear 0.04, 0.05 and 0.08 become 56, 63
// and 80, the bytes the brightness thresholds below have to clear.
int srgb_byte(double linear) {
    double c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return static_cast<int>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
}

// The orbit camera: angles, distance and the point it looks at.
struct Orbit {
    // Angles are in radians. These defaults have to match the camera mote uses when no camera flag
    // is given, or the projected positions in the tests point at the wrong pixels.
    float yaw = 0.0f;
    float pitch = 0.35f;
    float distance = 5.0f;
    simple_vectors::Vector target{0.0f, 0.5f, 0.0f};
};

// Where a world point lands in a frame of the given size under the orbit camera (by default the
// preview's).
std::array<int, 2> project(simple_vectors::Vector point, int width, int height,
                           const Orbit& orbit = {}) {
    const float c = std::cos(orbit.pitch);
    // Yaw turns the eye around the vertical axis, starting on the +z side, and pitch lifts it.
    // With the defaults the eye is about (0, 2.21, 4.70): 5 * sin 0.35 = 1.71 above the target and
    // 5 * cos 0.35 = 4.70 in front of it.
    const simple_vectors::Vector eye =
        orbit.target + simple_vectors::Vector{orbit.distance * c * std::sin(orbit.yaw),
                                              orbit.distance * std::sin(orbit.pitch),
                                              orbit.distance * c * std::cos(orbit.yaw)};
    // The angle is a quarter of pi, 45 degrees. The projection has to agree with the renderer's,
    // as the tests look for particles at the pixels computed from it.
    const matrix4::Matrix4 camera =
        matrix4::Matrix4::perspective(0.7853982f, static_cast<float>(width) / height, 0.1f,
                                      100.0f) *
        matrix4::Matrix4::look_at(eye, orbit.target, {0.0f, 1.0f, 0.0f});
    matrix4::Matrix4::Column clip = camera * matrix4::Matrix4::Column{point.x, point.y, point.z, 1};
    // Dividing by the fourth component gives coordinates from -1 to 1, which are scaled to pixels;
    // y is flipped because image rows count downwards. The orbit's target lands in the middle,
    // (100, 60) in a 200x120 frame. Nothing is clamped, so a point out of view gives a pixel
    // outside the image, which must not be passed to Png::at.
    return {static_cast<int>((clip[0] / clip[3] + 1.0f) * 0.5f * width),
            static_cast<int>((1.0f - clip[1] / clip[3]) * 0.5f * height)};
}

// One white particle of edge 1 born at the origin by a burst, living 10 s, flying up at `speed`.
std::string single_particle(float speed, const std::string& texture = "",
                            const std::string& sheet = "1 1") {
    // Speed is written as both ends of its range, so no random choice affects where the particle
    // is, and its height after t seconds is speed * t. The text ends with a newline so that a
    // caller can append another section, as the render section test does.
    return "texture " + texture + "\nsheet " + sheet +
           "\nloop true\n\n# emit\nburst 1\nshape point\n\n# life\nlifetime 10 10\nspeed " +
           std::to_string(speed) + " " + std::to_string(speed) +
           "\n\n# size\ncurve 0:1\n\n# color\ngradient 0:#ffffffff\n";
}

// Gives each test an empty folder, runs the real executable on files in it and reads back what was
// written. Since the folder starts empty, a test can compare the complete listing from files() and
// so notice stray or leftover output as well as missing output.
class MoteRender : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep tests running at the same time in separate
        // processes out of each other's folders.
        folder = fs::temp_directory_path() /
                 ("mote_render_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can be used again, so a folder left by an earlier run that was cut short is
        // cleared before the test counts files in it.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string write(const std::string& name, const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so a child process
        // started afterwards reads the complete text. An existing file of the same name is
        // replaced.
        std::ofstream(folder / name, std::ios::binary) << text;
        return (folder / name).string();
    }

    // Runs `mote render` through the shell and waits for it. Arguments are wrapped in single
    // quotes, which keeps spaces and `%d` intact, but an argument must not itself contain a single
    // quote. The child inherits the test's working directory, not the temporary folder, which is
    // why the tests pass full paths.
    Result run(const std::vector<std::string>& args) {
        std::string command = "'" MOTE_EXECUTABLE "' render";
        for (const std::string& arg : args) {
            command += " '" + arg + "'";
        }
        const fs::path err = folder / "stderr.txt";
        command += " 2> '" + err.string() + "' > /dev/null";
        Result result;
        int raw = std::system(command.c_str());
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(err);
        std::stringstream text;
        text << in.rdbuf();
        result.err = text.str();
        // The capture file lives in the test's folder, so it has to go before the caller lists
        // files(); otherwise every exact listing would hold an extra stderr.txt.
        fs::remove(err);
        return result;
    }

    // Asks the decoder for four channels whatever the file stores, so the indexing in Png::at
    // holds for images without alpha too. A failed decode is reported with EXPECT because ASSERT
    // cannot be used in a function that returns a value; the caller then gets an empty image.
    Png read_png(const std::string& name) {
        Png png;
        int channels = 0;
        std::uint8_t* data =
            stbi_load((folder / name).c_str(), &png.width, &png.height, &channels, 4);
        EXPECT_NE(data, nullptr) << name;
        if (data != nullptr) {
            png.pixels.assign(data, data + png.width * png.height * 4);
            stbi_image_free(data);
        }
        return png;
    }

    // The names in the folder, sorted.
    std::vector<std::string> files() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no defined order, so sorting is what lets tests compare against
        // a fixed list. The listing is not recursive, and it includes folders and names that start
        // with a dot, which the staging tests depend on.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The line mote writes, without the GPU driver's chatter on standard error.
    static std::string last_line(const std::string& err) {
        std::string trimmed = err;
        while (!trimmed.empty() && trimmed.back() == '\n') {
            trimmed.pop_back();
        }
        // Without a newline rfind returns npos, and npos + 1 wraps to 0, so a single line is
        // returned whole. "a\nb\n" is first trimmed to "a\nb" and gives "b"; an empty string gives
        // an empty string.
        return trimmed.substr(trimmed.rfind('\n') + 1);
    }

    fs::path folder;
};

TEST_F(MoteRender, DefaultsWriteOneOpaqueFrameOfThePreviewBackground) {
    const std::string input = write("still.particle", "");  // the default effect emits nothing
    Result result = run({input, "--out", (folder / "still.png").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(files(), (std::vector<std::string>{"still.particle", "still.png"}));
    Png png = read_png("still.png");
    // The loop below indexes 512 * 512 pixels directly, so a wrong size has to stop the test here.
    ASSERT_EQ(png.width, 512);
    ASSERT_EQ(png.height, 512);
    const int background[4] = {srgb_byte(0.04), srgb_byte(0.05), srgb_byte(0.08), 255};
    for (int i = 0; i < 512 * 512; ++i) {
        for (int c = 0; c < 4; ++c) {
            ASSERT_EQ(png.pixels[i * 4 + c], background[c]) << "pixel " << i;
        }
    }
}

TEST_F(MoteRender, ParticlesAppearWhereThePreviewShowsThem) {
    // A grid-sheet particle at the origin, one second into its ten-second life: sheet frame 1.
    const std::string input = write("grid.particle", single_particle(0.0f, "grid", "4 4"));
    Result result = run({input, "--out", (folder / "grid.png").string(), "--size", "200x120"});
    ASSERT_EQ(result.status, 0) << result.err;
    Png png = read_png("grid.png");
    ASSERT_EQ(png.width, 200);
    ASSERT_EQ(png.height, 120);
    // The particle sits at the origin, half a unit below the camera's target, so its pixel is
    // computed and not taken as the middle of the frame.
    auto [x, y] = project({0, 0, 0}, 200, 120);
    const std::uint8_t* centre = png.at(x, y);
    EXPECT_NEAR(centre[0], 255, 2);
    EXPECT_NEAR(centre[1], 102, 2);
    EXPECT_NEAR(centre[2], 0, 2);
    EXPECT_EQ(centre[3], 255);
    EXPECT_EQ(png.at(2, 2)[0], srgb_byte(0.04));
}

// mote render draws the layer's alignment as the preview does: a particle flying up, stretched
// by its speed to three sizes tall, shows three times as tall as its billboard; narrowed by its
// aspect, a quarter as wide.
TEST_F(MoteRender, StretchedAndNarrowedQuadsDrawAsTheRenderSectionSays) {
    // Renders the particle with the given render section and returns the width and height in
    // pixels of the box around its bright part. A pixel counts when its red exceeds 56 + 60 = 116,
    // which leaves out the faint rim. With no bright pixel the 200 pixel frame gives -1 - 200 + 1
    // = -200, a size that cannot pass the checks below.
    const auto extent = [&](const std::string& render) {
        const std::string input =
            write("look.particle", single_particle(1.0f) + "\n# render\n" + render);
        Result result = run({input, "--out", (folder / "look.png").string(), "--size", "200x200"});
        EXPECT_EQ(result.status, 0) << result.err;
        Png png = read_png("look.png");
        const int background = srgb_byte(0.04);
        int min_x = png.width, max_x = -1, min_y = png.height, max_y = -1;
        for (int y = 0; y < png.height; ++y) {
            for (int x = 0; x < png.width; ++x) {
                if (png.at(x, y)[0] > background + 60) {
                    min_x = std::min(min_x, x);
                    max_x = std::max(max_x, x);
                    min_y = std::min(min_y, y);
                    max_y = std::max(max_y, y);
                }
            }
        }
        return std::array<int, 2>{max_x - min_x + 1, max_y - min_y + 1};
    };
    const std::array<int, 2> billboard = extent("align billboard\n");
    // The other looks are measured against this one and not against fixed pixel counts, so the
    // same brightness cut applies to both sides. A billboard of a few pixels would make those
    // ratios meaningless.
    ASSERT_GT(billboard[0], 10);
    const std::array<int, 2> stretched = extent("align stretch\nstretch_factor 2\nstretch_min 1\n");
    EXPECT_NEAR(stretched[0], billboard[0], 2);
    // The tolerance is wider than elsewhere because tripling the billboard's height also triples
    // its rounding error: one pixel there becomes three here.
    EXPECT_NEAR(stretched[1], 3 * billboard[1], 4);
    const std::array<int, 2> narrow = extent("align velocity\naspect 0.25\n");
    EXPECT_NEAR(narrow[0], billboard[0] / 4, 2);
    // Moving straight up, the particle keeps its height along the screen's vertical, so the aspect
    // of 0.25 may show in the width alone.
    EXPECT_NEAR(narrow[1], billboard[1], 2);
}

TEST_F(MoteRender, GridAndOutlineDrawTheOverlaysIntoTheImage) {
    // No particles (the effect emits nothing): what differs from the background is overlay.
    const std::string input = write("ring.particle", "# emit\nshape ring\nradius 1\n");
    // Looks at the 3x3 pixels around the point, because the overlay lines are thin and project()
    // drops fractions of a pixel. Red or blue has to differ from the background by more than 8
    // levels. The point must be at least one pixel inside the image.
    const auto differs = [](const Png& png, std::array<int, 2> at) {
        const int background[3] = {srgb_byte(0.04), srgb_byte(0.05), srgb_byte(0.08)};
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const std::uint8_t* p = png.at(at[0] + dx, at[1] + dy);
                if (std::abs(p[0] - background[0]) > 8 || std::abs(p[2] - background[2]) > 8) {
                    return true;
                }
            }
        }
        return false;
    };
    struct Case {
        std::vector<std::string> flags;
        bool grid, outline;
    };
    // The four combinations show that neither flag switches on the other's overlay and that the
    // two can be drawn together.
    for (const Case& c :
         {Case{{}, false, false}, Case{{"--grid"}, true, false}, Case{{"--outline"}, false, true},
          Case{{"--outline", "--grid"}, true, true}}) {
        std::vector<std::string> args = {input, "--out", (folder / "frame.png").string(), "--size",
                                         "200x160"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        Result result = run(args);
        ASSERT_EQ(result.status, 0) << result.err;
        Png png = read_png("frame.png");
        // A grid line (x = -2) away from the ring, the ring where it crosses a line (z = 1),
        // and the ring between lines.
        EXPECT_EQ(differs(png, project({-2, 0, 0.5f}, 200, 160)), c.grid) << c.flags.size();
        EXPECT_EQ(differs(png, project({0, 0, 1}, 200, 160)), c.grid || c.outline);
        // This point is on the ring at 45 degrees, where x and z are both about 0.71, so no grid
        // line at a whole number passes through it and a difference here has to come from the
        // outline.
        EXPECT_EQ(differs(png, project({0.70710677f, 0, 0.70710677f}, 200, 160)), c.outline)
            << c.flags.size();
        // The sky above the ground stays empty.
        EXPECT_FALSE(differs(png, {100, 3}));
    }
}

TEST_F(MoteRender, FramesAreNumberedAndOneStepApart) {
    // Rising at 1 unit per second: after the warm-up second and each half-second step the
    // particle is 1, 1.5 and 2 units up.
    const std::string input = write("rise.particle", single_particle(1.0f));
    // `%d` in the output path becomes the frame's number, counted from 0.
    Result result = run({input, "--out", (folder / "rise_%d.png").string(), "--frames", "3", "--dt",
                         "0.5", "--size", "160x160"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(files(), (std::vector<std::string>{"rise.particle", "rise_0.png", "rise_1.png",
                                                 "rise_2.png"}));
    for (int frame = 0; frame < 3; ++frame) {
        Png png = read_png("rise_" + std::to_string(frame) + ".png");
        auto [x, y] = project({0, 1.0f + 0.5f * frame, 0}, 160, 160);
        EXPECT_GT(png.at(x, y)[0], 200) << "frame " << frame;
        auto [bx, by] = project({0, 0.0f, 0}, 160, 160);
        // The particle's edge is 1, so at a height of 1 it spans about 0.5 to 1.5 and has left the
        // origin. Background here shows that it moved, and was not smeared or drawn a second time
        // at its birthplace.
        EXPECT_EQ(png.at(bx, by)[0], srgb_byte(0.04)) << "frame " << frame;
    }
}

TEST_F(MoteRender, TheShortestStepStillWarmsUpForOneSecond) {
    const std::string input = write("rise.particle", single_particle(1.0f));
    // If the warm-up were a fixed number of `--dt` steps, steps this short would leave the
    // particle almost at the origin. Finding it one unit up shows that the warm-up is measured in
    // time.
    Result result = run(
        {input, "--out", (folder / "rise.png").string(), "--dt", "0.0001", "--size", "160x160"});
    ASSERT_EQ(result.status, 0) << result.err;
    Png png = read_png("rise.png");
    auto [x, y] = project({0, 1.0f, 0}, 160, 160);
    EXPECT_GT(png.at(x, y)[0], 200);
    auto [bx, by] = project({0, 0.0f, 0}, 160, 160);
    EXPECT_EQ(png.at(bx, by)[0], srgb_byte(0.04));

    // The opposite extreme, a step of ten seconds, has to be accepted as well; the exit status is
    // all that is checked.
    result = run({input, "--out", (folder / "rise.png").string(), "--dt", "10", "--size", "8x8"});
    EXPECT_EQ(result.status, 0) << result.err;
}

TEST_F(MoteRender, SheetTilesTheFramesIntoOnePng) {
    const std::string input = write("still.particle", "");
    // Five frames go into one file, so the path needs no `%d`. Cells are 40x30 and fill row by
    // row: frame 4 is column 1 of row 1, covering x 40 to 79 and y 30 to 59, which is where (50,
    // 45) samples it.
    Result result = run({input, "--out", (folder / "sheet.png").string(), "--sheet", "3x2",
                         "--frames", "5", "--size", "40x30"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(files(), (std::vector<std::string>{"sheet.png", "still.particle"}));
    Png png = read_png("sheet.png");
    ASSERT_EQ(png.width, 120);
    ASSERT_EQ(png.height, 60);
    EXPECT_EQ(png.at(10, 10)[3], 255);  // frame 0
    EXPECT_EQ(png.at(90, 10)[3], 255);  // frame 2
    EXPECT_EQ(png.at(50, 45)[3], 255);  // frame 4
    // The unused sixth cell is fully transparent and not filled with the background, so it can be
    // told apart from a frame in which nothing is visible.
    EXPECT_EQ(png.at(100, 45)[3], 0);   // no sixth frame
}

TEST_F(MoteRender, CameraFlagsPlaceTheOrbitCamera) {
    // One second up at 1 unit per second: the particle is at (0, 1, 0).
    const std::string input = write("rise.particle", single_particle(1.0f));
    Result result =
        run({input, "--out", (folder / "side.png").string(), "--size", "160x160", "--yaw",
             "1.5707964", "--pitch", "0", "--distance", "10", "--target", "0,3,0"});
    ASSERT_EQ(result.status, 0) << result.err;
    Png png = read_png("side.png");
    // The same values as the flags above, and they must be changed together. A yaw of half pi puts
    // the eye on the +x side, at (10, 3, 0).
    const Orbit side{.yaw = 1.5707964f, .pitch = 0.0f, .distance = 10.0f, .target = {0, 3, 0}};
    auto [x, y] = project({0, 1, 0}, 160, 160, side);
    EXPECT_GT(png.at(x, y)[0], 200);
    // Where the default camera shows it, there is nothing.
    auto [dx, dy] = project({0, 1, 0}, 160, 160);
    // The check that follows proves something only if the two cameras show the particle at clearly
    // different pixels; if they were close, the particle itself could cover the default camera's
    // spot.
    ASSERT_GT(std::abs(dy - y) + std::abs(dx - x), 30);
    EXPECT_EQ(png.at(dx, dy)[0], srgb_byte(0.04));
}

// Bright pixels of a frame (or of a rectangle of a sheet), and whether any touch its border.
struct Seen {
    int bright = 0;
    bool at_border = false;
};
// Scans one rectangle, which must lie inside the image. The threshold of 60 is just above the
// default background's red of 56, so even the faint rim of a particle counts and one that is
// slightly cut off is noticed at the border. It does not suit a brighter background.
Seen bright_pixels(const Png& png, int x0, int y0, int width, int height) {
    Seen seen;
    for (int y = y0; y < y0 + height; ++y) {
        for (int x = x0; x < x0 + width; ++x) {
            if (png.at(x, y)[0] > 60) {
                ++seen.bright;
                seen.at_border |= x == x0 || y == y0 || x == x0 + width - 1 || y == y0 + height - 1;
            }
        }
    }
    return seen;
}

TEST_F(MoteRender, FrameEffectKeepsAFastParticleInViewInEveryFrame) {
    // At 10 units per second the particle is 10, 15 and 20 units up in the three frames: far
    // above the default view.
    const std::string input = write("fast.particle", single_particle(10.0f));
    const std::vector<std::string> common = {input, "--frames", "3",    "--dt",
                                             "0.5", "--size",   "96x96"};
    std::vector<std::string> plain = common;
    plain.insert(plain.end(), {"--out", (folder / "plain_%d.png").string()});
    // The same render without `--frame-effect` has to show nothing, which proves the particle
    // really leaves the default view and that the flag is what brings it back.
    ASSERT_EQ(run(plain).status, 0);
    std::vector<std::string> framed = common;
    framed.insert(framed.end(), {"--out", (folder / "framed_%d.png").string(), "--frame-effect"});
    Result result = run(framed);
    ASSERT_EQ(result.status, 0) << result.err;
    for (int frame = 0; frame < 3; ++frame) {
        const std::string number = std::to_string(frame);
        EXPECT_EQ(bright_pixels(read_png("plain_" + number + ".png"), 0, 0, 96, 96).bright, 0)
            << "frame " << frame;
        const Seen seen = bright_pixels(read_png("framed_" + number + ".png"), 0, 0, 96, 96);
        EXPECT_GT(seen.bright, 4) << "frame " << frame;
        EXPECT_FALSE(seen.at_border) << "frame " << frame << " is cut off";
    }
}

TEST_F(MoteRender, ASheetIsFramedUnlessTheCameraIsPlacedByHand) {
    const std::string input = write("fast.particle", single_particle(10.0f));
    for (const bool placed : {false, true}) {
        // No `--frames` is given, yet all three cells are checked for the particle, so the sheet's
        // cell count has to set the number of frames.
        std::vector<std::string> args = {input,     "--out",  (folder / "sheet.png").string(),
                                         "--sheet", "3x1",    "--dt",
                                         "0.5",     "--size", "64x64"};
        if (placed) {
            // 5 is already the default distance. Giving the flag at all, and not a changed value,
            // is what turns the automatic framing off, so the fast particle is out of view again.
            args.insert(args.end(), {"--distance", "5"});
        }
        Result result = run(args);
        ASSERT_EQ(result.status, 0) << result.err;
        Png png = read_png("sheet.png");
        for (int cell = 0; cell < 3; ++cell) {
            const Seen seen = bright_pixels(png, cell * 64, 0, 64, 64);
            if (placed) {
                EXPECT_EQ(seen.bright, 0) << "cell " << cell;
            } else {
                EXPECT_GT(seen.bright, 4) << "cell " << cell;
                EXPECT_FALSE(seen.at_border) << "cell " << cell;
            }
        }
    }
}

TEST_F(MoteRender, TransparentBackgroundKeepsStraightAlpha) {
    const std::string input = write("dot.particle", single_particle(0.0f));
    Result result = run({input, "--out", (folder / "dot.png").string(), "--background", "0,0,0,0",
                         "--size", "128x128"});
    ASSERT_EQ(result.status, 0) << result.err;
    Png png = read_png("dot.png");
    EXPECT_EQ(png.at(0, 0)[3], 0);
    int translucent = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const std::uint8_t* p = png.at(x, y);
            // White scaled by its alpha would fail here across the whole band: even at alpha 200
            // the linear value 200 / 255 = 0.78 encodes to about 229, below the 245 required.
            // Nearer to opaque the two forms become hard to tell apart, and nearly invisible
            // pixels keep too little precision in eight bits.
            if (p[3] >= 30 && p[3] <= 200) {
                ++translucent;
                // White particles stay white where they fade out; premultiplied they'd be grey.
                ASSERT_GE(p[0], 245) << x << ", " << y << " alpha " << int(p[3]);
            }
        }
    }
    // Without this the test would pass when no pixel fell into the band, since the check inside
    // the loop would never have run.
    EXPECT_GT(translucent, 50);
}

TEST_F(MoteRender, EveryThreadCountDrawsTheSameFrames) {
    // Enough particles that their work is shared out, dying and moving every step.
    const std::string input =
        write("crowd.particle",
              "max_particles 30000\nloop true\n\n# emit\nburst 20000\nrate 3000\nshape sphere\n"
              "radius 1\n\n# life\nlifetime 0.5 3\nspeed 0 0.5\ngravity 0 -0.5 0\n\n"
              "# size\ncurve 0:0.1 1:0\n\n# color\ngradient 0:#ff8040ff 1:#2040ff00\n");
    // The bytes of the PNG drawn with one thread, the first in the list; the files of the other
    // thread counts have to equal it exactly.
    std::string one;
    for (const char* threads : {"1", "2", "3", "8"}) {
        SCOPED_TRACE(threads);
        const std::string name = std::string("crowd_") + threads + ".png";
        const Result result = run({input, "--out", (folder / name).string(), "--size", "64x64",
                                   "--dt", "0.1", "--threads", threads});
        ASSERT_EQ(result.status, 0) << result.err;
        std::ifstream in(folder / name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        if (one.empty()) {
            one = bytes.str();
            // An empty reference would match other empty files, and would also be replaced on the
            // next pass, so it ends the test.
            ASSERT_FALSE(one.empty());
        } else {
            // Comparing inside EXPECT_TRUE reports a mismatch without printing two binary files
            // into the log, as EXPECT_EQ would.
            EXPECT_TRUE(bytes.str() == one);
        }
    }
}

TEST_F(MoteRender, BadArgumentsAndFilesFailWithOneLine) {
    const std::string input = write("still.particle", "");
    const std::string out = (folder / "out.png").string();
    struct Case {
        std::vector<std::string> args;
        std::string names;  // text the message must hold
    };
    // Each row breaks one rule and names the text that must point to it. Some depend on two
    // options: two frames without `%d` would share one file, and a 2x2 sheet has four cells for
    // five frames. `--grid` takes no value, so the "yes" after it is left over as a stray
    // argument.
    const std::vector<Case> cases = {
        {{}, "missing the input FILE"},
        {{input}, "missing --out PATH"},
        {{input, "--out"}, "--out needs a value"},
        {{input, "--out", out, "--frames", "0"}, "--frames"},
        {{input, "--out", out, "--frames", "2"}, "%d"},
        {{input, "--out", out, "--size", "0x10"}, "--size"},
        {{input, "--out", out, "--size", "64"}, "--size"},
        {{input, "--out", out, "--size", "9000x10"}, "--size"},
        {{input, "--out", out, "--dt", "-1"}, "--dt"},
        {{input, "--out", out, "--dt", "nan"}, "--dt"},
        {{input, "--out", out, "--background", "1,1,2,1"}, "--background"},
        {{input, "--out", out, "--sheet", "2x"}, "--sheet"},
        {{input, "--out", out, "--sheet", "2x2", "--frames", "5"}, "2x2"},
        {{input, "--out", out, "--bogus", "1"}, "--bogus"},
        {{input, "--out", out, "--grid", "yes"}, "unexpected argument"},
        {{input, "--out", out, "--threads", "0"}, "--threads"},
        {{input, "--out", out, "--threads", "many"}, "--threads"},
        {{input, input, "--out", out}, "unexpected argument"},
        {{(folder / "missing.particle").string(), "--out", out}, "missing.particle"},
        {{input, "--out", (folder / "no_folder" / "out.png").string()}, "no_folder/out.png"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args) {
            joined += " " + arg;
        }
        Result result = run(c.args);
        EXPECT_EQ(result.status, 2) << joined;
        // One line, printed before any GPU work (whose drivers may talk on standard error).
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << joined << "\n"
                                                                             << result.err;
        EXPECT_NE(result.err.find(c.names), std::string::npos) << joined << "\n" << result.err;
        // A refused command leaves nothing behind, neither an output nor a temporary folder, and
        // since the cases share one folder a leftover from one would also fail those after it.
        EXPECT_EQ(files(), std::vector<std::string>{"still.particle"}) << joined;
    }
}

TEST_F(MoteRender, ASizeBeyondTheGpusLimitIsOneLineNamingTheLimit) {
    // The test opens a device of its own to learn the limit that mote's message should quote,
    // which presumes that both end up on the same GPU.
    auto context = gpu::create_headless_context();
    ASSERT_TRUE(context.has_value()) << context.error();
    WGPULimits limits{};
    ASSERT_EQ(wgpuDeviceGetLimits(context->device.get(), &limits), WGPUStatus_Success);
    const std::uint32_t limit = limits.maxTextureDimension2D;
    // The size option itself stops at 8192, so on a GPU with at least that limit no accepted size
    // can be too large and there is nothing to test. Below it, limit + 1 still passes the option's
    // own check and reaches the GPU's.
    if (limit >= 8192) {
        GTEST_SKIP() << "this GPU takes every size the options allow";
    }
    const std::string input = write("still.particle", "");
    const std::string out = (folder / "out.png").string();
    for (const std::string& size : {std::to_string(limit + 1) + "x16",
                                    "16x" + std::to_string(limit + 1), std::string("8192x8192")}) {
        Result result = run({input, "--out", out, "--size", size});
        EXPECT_EQ(result.status, 2) << size;
        EXPECT_EQ(result.err, "mote render: --size " + size + " is too large: at most " +
                                  std::to_string(limit) + " on this GPU\n")
            << size;
        EXPECT_EQ(files(), std::vector<std::string>{"still.particle"}) << size;
    }
    // The limit itself is allowed, so exactly that width has to render; a height of 2 keeps the
    // image small.
    Result result = run({input, "--out", out, "--size", std::to_string(limit) + "x2"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_png("out.png").width, static_cast<int>(limit));
}

TEST_F(MoteRender, HelpDescribesTheOptions) {
    // Asking for help succeeds without the input file and `--out` that a render requires.
    Result result = run({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(files().empty());
}

TEST_F(MoteRender, AFailedWriteLeavesNoFramesBehind) {
    const std::string input = write("rise.particle", single_particle(1.0f));
    // The three names cover three situations: frame 0 would replace an existing file, frame 1 is
    // new and frame 2 cannot be written. After the failure the first must hold its old contents
    // and the second must not exist, so the frames appear together or not at all.
    write("rise_0.png", "earlier contents");
    // The third frame cannot be moved into place: a folder with contents holds its name.
    fs::create_directories(folder / "rise_2.png" / "kept");
    Result result = run(
        {input, "--out", (folder / "rise_%d.png").string(), "--frames", "3", "--size", "32x32"});
    EXPECT_EQ(result.status, 2);
    // Rendering has taken place by now and the driver may have written to standard error too, so
    // the last line is searched and not the whole text.
    EXPECT_NE(last_line(result.err).find("rise_2.png: could not write"), std::string::npos)
        << result.err;
    EXPECT_EQ(files(), (std::vector<std::string>{"rise.particle", "rise_0.png", "rise_2.png"}));
    std::ifstream kept(folder / "rise_0.png");
    std::string contents((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(contents, "earlier contents");
}

// Renders of many frames in child processes, and the folders they stage their frames in.
class MoteRenderStaging : public MoteRender {
  protected:
    void SetUp() override {
        // The base class creates the folder, so it has to run before the input is written and the
        // pattern is built from it.
        MoteRender::SetUp();
        input = write("rise.particle", single_particle(1.0f));
        pattern = (folder / "rise_%d.png").string();
    }

    // The staging folders of `pattern` in the folder, sorted.
    std::vector<std::string> staging() {
        std::vector<std::string> names;
        for (const std::string& name : files()) {
            // Matches the prefix followed by exactly six characters. The cleanup test relies on
            // the exact length: its folder ending in "old12" has five and is not counted.
            if (name.starts_with(prefix) && name.size() == prefix.size() + 6) {
                names.push_back(name);
            }
        }
        return names;
    }

    std::size_t frames_in(const std::string& name) {
        // The render may remove the folder between the listing and this call, or while it is being
        // read. The error code turns that into a count of what was seen so far, 0 if the folder
        // could not be opened, where an exception would end the test.
        std::error_code ignored;
        std::size_t frames = 0;
        for (auto it = fs::directory_iterator(folder / name, ignored);
             !ignored && it != fs::directory_iterator(); it.increment(ignored)) {
            ++frames;
        }
        return frames;
    }

    // Starts a render of 100000 frames and waits until a staging folder that was not there
    // before holds three of them; returns the process and that folder's name.
    std::pair<pid_t, std::string> start_long_render() {
        // Folders already present, such as that of a killed render, are remembered so that they
        // are not taken for the new one's.
        const std::vector<std::string> before = staging();
        // Forking and executing directly, without the shell that run() uses, makes the returned
        // process id that of the render itself, so signals sent to it reach mote. If the program
        // cannot be started the child leaves through _exit, without running the test program's own
        // exit handlers.
        const pid_t child = ::fork();
        if (child == 0) {
            std::freopen("/dev/null", "w", stderr);
            ::execl(MOTE_EXECUTABLE, "mote", "render", input.c_str(), "--out", pattern.c_str(),
                    "--frames", "100000", "--size", "16x16", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < give_up) {
            for (const std::string& name : staging()) {
                // Three entries show that the render is under way with frames on disk, while
                // 100000 frames leave it far from done, so a signal sent now arrives in the middle
                // of its work.
                if (std::ranges::find(before, name) == before.end() && frames_in(name) >= 3) {
                    return {child, name};
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "the render staged no frames";
        // The process is returned even on failure, with an empty name; callers have to check the
        // name before using it.
        return {child, ""};
    }

    // Sends the signal and waits for the process, so on return it is gone and reaped, and any
    // cleanup it did has finished. The raw wait status is returned because the caller needs to
    // tell death by a signal from a normal exit.
    static int end(pid_t child, int signal) {
        ::kill(child, signal);
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    }

    std::string input;
    std::string pattern;
    // A dot, the file name of `pattern` with its `%d` still unexpanded, and a fixed tag. It has to
    // change together with `pattern`, or staging() finds nothing.
    const std::string prefix = ".rise_%d.png.render-";
};

// Interrupted from the terminal or asked to end, a render removes its staged frames and ends as
// the signal asks.
TEST_F(MoteRenderStaging, AnInterruptedRenderRemovesItsStagedFrames) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        const auto [child, name] = start_long_render();
        ASSERT_FALSE(name.empty());
        const int status = end(child, signal);
        // Exiting normally after the cleanup would not be enough: the parent has to see a process
        // ended by that very signal.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        // Neither the staging folder nor any finished frame remains, as frames get their final
        // names only after the whole render has succeeded.
        EXPECT_EQ(files(), std::vector<std::string>{"rise.particle"});
    }
}

// A render killed outright leaves its folder; the next render of the same output removes it at
// once, as its process is gone, but never the folder of a render that is still running, nor
// folders of other outputs.
TEST_F(MoteRenderStaging, TheNextRenderRemovesTheFoldersOfKilledRendersButNotOfRunningOnes) {
    const auto [killed, killed_folder] = start_long_render();
    ASSERT_FALSE(killed_folder.empty());
    // SIGKILL cannot be caught, so the render has no chance to clean up and its folder stays for a
    // later one to find.
    end(killed, SIGKILL);
    ASSERT_EQ(staging(), std::vector<std::string>{killed_folder});

    // Near misses that must survive: the folder of another output, a suffix of five characters
    // where six are expected, and a name without the leading dot.
    const std::vector<std::string> others = {".rise.png.render-old123", prefix + "old12",
                                             "rise_%d.png.render-old123"};
    for (const std::string& other : others) {
        fs::create_directory(folder / other);
    }
    const auto [running, running_folder] = start_long_render();
    ASSERT_FALSE(running_folder.empty());
    // The long render has the same output as the killed one, so it removed that folder when it
    // started; its own is the one left.
    EXPECT_EQ(staging(), std::vector<std::string>{running_folder});

    // A short render of the same output, run to its end while the long one is still working. It
    // has to remove its own staging folder and leave the other's alone.
    Result result = run({input, "--out", pattern, "--frames", "2", "--size", "16x16"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(staging(), std::vector<std::string>{running_folder});
    // The running render removes its folder on SIGTERM, so the final listing holds the near
    // misses, the input and the two frames of the short render.
    end(running, SIGTERM);

    std::vector<std::string> expected = others;
    expected.insert(expected.end(), {"rise.particle", "rise_0.png", "rise_1.png"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files(), expected);
}

// --out writes regular files only: a device, a FIFO or a folder at the name is refused before
// anything is rendered, and a symbolic link is written through, as every save does.
TEST_F(MoteRender, OutWritesOnlyRegularFilesAndThroughLinks) {
    const std::string input = write("rise.particle", single_particle(1.0f));
    fs::create_directory(folder / "real");
    ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0600), 0);
    fs::create_symlink("fifo.png", folder / "to_fifo.png");
    // Creating a device node needs root, so that case is added just when the tests run as root.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod((folder / "null.png").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    }
    const std::vector<std::string> before = files();
    std::vector<std::string> refused = {"fifo.png", "to_fifo.png"};
    if (root) {
        refused.push_back("null.png");
    }
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        const Result result = run({input, "--out", (folder / name).string(), "--size", "16x16"});
        EXPECT_EQ(result.status, 2);
        // The whole of standard error is compared, so the refusal has to come before any GPU work
        // that could add lines of its own.
        EXPECT_EQ(result.err, (folder / name).string() + ": could not write: not a regular file\n");
        EXPECT_EQ(files(), before);
    }
    // The refused names still have to be what they were, and not regular files that replaced them.
    EXPECT_TRUE(fs::is_fifo(folder / "fifo.png"));
    if (root) {
        EXPECT_TRUE(fs::is_character_file(folder / "null.png"));
    }
    // One refused frame of several: none is written.
    ASSERT_EQ(::mkfifo((folder / "rise_1.png").c_str(), 0600), 0);
    const Result some = run(
        {input, "--out", (folder / "rise_%d.png").string(), "--frames", "3", "--size", "16x16"});
    EXPECT_EQ(some.status, 2);
    // The FIFO stands at frame 1, yet frame 0, whose name is free, must not be written either: the
    // names are judged together before the first frame is put in place.
    EXPECT_FALSE(fs::exists(folder / "rise_0.png"));
    EXPECT_TRUE(fs::is_fifo(folder / "rise_1.png"));

    // Links: to an existing file, to a new one, and a chain.
    std::ofstream(folder / "real" / "old.png") << "old";
    // Link targets are relative to the folder that holds the link, and chain.png reaches
    // real/old.png through link.png.
    fs::create_symlink("real/old.png", folder / "link.png");
    fs::create_symlink("real/new.png", folder / "dangling.png");
    fs::create_symlink("link.png", folder / "chain.png");
    for (const auto& [link, real] :
         {std::pair{"link.png", "real/old.png"}, std::pair{"dangling.png", "real/new.png"},
          std::pair{"chain.png", "real/old.png"}}) {
        SCOPED_TRACE(link);
        // Removing the target first means that the image read back was written by this run.
        // chain.png ends at the same file as link.png, whose frame would otherwise still be there.
        fs::remove(folder / real);
        const Result result = run({input, "--out", (folder / link).string(), "--size", "16x16"});
        EXPECT_EQ(result.status, 0) << result.err;
        // Saving must not put a regular file where the link was; the link stays and the frame is
        // found at its target.
        EXPECT_TRUE(fs::is_symlink(folder / link));
        EXPECT_EQ(read_png(real).width, 16);
    }
}

TEST_F(MoteRender, AnImageFileBesideTheEffectIsTheTexture) {
    image_fixtures::write_bytes(folder / "green.png",
                                image_fixtures::solid_png(8, 8, {30, 200, 90, 255}));
    const std::string input = write("green.particle", single_particle(0.0f, "green.png"));
    // Run from elsewhere: the name is relative to the effect's folder.
    Result result =
        run({input, "--out", (folder / "green-frame.png").string(), "--size", "200x120"});
    ASSERT_EQ(result.status, 0) << result.err;
    // A texture that failed to load would still render with exit status 0 and a warning, so the
    // absence of one is checked separately.
    EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
    Png png = read_png("green-frame.png");
    auto [x, y] = project({0, 0, 0}, 200, 120);
    const std::uint8_t* centre = png.at(x, y);
    // The particle is white and opaque, so the texture's colour should come through unchanged
    // apart from one level of rounding in the conversion to linear light and back.
    EXPECT_NEAR(centre[0], 30, 1);
    EXPECT_NEAR(centre[1], 200, 1);
    EXPECT_NEAR(centre[2], 90, 1);
    EXPECT_EQ(centre[3], 255);
}

TEST_F(MoteRender, AnImageThatCannotBeUsedIsAWarningAndDrawsTheCircle) {
    const std::string circle = write("circle.particle", single_particle(0.0f, "circle"));
    // The reference: the same particle drawn with the circle asked for by name, at the same size
    // as the frames compared with it below.
    ASSERT_EQ(run({circle, "--out", (folder / "circle.png").string(), "--size", "64x64"}).status,
              0);
    // A file that exists but does not decode, so that its message can be told from that of a
    // missing file.
    write("notes.png", "not a picture");
    struct Case {
        const char* texture;
        const char* message;
    };
    for (const Case& c : {Case{"smoke.png", "texture not found: smoke.png"},
                          Case{"notes.png", "not an image: notes.png"}}) {
        const std::string input = write("effect.particle", single_particle(0.0f, c.texture));
        Result result = run({input, "--out", (folder / "effect.png").string(), "--size", "64x64"});
        // An unusable texture does not fail the render; it is reported and the frame is still
        // written.
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.err.find("mote render: warning: " + input + ": " + c.message +
                                  "; drawing \"circle\" in its place\n"),
                  std::string::npos)
            << result.err;
        // Equality of all pixels shows that the fallback is the circle itself and that nothing
        // else about the frame changed.
        EXPECT_EQ(read_png("effect.png").pixels, read_png("circle.png").pixels) << c.texture;
    }
}

}  // namespace
}  // namespace mote_render_test
