// `mote render` at exact moments: `--time` as fixed steps, `--until-end` spread over a one-shot
// effect's life, `--loop` without a seam, and a sheet's framing fitted to what its cells show.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "tests/image_fixtures.h"

namespace mote_render_times_test {
namespace {

namespace fs = std::filesystem;

struct Png {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    const std::uint8_t* at(int x, int y) const { return &pixels[(y * width + x) * 4]; }
};

// A burst of particles living 0.5 to 0.7 s, flung out and falling: gone after 0.7 s.
const std::string burst =
    "loop false\nduration 0.1\n\n# emit\nburst 40\nshape sphere\nradius 0.3\n\n# life\n"
    "lifetime 0.5 0.7\nspeed 1 2\ngravity 0 -1 0\n\n# size\ncurve 0:0.3\n\n# color\n"
    "gradient 0:#ff8020ff\n";

// Flames that never end: a steady stream rising and turning, each particle fading out.
const std::string flames =
    "texture circle\n\n# emit\nrate 60\nshape disc\nradius 0.3\n\n# life\nlifetime 0.6 1.2\n"
    "speed 0.5 1.5\nspin -2 2\ngravity 0 1 0\n\n# size\ncurve 0:0.4 1:0.1\n\n# color\n"
    "gradient 0:#ffc040ff 1:#ff400000\n";

class MoteRenderTimes : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("mote_render_times_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
        return (folder / name).string();
    }

    // Runs `mote render` with `args`; the exit status, and standard error in `err`.
    int run(const std::vector<std::string>& args, std::string* err = nullptr) {
        std::string command = "'" MOTE_EXECUTABLE "' render";
        for (const std::string& arg : args) {
            command += " '" + arg + "'";
        }
        const fs::path err_file = folder / "stderr.txt";
        command += " 2> '" + err_file.string() + "' > /dev/null";
        const int raw = std::system(command.c_str());
        std::ifstream in(err_file);
        std::stringstream text;
        text << in.rdbuf();
        if (err != nullptr) {
            *err = text.str();
        }
        fs::remove(err_file);
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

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

    std::string bytes(const std::string& name) {
        std::ifstream in(folder / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder;
};

// The cells of a sheet of `columns` x `rows` cells of `side` pixels, each as its own image.
std::vector<Png> cells(const Png& sheet, int columns, int rows, int side) {
    std::vector<Png> out;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            Png cell{side, side, {}};
            for (int y = 0; y < side; ++y) {
                const std::uint8_t* from = sheet.at(column * side, row * side + y);
                cell.pixels.insert(cell.pixels.end(), from, from + side * 4);
            }
            out.push_back(std::move(cell));
        }
    }
    return out;
}

// Pixels that differ from the preview's background colour.
int lit_pixels(const Png& image) {
    int lit = 0;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        lit += image.pixels[i] > 60;
    }
    return lit;
}

// The mean difference of two images of one size, over every channel.
double difference(const Png& a, const Png& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    }
    return sum / static_cast<double>(a.pixels.size());
}

// T seconds is round(T x 60) fixed steps: times that round alike give the same bytes, and the
// frame at 1.5 s is the one after 1 s and thirty steps of 1/60 s.
TEST_F(MoteRenderTimes, TheTimeIsItsRoundedNumberOfFixedSteps) {
    const std::string input = write("flames.particle", flames);
    const auto at = [&](const std::string& time, const std::string& name) {
        EXPECT_EQ(run({input, "--out", (folder / name).string(), "--size", "48x48", "--time", time,
                       "--threads", "1"}),
                  0);
        return bytes(name);
    };
    const std::string one = at("1", "one.png");
    EXPECT_EQ(at("1.008", "near.png"), one);   // 60.48 steps
    EXPECT_NE(at("1.0084", "next.png"), one);  // 60.504 steps
    // The default is one second.
    ASSERT_EQ(run({input, "--out", (folder / "default.png").string(), "--size", "48x48"}), 0);
    EXPECT_EQ(bytes("default.png"), one);
    const std::string later = at("1.5", "later.png");
    ASSERT_EQ(run({input, "--out", (folder / "step%d.png").string(), "--size", "48x48", "--time",
                   "1", "--frames", "31", "--dt", "0.016666668", "--threads", "2"}),
              0);
    EXPECT_EQ(bytes("step30.png"), later);
    EXPECT_NE(bytes("step29.png"), later);
}

// A 0.7 s burst baked to its end shows particles in every cell, the last cell included; a sheet
// from one second on starts with an empty cell.
TEST_F(MoteRenderTimes, UntilEndFillsEveryCellOfABurst) {
    const std::string input = write("burst.particle", burst);
    ASSERT_EQ(
        run({input, "--out", (folder / "old.png").string(), "--sheet", "4x3", "--size", "48x48"}),
        0);
    const std::vector<Png> old = cells(read_png("old.png"), 4, 3, 48);
    EXPECT_EQ(lit_pixels(old.front()), 0);  // after its end, before it starts again
    std::string err;
    ASSERT_EQ(run({input, "--out", (folder / "sheet.png").string(), "--sheet", "4x3", "--size",
                   "48x48", "--until-end"},
                  &err),
              0)
        << err;
    const std::vector<Png> sheet = cells(read_png("sheet.png"), 4, 3, 48);
    for (std::size_t k = 0; k < sheet.size(); ++k) {
        EXPECT_GT(lit_pixels(sheet[k]), 0) << "cell " << k;
    }
    // The first cell: just born, packed together; the last: the few still alive, spread out.
    EXPECT_GT(lit_pixels(sheet.front()), lit_pixels(sheet.back()));
}

TEST_F(MoteRenderTimes, UntilEndAndLoopRefuseTheOtherKindOfEffect) {
    const std::string once = write("burst.particle", burst);
    const std::string steady = write("flames.particle", flames);
    const std::string out = (folder / "x.png").string();
    std::string err;
    EXPECT_EQ(run({steady, "--out", out, "--until-end"}, &err), 2);
    EXPECT_NE(err.find("--until-end needs an effect that ends, and this one loops"),
              std::string::npos)
        << err;
    EXPECT_EQ(run({once, "--out", out, "--loop", "1"}, &err), 2);
    EXPECT_NE(err.find("--loop needs a looping effect"), std::string::npos) << err;
    EXPECT_EQ(run({write("never.particle", "loop false\n"), "--out", out, "--until-end"}, &err), 2);
    EXPECT_NE(err.find("never shows a particle"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(out));
}

// The loop's seam: from the last frame to the first is no larger a change than the largest from
// one frame to the next inside the loop.
TEST_F(MoteRenderTimes, ALoopLeadsFromItsLastFrameIntoItsFirst) {
    const std::string input = write("flames.particle", flames);
    std::string err;
    ASSERT_EQ(run({input, "--out", (folder / "loop.png").string(), "--sheet", "4x4", "--size",
                   "64x64", "--loop", "0.5", "--distance", "3"},
                  &err),
              0)
        << err;
    const std::vector<Png> frames = cells(read_png("loop.png"), 4, 4, 64);
    double largest = 0.0;
    for (std::size_t k = 0; k + 1 < frames.size(); ++k) {
        largest = std::max(largest, difference(frames[k], frames[k + 1]));
    }
    EXPECT_GT(largest, 0.0);
    EXPECT_LE(difference(frames.back(), frames.front()), largest);
}

// Framed by what the cells show: opaque square sprites on a transparent background fill the
// sheet's cells to within 5 % on their tighter axis, on both sides, and are never cut off.
TEST_F(MoteRenderTimes, ASheetIsFramedToItsParticlesWithAThinMargin) {
    image_fixtures::write_bytes(folder / "square.png",
                                image_fixtures::solid_png(8, 8, {255, 255, 255, 255}));
    const std::string input = write("squares.particle", "texture square.png\n" + burst);
    for (const std::string size : {"96x96", "128x64"}) {
        SCOPED_TRACE(size);
        const int width = std::stoi(size);
        const int height = std::stoi(size.substr(size.find('x') + 1));
        std::string err;
        ASSERT_EQ(
            run({input, "--out", (folder / "sheet.png").string(), "--sheet", "3x2", "--size", size,
                 "--until-end", "--background", "0,0,0,0", "--yaw", "0.6", "--pitch", "0.5"},
                &err),
            0)
            << err;
        const Png sheet = read_png("sheet.png");
        // The box of every opaque pixel of every cell, in the cell's own pixels.
        int left = width;
        int right = -1;
        int top = height;
        int bottom = -1;
        for (int y = 0; y < sheet.height; ++y) {
            for (int x = 0; x < sheet.width; ++x) {
                if (sheet.at(x, y)[3] > 0) {
                    left = std::min(left, x % width);
                    right = std::max(right, x % width);
                    top = std::min(top, y % height);
                    bottom = std::max(bottom, y % height);
                }
            }
        }
        ASSERT_GE(right, 0) << "nothing drawn";
        const int margins[] = {left, width - 1 - right, top, height - 1 - bottom};
        for (const int margin : margins) {
            EXPECT_GT(margin, 0) << "cut off";
        }
        const bool wide =
            std::max(margins[0], margins[1]) * height <= std::max(margins[2], margins[3]) * width;
        const int tight[] = {wide ? margins[0] : margins[2], wide ? margins[1] : margins[3]};
        const double side = wide ? width : height;
        for (const int margin : tight) {
            EXPECT_LE(margin, 0.05 * side + 1.0)
                << left << " " << right << " " << top << " " << bottom;
        }
    }
}

}  // namespace
}  // namespace mote_render_times_test
