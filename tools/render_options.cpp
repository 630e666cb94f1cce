/*
 * Turns the arguments of `mote render` into one RenderOptions or a message saying what is wrong.
 * Arguments are read left to right; small parsers turn each text into a value or nothing, and the
 * range of a single option is checked where it is read. Rules that join several options wait until
 * the loop is over, so the order of the arguments does not matter to them. frame_path later fills
 * in the numbered output names whose "%d" the parser insisted on.
 */
#include "tools/render_options.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "tools/step_option.h"
#include "tools/thread_option.h"

namespace mote_tool {
namespace {

// Larger targets exceed what every WebGPU device must support.
constexpr std::uint32_t k_max_dimension = 8192;
// A flipbook is one image held in memory and written as one PNG.
constexpr std::uint64_t k_max_sheet_pixels = std::uint64_t{8192} * 8192;
// Also caps the cells of a sheet when --frames is left out, because the cell count then becomes
// the frame count.
constexpr std::uint32_t k_max_frames = 100000;
// The editor's limits of the orbit camera.
constexpr float k_pitch_limit = 1.4f;
// The messages for pitch, distance, time and loop, like the usage text, spell their limits out as
// plain numbers. Changing one of these constants means changing those texts too.
constexpr float k_min_distance = 0.5f;
constexpr float k_max_distance = 50.0f;
// Exact times are counted in fixed steps from the spawn: an hour of them at most.
constexpr double k_max_time = 3600.0;
constexpr float k_max_loop = 600.0f;

// Takes the text only if all of it is one number: "12" gives 12, while "12px" stops early and is
// refused. from_chars accepts no sign or leading space for an unsigned value, and 4294967296 is
// out of range for 32 bits, so these give nothing as well.
std::optional<std::uint32_t> parse_count(std::string_view text) {
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// As strict as parse_count about leftover text. from_chars also reads "inf" and "nan", hence the
// test for a finite value: a NaN would slip through range checks written as `< low || > high`,
// since both comparisons are false for it.
std::optional<float> parse_float(std::string_view text) {
    float value = 0.0f;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// A time in seconds, read in double precision: the fixed step it rounds to is then the one the
// decimal text means.
std::optional<double> parse_seconds(std::string_view text) {
    double value = 0.0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Returns at least one part and keeps empty ones, so "1,,3" gives "1", "" and "3", and a trailing
// separator adds an empty part. Callers can therefore trust the count of parts and leave empty
// parts to the number parsers, which refuse them. The parts are views into `text` and must not
// outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

// "WxH" or "COLSxROWS": two positive counts.
std::optional<std::array<std::uint32_t, 2>> parse_pair(std::string_view text) {
    std::vector<std::string_view> parts = split(text, 'x');
    // "4x3" gives two parts; "4" gives one and "4x3x2" three, so both are refused. The separator
    // is a lower-case x only.
    if (parts.size() != 2) {
        return std::nullopt;
    }
    std::optional<std::uint32_t> first = parse_count(parts[0]);
    std::optional<std::uint32_t> second = parse_count(parts[1]);
    if (!first || !second || *first == 0 || *second == 0) {
        return std::nullopt;
    }
    return std::array<std::uint32_t, 2>{*first, *second};
}

std::optional<std::array<float, 4>> parse_colour(std::string_view text) {
    std::vector<std::string_view> parts = split(text, ',');
    if (parts.size() != 3 && parts.size() != 4) {
        return std::nullopt;
    }
    // Alpha starts at 1 and is overwritten only by a fourth part: "0.2,0.4,0.6" is an opaque
    // colour, "0.2,0.4,0.6,0" a fully transparent one.
    std::array<float, 4> colour{0.0f, 0.0f, 0.0f, 1.0f};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::optional<float> value = parse_float(parts[i]);
        if (!value || *value < 0.0f || *value > 1.0f) {
            return std::nullopt;
        }
        colour[i] = *value;
    }
    return colour;
}

// "X,Y,Z": three finite numbers.
std::optional<std::array<float, 3>> parse_point(std::string_view text) {
    std::vector<std::string_view> parts = split(text, ',');
    if (parts.size() != 3) {
        return std::nullopt;
    }
    std::array<float, 3> point{};
    for (std::size_t i = 0; i < 3; ++i) {
        std::optional<float> value = parse_float(parts[i]);
        if (!value) {
            return std::nullopt;
        }
        point[i] = *value;
    }
    return point;
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Why the comparison asked for cannot be made, if it cannot: one golden image is one output
// image, a single frame or a sheet.
std::optional<std::string> comparison_problem(const RenderOptions& options, bool tolerance_given) {
    if (!options.compare) {
        return tolerance_given ? std::optional<std::string>("--tolerance needs --compare GOLDEN")
                               : std::nullopt;
    }
    // A sheet passes whatever its number of frames, because they all end up in one image. Without
    // a sheet the frame count decides, so --frames 1 is accepted and --frames 2 is not.
    if (!options.sheet && options.frames > 1) {
        return "--compare needs one image: one frame or a --sheet, not " +
               std::to_string(options.frames) + " frames";
    }
    return std::nullopt;
}

}  // namespace

const std::string_view k_render_usage =
    "usage: mote render FILE --out PATH [--frames N] [--dt S] [--size WxH]\n"
    "                   [--background R,G,B,A] [--sheet COLSxROWS] [--yaw RAD] [--pitch RAD]\n"
    "                   [--distance D] [--target X,Y,Z] [--frame-effect] [--grid] [--outline]\n"
    "                   [--threads N] [--time T | --until-end | --loop SECONDS]\n"
    "                   [--compare GOLDEN [--tolerance N]]\n"
    "Renders a .particle effect headlessly as the editor's preview shows it (emitter at the\n"
    "origin, the editor's orbit camera) and writes PNG files with straight alpha.\n"
    "  --out PATH              PNG to write; with several frames PATH holds %d, replaced by\n"
    "                          the frame number (0, 1, ...)\n"
    "  --frames N              frames to write, one simulation step apart (default 1; with\n"
    "                          --sheet, COLS x ROWS)\n"
    "  --dt S                  simulation step in seconds, 0.0001 to 10 (default 1/60)\n"
    "                          between frames after the first\n"
    "  --time T                the first frame shows the effect exactly T seconds after it\n"
    "                          started: after round(T x 60) steps of 1/60 s, as 'mote sim'\n"
    "                          counts them (default 1, at most 3600)\n"
    "  --until-end             for an effect that ends: frames spread evenly from the first\n"
    "                          particle's birth to the last particle's death\n"
    "  --loop SECONDS          for a looping effect: frames of one period of SECONDS (at most\n"
    "                          600) after the effect has settled, the last quarter cross-faded\n"
    "                          with the frames one period earlier, so that the last frame\n"
    "                          leads into the first\n"
    "  --size WxH              pixel size of one frame (default 512x512; at most 8192, or\n"
    "                          the GPU's own limit where that is lower)\n"
    "  --background R,G,B,A    clear colour in 0..1 (default 0.04,0.05,0.08,1); alpha 0 gives\n"
    "                          a transparent background\n"
    "  --sheet COLSxROWS       tile all frames left to right, top to bottom into one PNG;\n"
    "                          fits the camera to the effect unless --distance or --target\n"
    "                          is given\n"
    "  --yaw RAD               orbit angle around the vertical axis (default 0)\n"
    "  --pitch RAD             orbit angle above the horizon, -1.4 to 1.4 (default 0.35)\n"
    "  --distance D            camera distance from the target, 0.5 to 50 (default 5)\n"
    "  --target X,Y,Z          the point the camera orbits and looks at (default 0,0.5,0)\n"
    "  --frame-effect          fit distance and target to the effect's particles over all\n"
    "                          rendered frames, so that nothing is cut off\n"
    "  --grid                  draw the ground grid, lines one unit apart on y = 0\n"
    "  --outline               draw the outline of the emitter's shape\n"
    "  --threads N             at most N threads share the particle work, 1 to 256 (default:\n"
    "                          one per core); each frame size is timed now and then on one\n"
    "                          thread and on N, and the faster is kept; every count draws the\n"
    "                          same frames\n"
    "  --compare GOLDEN        compare the image written (one frame, or the --sheet) with the\n"
    "                          PNG GOLDEN pixel by pixel; exit status 1 when a channel of any\n"
    "                          pixel differs by more than the tolerance, with a summary on\n"
    "                          standard output and an image of the differences (red) written\n"
    "                          beside --out as <name>.diff.png; 2 when GOLDEN cannot be read or\n"
    "                          its size is not the image's\n"
    "  --tolerance N           with --compare: the difference allowed per channel, 0 to 255\n"
    "                          (default 2)\n"
    "An image file named by the effect's texture is read relative to FILE's folder; one that\n"
    "cannot be used is reported on standard error and drawn as \"circle\".\n";

// There are three outcomes: options to render with, an empty optional when help was asked for, or
// an error message. A caller must test the inner optional before using it. The first problem found
// ends the parse, so a bad argument ahead of --help is reported instead of the help.
std::expected<std::optional<RenderOptions>, std::string> parse_render_options(
    std::span<const std::string_view> args) {
    RenderOptions options;
    // These flags remember that an option was typed, which its value cannot show when someone
    // types the default. An option given twice keeps its last value, and its flag stays set.
    bool frames_given = false;
    bool output_given = false;
    bool frame_given = false;
    bool camera_placed = false;  // --distance or --target
    bool tolerance_given = false;
    bool time_given = false;
    bool dt_given = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            return std::optional<RenderOptions>{};
        }
        if (arg == "--frame-effect") {
            frame_given = true;
            continue;
        }
        // Anything not starting with two dashes is the input file, so a name with a single leading
        // dash is taken as a file too, except -h, which was handled above.
        if (!arg.starts_with("--")) {
            if (!options.input.empty()) {
                return std::unexpected("unexpected argument " + quoted(arg) +
                                       " (only one input file)");
            }
            options.input = std::string(arg);
            continue;
        }
        if (arg == "--grid") {
            options.grid = true;
            continue;
        }
        if (arg == "--outline") {
            options.outline = true;
            continue;
        }
        if (arg == "--until-end") {
            options.until_end = true;
            continue;
        }
        // Every option from here on takes a value. A new option without one must be handled above
        // this point, or it would swallow the argument after it.
        if (i + 1 >= args.size()) {
            return std::unexpected(std::string(arg) + " needs a value");
        }
        // The value is taken as it stands, even with a leading dash, which is what lets "--pitch
        // -0.5" and "--target -1,0,2" work. The increment makes the loop skip it.
        std::string_view value = args[++i];
        if (arg == "--out") {
            if (value.empty()) {
                return std::unexpected("--out needs a file name");
            }
            options.output = std::string(value);
            output_given = true;
        } else if (arg == "--frames") {
            std::optional<std::uint32_t> frames = parse_count(value);
            if (!frames || *frames == 0 || *frames > k_max_frames) {
                return std::unexpected("--frames must be a whole number from 1 to " +
                                       std::to_string(k_max_frames) + ", not " + quoted(value));
            }
            options.frames = *frames;
            frames_given = true;
        } else if (arg == "--dt") {
            std::optional<float> dt = parse_float(value);
            if (!dt || !is_valid_step(*dt)) {
                return std::unexpected(std::string(k_step_rule) + ", not " + quoted(value));
            }
            options.dt = *dt;
            dt_given = true;
        } else if (arg == "--size") {
            std::optional<std::array<std::uint32_t, 2>> size = parse_pair(value);
            if (!size || (*size)[0] > k_max_dimension || (*size)[1] > k_max_dimension) {
                return std::unexpected("--size must be WxH with both from 1 to " +
                                       std::to_string(k_max_dimension) + ", not " + quoted(value));
            }
            options.width = (*size)[0];
            options.height = (*size)[1];
        } else if (arg == "--background") {
            std::optional<std::array<float, 4>> colour = parse_colour(value);
            if (!colour) {
                return std::unexpected("--background must be R,G,B,A with each from 0 to 1, not " +
                                       quoted(value));
            }
            options.background = *colour;
        } else if (arg == "--sheet") {
            std::optional<std::array<std::uint32_t, 2>> sheet = parse_pair(value);
            if (!sheet) {
                return std::unexpected("--sheet must be COLSxROWS with both at least 1, not " +
                                       quoted(value));
            }
            options.sheet = *sheet;
        } else if (arg == "--yaw") {
            std::optional<float> yaw = parse_float(value);
            if (!yaw) {
                return std::unexpected("--yaw must be a number of radians, not " + quoted(value));
            }
            options.yaw = *yaw;
        } else if (arg == "--pitch") {
            std::optional<float> pitch = parse_float(value);
            // Both ends are allowed: the text "1.4" reads as the same float as the limit. The
            // limit is short of a quarter turn (about 1.571), which keeps the camera off the
            // vertical axis.
            if (!pitch || *pitch < -k_pitch_limit || *pitch > k_pitch_limit) {
                return std::unexpected("--pitch must be from -1.4 to 1.4 radians, not " +
                                       quoted(value));
            }
            options.pitch = *pitch;
        } else if (arg == "--distance") {
            std::optional<float> distance = parse_float(value);
            if (!distance || *distance < k_min_distance || *distance > k_max_distance) {
                return std::unexpected("--distance must be from 0.5 to 50, not " + quoted(value));
            }
            options.distance = *distance;
            camera_placed = true;
        } else if (arg == "--target") {
            std::optional<std::array<float, 3>> target = parse_point(value);
            if (!target) {
                return std::unexpected("--target must be X,Y,Z, not " + quoted(value));
            }
            options.target = *target;
            camera_placed = true;
        } else if (arg == "--time") {
            std::optional<double> time = parse_seconds(value);
            if (!time || *time < 0.0f || *time > k_max_time) {
                return std::unexpected("--time must be a number of seconds from 0 to 3600, not " +
                                       quoted(value));
            }
            options.time = *time;
            time_given = true;
        } else if (arg == "--loop") {
            std::optional<float> loop = parse_float(value);
            // The shortest period is one step of 1/60 s. An accepted period is thus above 0, and
            // the checks after the loop use `loop > 0` as the sign that the option was given.
            if (!loop || *loop < 1.0f / 60.0f || *loop > k_max_loop) {
                return std::unexpected("--loop must be a period of seconds from 1/60 to 600, not " +
                                       quoted(value));
            }
            options.loop = *loop;
        } else if (arg == "--threads") {
            const std::optional<std::size_t> threads = read_threads(value);
            if (!threads) {
                return std::unexpected(std::string(k_threads_rule) + ", not " + quoted(value));
            }
            options.threads = *threads;
        } else if (arg == "--compare") {
            if (value.empty()) {
                return std::unexpected("--compare needs a file name");
            }
            options.compare = std::string(value);
        } else if (arg == "--tolerance") {
            // parse_count refuses a minus sign, so only the upper end needs a test: 255 is the
            // largest difference an 8-bit channel can have.
            std::optional<std::uint32_t> tolerance = parse_count(value);
            if (!tolerance || *tolerance > 255) {
                return std::unexpected("--tolerance must be a whole number from 0 to 255, not " +
                                       quoted(value));
            }
            options.tolerance = static_cast<int>(*tolerance);
            tolerance_given = true;
        } else {
            return std::unexpected("unknown option " + quoted(arg));
        }
    }
    // Tests the typed flag rather than options.frame_effect, which is worked out further down and
    // may also be set by a sheet. A sheet with --distance is allowed and simply is not framed.
    if (frame_given && camera_placed) {
        return std::unexpected(
            std::string("--frame-effect chooses the distance and target: leave out --distance "
                        "and --target"));
    }
    // Adds up how many of the three were given: --time with --loop makes 2 and is refused, while
    // none at all makes 0 and is fine.
    if (int(time_given) + int(options.until_end) + int(options.loop > 0.0f) > 1) {
        return std::unexpected(
            std::string("--time, --until-end and --loop each choose the frames' times: give one"));
    }
    // Checked after the clash above, so at most one of the two is set here and the message names
    // the right one.
    if (dt_given && (options.until_end || options.loop > 0.0f)) {
        return std::unexpected(std::string(options.until_end ? "--until-end" : "--loop") +
                               " spaces the frames itself: leave out --dt");
    }
    // A cropped flipbook is spoilt, so a sheet is framed unless the camera was placed by hand.
    options.frame_effect = frame_given || (options.sheet.has_value() && !camera_placed);

    if (options.input.empty()) {
        return std::unexpected(std::string("missing the input FILE"));
    }
    if (!output_given) {
        return std::unexpected(std::string("missing --out PATH"));
    }
    if (auto problem = comparison_problem(options, tolerance_given)) {
        return std::unexpected(std::move(*problem));
    }
    if (options.sheet) {
        // A 4x3 sheet has 12 cells. Without --frames it gets 12 frames; --frames 10 leaves two
        // cells empty, and --frames 13 is refused.
        std::uint64_t cells = std::uint64_t{(*options.sheet)[0]} * (*options.sheet)[1];
        if (!frames_given) {
            // The cell count must be within the frame limit before it is narrowed to 32 bits
            // below.
            if (cells > k_max_frames) {
                return std::unexpected(std::string("--sheet has more cells than frames allowed"));
            }
            options.frames = static_cast<std::uint32_t>(cells);
        } else if (options.frames > cells) {
            return std::unexpected(std::to_string(options.frames) + " frames do not fit a " +
                                   std::to_string((*options.sheet)[0]) + "x" +
                                   std::to_string((*options.sheet)[1]) + " sheet");
        }
        std::uint64_t pixels = std::uint64_t{options.width} * (*options.sheet)[0] * options.height *
                               (*options.sheet)[1];
        // The limit is on the total, not on either side: 32x1 frames of 512x512 make an image
        // 16384 wide but only 8388608 pixels, which passes. An 8x8 sheet of 1024x1024 frames meets
        // the limit of 67108864 exactly and passes too.
        if (pixels > k_max_sheet_pixels) {
            return std::unexpected(std::string("the sheet image would be too large"));
        }
    } else if (options.frames > 1 && options.output.find("%d") == std::string::npos) {
        // Without "%d" frame_path would give the same name for every frame. One frame or a sheet
        // needs no number, so neither is held to this.
        return std::unexpected("--out must hold %d to number " + std::to_string(options.frames) +
                               " frames");
    }
    return std::optional<RenderOptions>{std::move(options)};
}

// Replaces every "%d", not just the first: "a%d/b%d.png" with frame 7 becomes "a7/b7.png". The
// number is not padded, and no format function is involved, so any other percent sign is copied as
// it is. A pattern without "%d" comes back unchanged.
std::string frame_path(std::string_view pattern, std::uint32_t frame) {
    std::string path;
    std::string number = std::to_string(frame);
    while (true) {
        std::size_t at = pattern.find("%d");
        path += pattern.substr(0, at);
        // With no "%d" left, `at` is npos and the substr above has already appended the whole
        // rest.
        if (at == std::string_view::npos) {
            return path;
        }
        path += number;
        pattern.remove_prefix(at + 2);
    }
}

}  // namespace mote_tool
