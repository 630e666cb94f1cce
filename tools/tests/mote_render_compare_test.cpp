// `mote render --compare`: the rendered image held against a golden one, run on real files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "tests/image_fixtures.h"
#include "tests/shell_command.h"
#include "tests/test_files.h"

namespace mote_render_compare_test {
namespace {

namespace fs = std::filesystem;
using image_fixtures::Bytes;

using Result = shell_command::Result;

// Renders an effect with `mote render --compare` and checks its verdict, messages and files.
// Golden images come from an earlier render or are built in the test, sometimes damaged on
// purpose. The program runs inside the test's temporary folder, so arguments and expected messages
// use bare file names. Status 0 means equal within the tolerance, 1 means different, with a
// picture of the differences written, and 2 means that a file cannot be used, in which case no
// image may appear.
struct Image {
    int width = 0;
    int height = 0;
    Bytes pixels;
};

// Pixels are RGBA whatever the file holds. A file that cannot be decoded gives an empty list, so
// tests check the size before they index into it.
Image decode(const fs::path& path) {
    Image image;
    int channels = 0;
    std::uint8_t* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
    if (data != nullptr) {
        image.pixels.assign(data, data + std::size_t(image.width) * image.height * 4);
        stbi_image_free(data);
    }
    return image;
}

// No particles: the frames show the background alone.
const std::string empty_effect = "# emit\nrate 0\n";
// One particle at the emitter, so that the frames are not all one colour.
const std::string one_particle =
    "texture \nloop true\n# emit\nburst 1\nshape point\n# life\nlifetime 10 10\n"
    "# size\ncurve 0:1\n# color\ngradient 0:#ff8020ff\n";

class MoteRenderCompare : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = test_files::make_temp_folder("mote_render_compare_test");
        effect = folder / "effect.particle";
        test_files::write_text(effect, one_particle);
    }
    void TearDown() override { fs::remove_all(folder); }

    // `mote render effect.particle ARGS`, run in the test's folder.
    Result render(const std::string& args) {
        // The folder and the program are quoted, but the arguments are left for the shell to
        // split. A run ended by `timeout` shows as status 124, which no test here expects.
        return shell_command::run(
            "cd '" + folder.string() +
                "' && timeout 120 '" MOTE_EXECUTABLE "' render effect.particle " + args,
            folder);
    }

    fs::path folder;
    fs::path effect;
};

TEST_F(MoteRenderCompare, TheSameImagePassesSilently) {
    struct Case {
        std::string args;
        std::string output;  // the image compared
        // The picture of the differences takes the output's name with `.diff` before the
        // extension.
        std::string picture;
    };
    // The three ways to write output are covered: one image, numbered frames and a sheet.
    // Numbering starts at 0, so `frame%d.png` gives `frame0.png` and its picture is
    // `frame0.diff.png`.
    const std::vector<Case> cases = {
        {"--size 16x16 --out frame.png", "frame.png", "frame.diff.png"},
        {"--size 16x8 --out frame%d.png", "frame0.png", "frame0.diff.png"},
        {"--size 8x8 --sheet 2x2 --out sheet.png", "sheet.png", "sheet.diff.png"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(render(c.args).status, 0) << c.args;
        // Moving the first output away means that the second run has to write it again, which is
        // checked below.
        fs::rename(folder / c.output, folder / "golden.png");
        // A picture an earlier failing run left would tell of differences no longer there.
        test_files::write_text(folder / c.picture, "old differences");
        // This needs two renders of the same effect to agree within the default tolerance.
        const Result run = render(c.args + " --compare golden.png");
        EXPECT_EQ(run.status, 0) << c.args << ": " << run.out << run.err;
        EXPECT_EQ(run.out, "") << c.args;
        EXPECT_EQ(run.err, "") << c.args;
        EXPECT_TRUE(fs::exists(folder / c.output)) << c.args;
        EXPECT_FALSE(fs::exists(folder / c.picture)) << c.args;
    }
}

// One channel of one pixel moved by 3: past the default tolerance of 2, within a tolerance of 3.
TEST_F(MoteRenderCompare, OneChangedPixelIsFoundAndShown) {
    ASSERT_EQ(render("--size 16x16 --out frame.png").status, 0);
    Image golden = decode(folder / "frame.png");
    // Stops the test if the image could not be decoded, before its pixels are indexed.
    ASSERT_EQ(golden.width, 16);
    // Pixel 5,3 is number 3 * 16 + 5 = 53, and its green byte is 53 * 4 + 1 = 213.
    std::uint8_t& green = golden.pixels[(3 * 16 + 5) * 4 + 1];
    // Going down from less than 3 would wrap around to a large value, so those go up: 200 becomes
    // 197 and 2 becomes 5. The difference is 3 either way.
    green = green >= 3 ? green - 3 : green + 3;
    image_fixtures::write_bytes(folder / "golden.png",
                                image_fixtures::stb_png(16, 16, 4, golden.pixels));

    Result run = render("--size 16x16 --out frame.png --compare golden.png");
    EXPECT_EQ(run.status, 1) << run.err;
    // With a single changed pixel, the first and the largest difference are at the same place.
    EXPECT_EQ(run.out,
              "frame.png: 1 of 256 pixels differs from golden.png by more than 2; the first at "
              "5,3; the largest difference 3 at 5,3; the differences in red: frame.diff.png\n");
    const Image picture = decode(folder / "frame.diff.png");
    ASSERT_EQ(picture.width, 16);
    ASSERT_EQ(picture.height, 16);
    for (int i = 0; i < 16 * 16; ++i) {
        const std::uint8_t* p = &picture.pixels[i * 4];
        // Red means no green or blue at all and at least half strength, so unchanged pixels may
        // have other shades but must not pass for a difference.
        const bool red = p[0] >= 128 && p[1] == 0 && p[2] == 0;
        EXPECT_EQ(red, i == 3 * 16 + 5) << "pixel " << i % 16 << "," << i / 16;
        EXPECT_EQ(p[3], 255);
    }
    // The rendered image is written all the same: it may be the new golden one.
    EXPECT_EQ(decode(folder / "frame.png").pixels.size(), golden.pixels.size());

    // Only differences greater than the tolerance count, so 3 passes at 3. The picture left by the
    // failing run above has to be gone afterwards.
    run = render("--size 16x16 --out frame.png --compare golden.png --tolerance 3");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_FALSE(fs::exists(folder / "frame.diff.png"));
}

// A golden image that cannot be used is an error found before anything is rendered: status 2,
// one line naming it, nothing written, the golden image untouched.
TEST_F(MoteRenderCompare, AGoldenImageThatCannotBeUsedIsAnError) {
    const Bytes golden = image_fixtures::solid_png(16, 16, {10, 20, 30, 255});
    image_fixtures::write_bytes(folder / "golden.png", golden);
    // A PNG's signature and header chunk take 33 bytes, so 60 bytes keep the size readable while
    // the rest of the file is cut off.
    image_fixtures::write_bytes(folder / "cut.png", Bytes(golden.begin(), golden.begin() + 60));
    test_files::write_text(folder / "text.png", "not an image\n");
    fs::create_symlink("golden.png", folder / "link.png");
    ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0600), 0);
    fs::create_directory(folder / "folder.png");
    struct Case {
        std::string args;
        std::string message;
        // A file that must not exist after the run. It is empty where the output is the golden
        // image itself or a link to it, since those exist beforehand.
        std::string unwritten = "frame.png";
    };
    // Without `--size` the image is 512x512, and a 2x1 sheet of 16x16 frames is 32x16; both miss
    // the golden 16x16. The link and the path through `../` name the golden image in other words,
    // so comparing the names as text would not find the clash. In the last case the clash is with
    // the picture of the differences, not with the output.
    const std::vector<Case> cases = {
        {"--out frame.png --compare missing.png", "golden image not found: missing.png"},
        {"--out frame.png --compare text.png", "golden file is not an image: text.png"},
        // Nothing waits for a writer that never comes.
        {"--out frame.png --compare fifo.png",
         "golden image not readable: fifo.png (not a regular file)"},
        {"--out frame.png --compare folder.png",
         "golden image not readable: folder.png (Is a directory)"},
        {"--out frame.png --compare cut.png", "golden image truncated: cut.png"},
        {"--out frame.png --compare golden.png",
         "golden image golden.png is 16x16, the image rendered 512x512 (--size gives its size)"},
        {"--size 16x16 --sheet 2x1 --out frame.png --compare golden.png",
         "golden image golden.png is 16x16, the image rendered 32x16 (--size and --sheet give "
         "its size)"},
        {"--size 16x16 --out golden.png --compare golden.png",
         "--compare golden.png: writing golden.png would replace the golden image", ""},
        {"--size 16x16 --out ./link.png --compare golden.png",
         "--compare golden.png: writing ./link.png would replace the golden image", ""},
        {"--size 16x16 --out golden.png --compare ../" + folder.filename().string() + "/golden.png",
         "--compare ../" + folder.filename().string() +
             "/golden.png: writing golden.png would replace the golden image",
         ""},
        {"--size 16x16 --out frame.png --compare frame.diff.png",
         "--compare frame.diff.png: writing frame.diff.png would replace the golden image"},
    };
    for (const Case& c : cases) {
        const Result run = render(c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_EQ(run.out, "") << c.args;
        // The whole of standard error is compared, so a second line or a warning would fail the
        // case.
        EXPECT_EQ(run.err, "mote render: " + c.message + "\n") << c.args;
        if (!c.unwritten.empty()) {
            EXPECT_FALSE(fs::exists(folder / c.unwritten)) << c.args;
        }
        // The golden image is compared byte by byte after each case, including those whose output
        // names it.
        EXPECT_EQ(test_files::read_text(folder / "golden.png"),
                  std::string(golden.begin(), golden.end()))
            << c.args;
    }
}

// Where the picture of the differences cannot go is found before anything is rendered too.
TEST_F(MoteRenderCompare, APictureThatCannotBeWrittenIsAnError) {
    // The golden image is readable and of the right size, so only the folder in the picture's
    // place can cause the error.
    image_fixtures::write_bytes(folder / "golden.png",
                                image_fixtures::solid_png(16, 16, {10, 20, 30, 255}));
    fs::create_directory(folder / "frame.diff.png");
    const Result run = render("--size 16x16 --out frame.png --compare golden.png");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("frame.diff.png"), std::string::npos) << run.err;
    // The output itself could have been written; its absence shows that the picture's place is
    // checked first.
    EXPECT_FALSE(fs::exists(folder / "frame.png"));
}

}  // namespace
}  // namespace mote_render_compare_test
