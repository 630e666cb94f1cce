// The examples' looks, guarded: each example drawn by `mote render --compare` against its golden
// image in tests/golden (drawn by scripts/update_goldens.sh with tests/golden/options), and a
// changed effect caught with a picture of what changed.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell_command.h"
#include "tests/test_files.h"

namespace example_golden_test {
namespace {

namespace fs = std::filesystem;

const fs::path examples_dir = MOTE_EXAMPLES_DIR;
const fs::path golden_dir = MOTE_GOLDEN_DIR;

std::vector<std::string> example_names() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(examples_dir)) {
        if (entry.path().extension() == ".particle") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::ranges::sort(names);
    return names;
}

// The options line of tests/golden/options, the lines starting with '#' left out.
std::string golden_options() {
    std::istringstream lines(test_files::read_text(golden_dir / "options"));
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && !line.starts_with('#')) {
            return line;
        }
    }
    return {};
}

using Result = shell_command::Result;

// Renders `effect` as the goldens were drawn, into `folder`/frame.png, compared with `golden`.
Result render_compared(const fs::path& effect, const fs::path& golden, const fs::path& folder) {
    return shell_command::run(
        "timeout 120 '" MOTE_EXECUTABLE "' render '" + effect.string() + "' " + golden_options() +
            " --out '" + (folder / "frame.png").string() + "' --compare '" + golden.string() + "'",
        folder);
}

// A temporary folder for the rendered images, removed after the test however it ends.
struct TemporaryFolder {
    fs::path path = test_files::make_temp_folder("example_golden_test");
    TemporaryFolder() = default;
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() { fs::remove_all(path); }
};

class ExampleLooks : public ::testing::TestWithParam<std::string> {
  protected:
    TemporaryFolder temporary;
    const fs::path& folder = temporary.path;
};

TEST_P(ExampleLooks, MatchTheirGoldenImage) {
    const fs::path golden = golden_dir / (GetParam() + ".png");
    ASSERT_TRUE(fs::exists(golden)) << golden << " is missing: scripts/update_goldens.sh draws it";
    const Result run = render_compared(examples_dir / (GetParam() + ".particle"), golden, folder);
    EXPECT_EQ(run.status, 0) << run.out << run.err
                             << "if the change is meant, scripts/update_goldens.sh draws the "
                                "goldens again";
    EXPECT_FALSE(fs::exists(folder / "frame.diff.png"));
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleLooks, ::testing::ValuesIn(example_names()),
                         [](const auto& info) { return info.param; });

// A copy of the campfire whose flames burn blue fails its golden image: exit status 1, a line
// saying where and how much, and the picture of the differences beside the output. The copy
// unchanged passes, so it is the change that is caught.
TEST(ExampleGolden, AChangedEffectFailsWithAPictureOfTheDifferences) {
    const TemporaryFolder temporary;
    const fs::path& folder = temporary.path;
    for (const fs::directory_entry& entry : fs::directory_iterator(examples_dir)) {
        fs::copy(entry.path(), folder / entry.path().filename());
    }
    const fs::path golden = golden_dir / "campfire.png";
    const fs::path effect = folder / "campfire.particle";
    Result run = render_compared(effect, golden, folder);
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    std::string text = test_files::read_text(effect);
    const std::size_t flames = text.find("# layer flames");
    ASSERT_NE(flames, std::string::npos);
    const std::size_t gradient = text.find("gradient ", flames);
    ASSERT_NE(gradient, std::string::npos);
    text.replace(gradient, text.find('\n', gradient) - gradient,
                 "gradient 0:#3050ffff 1:#1020ff00");
    test_files::write_text(effect, text);

    run = render_compared(effect, golden, folder);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const std::string frame = (folder / "frame.png").string();
    EXPECT_TRUE(run.out.starts_with(frame + ": ")) << run.out;
    EXPECT_NE(run.out.find("differ from " + golden.string() + " by more than 2"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("the largest difference"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(folder / "frame.diff.png")) << run.out;
    // The image is written as usual, so it can be looked at or taken as the new golden.
    EXPECT_TRUE(fs::exists(frame));
}

}  // namespace
}  // namespace example_golden_test
