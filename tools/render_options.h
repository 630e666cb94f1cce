#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mote_tool {

// What `mote render` was asked to do.
struct RenderOptions {
    std::string input;
    std::string output;        // a PNG path, "%d" standing for the frame number
    std::uint32_t frames = 1;  // frames written after the warm-up second
    float dt = 1.0f / 60.0f;   // simulation step between frames, seconds
    std::uint32_t width = 512;
    std::uint32_t height = 512;
    std::array<float, 4> background{0.04f, 0.05f, 0.08f, 1.0f};  // straight RGBA
    std::optional<std::array<std::uint32_t, 2>> sheet;           // columns, rows
    bool grid = false;     // draw the ground grid under the effect
    bool outline = false;  // draw the emitter shape's outline at the emitter
    // The editor's orbit camera: angles in radians, the distance from the point it looks at.
    float yaw = 0.0f;
    float pitch = 0.35f;
    float distance = 5.0f;
    std::array<float, 3> target{0.0f, 0.5f, 0.0f};
    // Fit the distance and target to the effect's particles over all rendered frames; the
    // default for --sheet unless --distance or --target is given.
    bool frame_effect = false;
    std::size_t threads = 0;  // sharing the particle work; 0: one per core
    // A PNG the one rendered image must match, every channel of every pixel within `tolerance`
    // (of 255).
    std::optional<std::string> compare;
    int tolerance = 2;
    // When the frames are: the first at `time` seconds, exactly (the state after round(time x
    // 60) fixed steps), the others `dt` apart; or spread from the first particle's birth to the
    // last one's death (`until_end`); or one seamless period of `loop` seconds.
    double time = 1.0;
    bool until_end = false;
    float loop = 0.0f;  // 0: no loop
};

// Reads the arguments after the subcommand's name. The error is one line naming the problem.
// `--help` yields no options and no error: the caller prints the usage.
std::expected<std::optional<RenderOptions>, std::string> parse_render_options(
    std::span<const std::string_view> args);

// The file name of frame `frame`: every "%d" of the pattern replaced by the number.
std::string frame_path(std::string_view pattern, std::uint32_t frame);

extern const std::string_view k_render_usage;

}  // namespace mote_tool
