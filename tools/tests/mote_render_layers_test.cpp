// `mote render` of effects of several layers: every layer drawn, in order, where its offset puts
// it, and the examples with each of their layers visible.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "src/effect/layered_effect.h"
#include "tests/test_files.h"

namespace layered_render_test {
namespace {

namespace fs = std::filesystem;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    const std::uint8_t* at(int x, int y) const { return &pixels[(y * width + x) * 4]; }
};

class LayeredRender : public ::testing::Test {
  protected:
    void SetUp() override { folder = test_files::make_temp_folder("layered_render_test"); }
    void TearDown() override { fs::remove_all(folder); }

    // Renders `text` (saved beside the example textures' copies) and decodes the frame.
    Image render(const std::string& text, const std::string& args) {
        const fs::path effect = folder / "effect.particle";
        const fs::path frame = folder / "frame.png";
        test_files::write_text(effect, text);
        fs::remove(frame);
        const std::string command = std::string(MOTE_EXECUTABLE) + " render " + effect.string() +
                                    " --out " + frame.string() + " --size 96x96 " + args +
                                    " 2>/dev/null";
        const int raw = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
        Image image;
        int channels = 0;
        std::uint8_t* data = stbi_load(frame.c_str(), &image.width, &image.height, &channels, 4);
        EXPECT_NE(data, nullptr) << command;
        if (data != nullptr) {
            image.pixels.assign(data, data + image.width * image.height * 4);
            stbi_image_free(data);
        }
        return image;
    }

    fs::path folder;
};

// A layer of one particle (the soft circle) of edge `size`, opaque `color`, at `offset`, that never
// moves; `keys` are more of the layer's own settings.
std::string square_layer(const std::string& name, const std::string& color, float size,
                         const std::string& offset = "0 0 0", const std::string& keys = "") {
    return "# layer " + name + "\noffset " + offset + "\n" + keys +
           "texture \nloop true\n# emit\nburst 1\n# life\nlifetime 100\n# size\ncurve 0:" +
           std::to_string(size) + "\n# color\ngradient 0:#" + color + "ff\n";
}

// How many pixels are mostly `channel` (0 red, 1 green, 2 blue).
int count_mostly(const Image& image, int channel) {
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.at(x, y);
            int others = 0;
            for (int c = 0; c < 3; ++c) {
                others = c == channel ? others : std::max<int>(others, p[c]);
            }
            count += p[channel] > 100 && others * 2 < p[channel] ? 1 : 0;
        }
    }
    return count;
}

const std::string camera = "--distance 6 --target 0,0,0 --pitch 0 --yaw 0";

// Later layers are drawn over earlier ones: two squares at one place show the later one's
// colour, whichever it is.
TEST_F(LayeredRender, LaterLayersAreDrawnOverEarlierOnes) {
    const Image red_last =
        render(square_layer("green", "00ff00", 2.0f) + square_layer("red", "ff0000", 2.0f), camera);
    const Image green_last =
        render(square_layer("red", "ff0000", 2.0f) + square_layer("green", "00ff00", 2.0f), camera);
    EXPECT_GT(count_mostly(red_last, 0), 10);
    EXPECT_EQ(count_mostly(red_last, 1), 0);
    EXPECT_GT(count_mostly(green_last, 1), 10);
    EXPECT_EQ(count_mostly(green_last, 0), 0);
}

// Each layer stands at its offset, and --frame-effect fits layers far apart into one frame.
TEST_F(LayeredRender, OffsetsPlaceLayersAndFramingFitsThemAll) {
    const std::string apart = square_layer("left", "ff0000", 0.5f, "-6 0 0") +
                              square_layer("right", "0000ff", 0.5f, "6 0 0");
    const Image near = render(apart, camera);
    EXPECT_EQ(count_mostly(near, 0) + count_mostly(near, 2), 0) << "both outside the view";
    const Image framed = render(apart, "--frame-effect --pitch 0 --yaw 0");
    EXPECT_GT(count_mostly(framed, 0), 0);
    EXPECT_GT(count_mostly(framed, 2), 0);
    // Red left of blue.
    int red_x = 0;
    int blue_x = 0;
    for (int y = 0; y < framed.height; ++y) {
        for (int x = 0; x < framed.width; ++x) {
            const std::uint8_t* p = framed.at(x, y);
            red_x = p[0] > 150 && p[2] < 100 ? x : red_x;
            blue_x = p[2] > 150 && p[0] < 100 ? x : blue_x;
        }
    }
    EXPECT_LT(red_x, blue_x);
}

// A layer waiting for its delay draws nothing yet; `mote render` warms up for one second.
TEST_F(LayeredRender, ALayerDrawsOnlyAfterItsDelay) {
    const std::string text = square_layer("late", "ff0000", 1.0f, "0 0 0", "delay 1.5\n");
    EXPECT_EQ(count_mostly(render(text, camera), 0), 0);
    EXPECT_GT(count_mostly(render(text, camera + " --frames 40 --sheet 8x5"), 0), 0);
}

// Every layer of each example shows: the frame changes when any one of them is disabled.
TEST_F(LayeredRender, ExamplesShowEveryLayer) {
    const fs::path examples = fs::path(MOTE_EXAMPLES_DIR);
    for (const auto& entry : fs::directory_iterator(examples)) {
        if (entry.path().extension() == ".png") {
            fs::copy_file(entry.path(), folder / entry.path().filename());
        }
    }
    for (const char* name : {"campfire.particle", "magic_hit.particle"}) {
        SCOPED_TRACE(name);
        const std::string text = test_files::read_text(examples / name);
        const brinmote::LayeredEffect effect = brinmote::LayeredEffect::parse(text);
        ASSERT_GE(effect.layers.size(), 3u);
        // Two seconds after the warm-up: a one-shot effect ends and starts again within them.
        const std::string view = "--distance 4 --target 0,0.6,0 --frames 8 --dt 0.25 --sheet 4x2";
        const Image all = render(text, view);
        for (std::size_t k = 0; k < effect.layers.size(); ++k) {
            brinmote::LayeredEffect without = effect;
            without.layers[k].enabled = false;
            const Image image = render(brinmote::to_text(without), view);
            EXPECT_NE(image.pixels, all.pixels) << effect.layers[k].name << " does not show";
        }
    }
}

}  // namespace
}  // namespace layered_render_test
