// `mote diff --frames`: both effects drawn as `mote render` draws them, side by side with their
// difference.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "tests/shell_command.h"
#include "tests/test_files.h"

namespace mote_diff_frames_test {
namespace {

namespace fs = std::filesystem;

using Result = shell_command::Result;

// Runs `mote diff --frames` on two effect files and checks the images it writes against the text
// it prints. Each test writes its effects into a temporary folder, starts the program through the
// fixture and looks for the images under the prefix it gave. The images are decoded to RGBA bytes
// and can be cut into thirds, so that the third panel is recomputed from the first two and its
// largest value compared with the printed one.
struct Png {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // RGBA
};

// Asking stb for 4 channels gives RGBA whatever the file holds, so callers can step by 4 bytes. A
// file that cannot be decoded gives an empty pixel list, not a failure here.
Png load_png(const fs::path& path) {
    Png png;
    int channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &png.width, &png.height, &channels, 4);
    if (data) {
        png.pixels.assign(data, data + std::size_t(png.width) * png.height * 4);
        stbi_image_free(data);
    }
    return png;
}

// Panel `panel` (0 A, 1 B, 2 the difference) of a side-by-side image of three panels.
std::vector<std::uint8_t> panel(const Png& png, int panel) {
    const int width = png.width / 3;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < png.height; ++y) {
        // The cast widens the product before it is computed. Panel 1 of an image 192 wide starts
        // in row 2 at (2 * 192 + 64) * 4 = byte 1792.
        const auto row = png.pixels.begin() + (std::ptrdiff_t(y) * png.width + panel * width) * 4;
        pixels.insert(pixels.end(), row, row + width * 4);
    }
    return pixels;
}

class MoteDiffFrames : public ::testing::Test {
  protected:
    void SetUp() override { folder = test_files::make_temp_folder("mote_diff_frames_test"); }
    void TearDown() override { fs::remove_all(folder); }

    fs::path write(const std::string& name, const std::string& text) {
        test_files::write_text(folder / name, text);
        return folder / name;
    }

    // The arguments go to the shell unquoted, so paths in them must hold no spaces. A run that
    // takes over 300 seconds is ended by `timeout` and shows as status 124.
    Result mote(const std::string& args) {
        return shell_command::run("timeout 300 " + std::string(MOTE_EXECUTABLE) + " " + args,
                                  folder);
    }

    fs::path folder;
};

// Emission at rate 60 with a lifetime of 2 leaves particles alive at time 1, which gives the first
// test a difference other than 0.
const std::string glow =
    "texture circle\nblend additive\n# emit\nrate 60\nshape sphere\nradius 0.3\n# life\n"
    "lifetime 2 2\nspeed 0.5 1\n# size\ncurve 0:0.4\n";

TEST_F(MoteDiffFrames, WritesBothEffectsAndTheirDifferenceSideBySide) {
    const fs::path a = write("a.particle", glow);
    // Rate 0 emits nothing, so this side shows the bare background.
    const fs::path b = write("b.particle", "# emit\nrate 0\n");
    const std::string prefix = (folder / "cmp-").string();
    // The times are given out of order on purpose; the files and lines are found by time, not by
    // position.
    const Result run = mote("diff --size 64x48 --frames 1,0 --out " + prefix + " " + a.string() +
                            " " + b.string());
    // One differing frame is enough for status 1, although frame 0 is equal.
    EXPECT_EQ(run.status, 1) << run.err;
    // Times count from the effect's start: at 0 nothing has been emitted yet.
    EXPECT_NE(run.out.find("frame 1: largest difference "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("frame 1: largest difference 0 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("frame 0: largest difference 0 (" + prefix + "0.png)\n"),
              std::string::npos)
        << run.out;
    for (const char* time : {"0", "1"}) {
        const Png png = load_png(prefix + time + ".png");
        // The size is asserted before the panels are cut: the loop below indexes all three by the
        // length of the left one.
        ASSERT_EQ(png.width, 3 * 64) << time;
        ASSERT_EQ(png.height, 48) << time;
        const auto left = panel(png, 0);
        const auto right = panel(png, 1);
        const auto difference = panel(png, 2);
        int largest = 0;
        for (std::size_t i = 0; i < left.size(); ++i) {
            // Alpha is 255 in the difference panel, not the difference of two alphas, which would
            // make it transparent. The colours are widened to int first, so 10 against 200 gives
            // -190 and then 190.
            const int expected = i % 4 == 3 ? 255 : std::abs(int{left[i]} - int{right[i]});
            ASSERT_EQ(int{difference[i]}, expected) << time << " byte " << i;
            largest = std::max(largest, std::abs(int{left[i]} - int{right[i]}));
        }
        // The space after the number keeps a largest difference of 12 from matching a printed 120.
        EXPECT_NE(run.out.find(std::string("frame ") + time + ": largest difference " +
                               std::to_string(largest) + " "),
                  std::string::npos)
            << run.out;
    }
}

TEST_F(MoteDiffFrames, EachTimeIsDrawnAsItsOwnRunWouldDrawItAndWithoutOutNothingIsWritten) {
    const fs::path a = write("a.particle", glow);
    const fs::path b = write("b.particle", "# emit\nrate 0\n");
    // The later time comes first, so anything carried over from drawing 1.5 would show in the
    // image for 0.5.
    Result run = mote("diff --size 32x32 --frames 1.5,0.5 --out " + (folder / "two-").string() +
                      " " + a.string() + " " + b.string());
    ASSERT_EQ(run.status, 1) << run.err;
    run = mote("diff --size 32x32 --frames 0.5 --out " + (folder / "one-").string() + " " +
               a.string() + " " + b.string());
    ASSERT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(load_png(folder / "two-0.5.png").pixels, load_png(folder / "one-0.5.png").pixels);

    const auto before = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    // The same file on both sides gives status 0, and without `--out` the line ends after the
    // number, with no path in brackets.
    run = mote("diff --size 32x32 --frames 0.5 " + a.string() + " " + a.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "frame 0.5: largest difference 0\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), before);

    // A place the images cannot go is found before anything is drawn.
    fs::create_directories(folder / "taken-0.5.png");
    // A folder already has the name of the image for 0.5, so the image cannot be written there.
    // Status 2 keeps this apart from effects that merely differ.
    run = mote("diff --size 32x32 --frames 0.5 --out " + (folder / "taken-").string() + " " +
               a.string() + " " + b.string());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("taken-0.5.png: could not write"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace mote_diff_frames_test
