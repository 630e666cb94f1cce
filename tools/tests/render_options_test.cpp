// The options of `mote render`, parsed in-process: the camera flags and what they default to.
#include "tools/render_options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace mote_tool {
namespace {

// Puts a fixed input and `--out` in front of `extra`, so each test lists only the flags it is
// about. The result is nested: the outer `expected` carries either the error text or an
// `optional`, which in turn holds the options.
std::expected<std::optional<RenderOptions>, std::string> parse(
    std::vector<std::string_view> extra) {
    std::vector<std::string_view> args = {"in.particle", "--out", "out.png"};
    args.insert(args.end(), extra.begin(), extra.end());
    return parse_render_options(args);
}

TEST(RenderOptions, TheCameraDefaultsToTheEditorsStartingView) {
    const auto parsed = parse({});
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    // The first star unwraps the `expected`, the second the `optional`. Only the outer one is
    // asserted, so the tests here count on these arguments always filling the inner one.
    const RenderOptions& options = **parsed;
    EXPECT_EQ(options.yaw, 0.0f);
    EXPECT_EQ(options.pitch, 0.35f);
    EXPECT_EQ(options.distance, 5.0f);
    // The parentheses around the array are needed: without them the preprocessor would split the
    // braced list at its commas and pass the macro too many arguments.
    EXPECT_EQ(options.target, (std::array<float, 3>{0.0f, 0.5f, 0.0f}));
    EXPECT_FALSE(options.frame_effect);
}

TEST(RenderOptions, CameraFlagsAreRead) {
    // Each row states the whole camera, not just the flags it passes, so a flag that disturbs
    // another one's default fails too.
    struct Case {
        std::vector<std::string_view> args;
        float yaw, pitch, distance;
        std::array<float, 3> target;
        bool frame_effect;
    };
    // Yaw goes together with framing, while a distance or a target turns off the framing that a
    // sheet brings: `--sheet 2x2` alone gives true, adding `--distance 8` gives false. Yaw -20 is
    // more than three full turns and is kept as given, not wrapped; pitch 1.4 is the upper limit
    // itself and is accepted.
    const std::vector<Case> cases = {
        {{"--yaw", "1.5", "--pitch", "-0.5"}, 1.5f, -0.5f, 5.0f, {0.0f, 0.5f, 0.0f}, false},
        {{"--yaw", "-20"}, -20.0f, 0.35f, 5.0f, {0.0f, 0.5f, 0.0f}, false},
        {{"--pitch", "1.4"}, 0.0f, 1.4f, 5.0f, {0.0f, 0.5f, 0.0f}, false},
        {{"--distance", "12.5", "--target", "1,-2,3.5"},
         0.0f,
         0.35f,
         12.5f,
         {1.0f, -2.0f, 3.5f},
         false},
        {{"--frame-effect"}, 0.0f, 0.35f, 5.0f, {0.0f, 0.5f, 0.0f}, true},
        {{"--frame-effect", "--yaw", "0.5"}, 0.5f, 0.35f, 5.0f, {0.0f, 0.5f, 0.0f}, true},
        // A sheet is framed unless the camera is placed by hand.
        {{"--sheet", "2x2"}, 0.0f, 0.35f, 5.0f, {0.0f, 0.5f, 0.0f}, true},
        {{"--sheet", "2x2", "--frame-effect"}, 0.0f, 0.35f, 5.0f, {0.0f, 0.5f, 0.0f}, true},
        {{"--sheet", "2x2", "--distance", "8"}, 0.0f, 0.35f, 8.0f, {0.0f, 0.5f, 0.0f}, false},
        {{"--sheet", "2x2", "--target", "0,0,0"}, 0.0f, 0.35f, 5.0f, {0.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        // The row's flags as one string, such as " --yaw 1.5", put into every message so that a
        // failure inside the loop tells which row it came from.
        std::string joined;
        for (std::string_view arg : c.args) {
            joined += " " + std::string(arg);
        }
        const auto parsed = parse(c.args);
        // An assertion and not an expectation, because the lines after it dereference the result.
        // `error()` is reached only when the check fails, which matters as it may not be called on
        // an `expected` that holds a value.
        ASSERT_TRUE(parsed.has_value()) << joined << ": " << parsed.error();
        const RenderOptions& options = **parsed;
        EXPECT_EQ(options.yaw, c.yaw) << joined;
        EXPECT_EQ(options.pitch, c.pitch) << joined;
        EXPECT_EQ(options.distance, c.distance) << joined;
        EXPECT_EQ(options.target, c.target) << joined;
        EXPECT_EQ(options.frame_effect, c.frame_effect) << joined;
    }
}

TEST(RenderOptions, BadCameraFlagsNameTheProblem) {
    struct Case {
        std::vector<std::string_view> args;
        // Text that must occur somewhere in the error, not the whole of it. Some rows spell out
        // the full wording and the others only the flag.
        std::string names;
    };
    // The range rows step just outside the limits: 1.5 against 1.4, 0.1 against 0.5, 51 against
    // 50. NaN has rows of its own because it compares false with both ends of a range, so a test
    // for "below or above" would let it through. Framing conflicts with a distance or a target
    // whichever flag comes first.
    const std::vector<Case> cases = {
        {{"--yaw", "left"}, "--yaw must be a number of radians, not \"left\""},
        {{"--yaw", "inf"}, "--yaw"},
        {{"--yaw"}, "--yaw needs a value"},
        {{"--pitch", "1.5"}, "--pitch must be from -1.4 to 1.4 radians, not \"1.5\""},
        {{"--pitch", "nan"}, "--pitch"},
        {{"--distance", "0.1"}, "--distance must be from 0.5 to 50, not \"0.1\""},
        {{"--distance", "51"}, "--distance"},
        {{"--target", "1,2"}, "--target must be X,Y,Z, not \"1,2\""},
        {{"--target", "1,2,3,4"}, "--target"},
        {{"--target", "1,,3"}, "--target"},
        {{"--target", "1,2,nan"}, "--target"},
        {{"--frame-effect", "--distance", "3"}, "--frame-effect chooses the distance"},
        {{"--target", "0,0,0", "--frame-effect"}, "--frame-effect chooses the distance"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (std::string_view arg : c.args) {
            joined += " " + std::string(arg);
        }
        const auto parsed = parse(c.args);
        ASSERT_FALSE(parsed.has_value()) << joined;
        EXPECT_NE(parsed.error().find(c.names), std::string::npos)
            << joined << ": " << parsed.error();
    }
}

TEST(RenderOptions, CompareTakesAGoldenImageAndATolerance) {
    struct Case {
        std::vector<std::string_view> args;
        std::optional<std::string> compare;
        int tolerance;
    };
    // Tolerance is 2 unless given, even with no image to compare. 0 and 255 are the accepted ends,
    // and the two flags may come in either order.
    const std::vector<Case> cases = {
        {{}, std::nullopt, 2},
        {{"--compare", "golden.png"}, "golden.png", 2},
        {{"--compare", "golden.png", "--tolerance", "0"}, "golden.png", 0},
        {{"--tolerance", "255", "--compare", "g.png"}, "g.png", 255},
        // One image to compare: a sheet of several frames is one.
        {{"--compare", "g.png", "--sheet", "2x2"}, "g.png", 2},
        {{"--compare", "g.png", "--frames", "1"}, "g.png", 2},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (std::string_view arg : c.args) {
            joined += " " + std::string(arg);
        }
        const auto parsed = parse(c.args);
        ASSERT_TRUE(parsed.has_value()) << joined << ": " << parsed.error();
        // Both sides are optionals, so the row with `nullopt` passes only if no golden image was
        // set; an empty name would not match it.
        EXPECT_EQ((*parsed)->compare, c.compare) << joined;
        EXPECT_EQ((*parsed)->tolerance, c.tolerance) << joined;
    }
}

TEST(RenderOptions, BadCompareFlagsNameTheProblem) {
    struct Case {
        std::vector<std::string_view> args;
        std::string names;
    };
    // A missing value and an empty one get different messages. 256 is one past the upper limit,
    // and a tolerance is refused when there is nothing to compare.
    const std::vector<Case> cases = {
        {{"--compare"}, "--compare needs a value"},
        {{"--compare", ""}, "--compare needs a file name"},
        {{"--compare", "g.png", "--tolerance", "256"},
         "--tolerance must be a whole number from 0 to 255, not \"256\""},
        {{"--compare", "g.png", "--tolerance", "-1"}, "--tolerance must be"},
        {{"--compare", "g.png", "--tolerance", "1.5"}, "--tolerance must be"},
        {{"--compare", "g.png", "--tolerance", ""}, "--tolerance must be"},
        {{"--tolerance", "3"}, "--tolerance needs --compare GOLDEN"},
        {{"--compare", "g.png", "--frames", "2"},
         "--compare needs one image: one frame or a --sheet, not 2 frames"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (std::string_view arg : c.args) {
            joined += " " + std::string(arg);
        }
        const auto parsed = parse(c.args);
        ASSERT_FALSE(parsed.has_value()) << joined;
        EXPECT_NE(parsed.error().find(c.names), std::string::npos)
            << joined << ": " << parsed.error();
    }
}

// The frames' times: one second by default, an exact time, a one-shot's life or a loop; one
// of them at a time.
TEST(RenderOptions, TimingFlagsAreReadAndExcludeEachOther) {
    const auto plain = parse({});
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ((*plain)->time, 1.0);
    EXPECT_FALSE((*plain)->until_end);
    // Zero here means that no loop was asked for. It can't be mistaken for a period, since `--loop
    // 0` is refused below.
    EXPECT_EQ((*plain)->loop, 0.0f);
    const auto at = parse({"--time", "2.35"});
    ASSERT_TRUE(at.has_value()) << at.error();
    // 2.35 has no exact binary form, so a value that passed through a float on the way would
    // differ from this double and fail.
    EXPECT_EQ((*at)->time, 2.35);  // in double precision, as the text says
    const auto end = parse({"--until-end", "--sheet", "4x3"});
    ASSERT_TRUE(end.has_value()) << end.error();
    EXPECT_TRUE((*end)->until_end);
    // The count comes from the sheet's cells, 4 x 3 = 12, with no `--frames` given.
    EXPECT_EQ((*end)->frames, 12u);
    const auto loop = parse({"--loop", "1.5"});
    ASSERT_TRUE(loop.has_value()) << loop.error();
    EXPECT_EQ((*loop)->loop, 1.5f);

    struct Case {
        std::vector<std::string_view> args;
        std::string names;
    };
    // 3601 and 601 lie just past the upper limits. Where `--dt` meets a flag that sets the
    // spacing, the error names that other flag, in whichever order they come.
    const std::vector<Case> cases = {
        {{"--time", "-1"}, "--time must be a number of seconds from 0 to 3600, not \"-1\""},
        {{"--time", "3601"}, "--time must be"},
        {{"--time", "nan"}, "--time must be"},
        {{"--loop", "0"}, "--loop must be a period of seconds from 1/60 to 600, not \"0\""},
        {{"--loop", "601"}, "--loop must be"},
        {{"--time", "2", "--until-end"}, "--time, --until-end and --loop each choose"},
        {{"--until-end", "--loop", "1"}, "--time, --until-end and --loop each choose"},
        {{"--until-end", "--dt", "0.1"}, "--until-end spaces the frames itself"},
        {{"--dt", "0.1", "--loop", "1"}, "--loop spaces the frames itself"},
    };
    for (const Case& c : cases) {
        const auto parsed = parse(c.args);
        ASSERT_FALSE(parsed.has_value()) << c.names;
        EXPECT_NE(parsed.error().find(c.names), std::string::npos) << parsed.error();
    }
}

}  // namespace
}  // namespace mote_tool
