// mote diff: the differences between two effects by meaning, not by line; also git's external
// diff driver.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/effect/float_text.h"
#include "src/effect_changes/effect_diff.h"
#include "src/effect_changes/effect_entries.h"
#include "tools/effect_file.h"
#include "tools/file_text.h"
#include "tools/png_output.h"
#include "tools/render_at_times.h"
#include "tools/render_options.h"
#include "tools/subcommands.h"

namespace mote_tool {
namespace {

// The numbers in this text repeat values set in code: the limits and defaults of `default_times`
// and `DiffOptions`. Change them together.
constexpr std::string_view diff_usage =
    "usage: mote diff [--frames T1,T2,...] [--out PREFIX] [--size WxH] A B\n"
    "\n"
    "Compares two effects by meaning: both are read as the editor reads them, and\n"
    "each key that differs is one line, grouped by layer and section, values in the\n"
    "canonical form (spellings the reader takes alike, such as 1.0 and 1, and lines\n"
    "in another order, are no difference):\n"
    "\n"
    "  emit.rate: 80 -> 120                a value changed\n"
    "  + emit.burst: 10                    a key only B writes\n"
    "  - emit.radius: 0.5                  a key only A writes\n"
    "  + layer sparks                      a layer only in B\n"
    "  - layer smoke                       a layer only in A\n"
    "  layer flames: moved 1 -> 2          a layer in another place\n"
    "  flames: size.curve: 0:1 1:0 -> 0:1 0.5:0.5 1:0   a key in layer flames\n"
    "\n"
    "Layers are matched by name; an empty value shows as \"\". A file without\n"
    "layers compared with one that has them is its layer \"layer 1\". /dev/null\n"
    "stands for no effect: everything in the other file is added or removed.\n"
    "\n"
    "  --frames T1,T2,...  also render both effects T seconds after they start, with\n"
    "                      mote render's default camera, and print the largest\n"
    "                      difference of any colour channel (0 to 255) per time;\n"
    "                      the default times with --out are 0.5,1,2\n"
    "  --out PREFIX        write an image PREFIX<T>.png per time: A, B and their\n"
    "                      per-pixel difference side by side (\"--out review/fire-\"\n"
    "                      gives review/fire-0.5.png ...)\n"
    "  --size WxH          the size of each of the three panels (default 512x512)\n"
    "\n"
    "As git's external diff driver (git passes PATH OLD-FILE OLD-HEX OLD-MODE\n"
    "NEW-FILE NEW-HEX NEW-MODE, and for a rename NEW-PATH and a summary), it prints\n"
    "\"diff --mote a/PATH b/PATH\" and the differences, and exits 0 whether or not\n"
    "they differ, as git asks of its drivers (for an unmerged path, which git\n"
    "names alone, \"* Unmerged path PATH\"):\n"
    "\n"
    "  .gitattributes:  *.particle diff=particle\n"
    "  git config diff.particle.command \"mote diff\"\n"
    "\n"
    "Exit status: 0 the effects are equal, 1 they differ, 2 a file could not be read\n"
    "(missing, a folder, a FIFO, too large) or an option could not be used.\n";

// In seconds. The error message for --frames in `parse_diff_options` spells this limit out as
// 3600.
constexpr float max_time = 3600.0f;
const std::vector<float> default_times{0.5f, 1.0f, 2.0f};

// `times` decides whether anything is rendered, and `out` whether images are written as well. With
// `times` alone, just the largest differences are printed. `parse_diff_options` sees to it that
// `out` never comes without `times`.
struct DiffOptions {
    std::vector<std::string> files;
    std::optional<std::vector<float>> times;
    std::optional<std::string> out;
    std::uint32_t width = 512;
    std::uint32_t height = 512;
};

void usage_error(std::string_view problem) {
    std::fprintf(stderr, "mote diff: %.*s (see 'mote diff --help')\n",
                 static_cast<int>(problem.size()), problem.data());
}

// Reads "0.5,1" by cutting at each comma: "0.5" is taken, four characters are removed, and "1" is
// the last piece as no comma follows. One bad piece rejects the whole list. A list that is
// returned holds at least one time, which `compare_frames` relies on.
std::optional<std::vector<float>> parse_times(std::string_view text) {
    std::vector<float> times;
    while (true) {
        const std::size_t comma = text.find(',');
        const auto time = brinmote::read_float(text.substr(0, comma));
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // rejected too.
        if (!time || !(*time >= 0.0f && *time <= max_time)) {
            return std::nullopt;
        }
        times.push_back(*time);
        if (comma == std::string_view::npos) {
            return times;
        }
        text.remove_prefix(comma + 1);
    }
}

// The options, or the exit status to end with at once.
std::expected<DiffOptions, int> parse_diff_options(std::span<char* const> args) {
    DiffOptions options;
    bool options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // A lone "-" and an empty argument count as files.
        if (options_done || arg.size() < 2 || arg.front() != '-') {
            options.files.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            std::fwrite(diff_usage.data(), 1, diff_usage.size(), stdout);
            return std::unexpected(0);
        }
        std::string_view value;
        const std::size_t equals = arg.find('=');
        // Without '=', `equals` is npos and the name is the whole argument. The first '=' splits,
        // so "--out=a=b" has the value "a=b".
        const std::string_view name = arg.substr(0, equals);
        // The name is checked before a value is looked for, so an unknown option is reported as
        // such and does not swallow the argument after it.
        if (name != "--frames" && name != "--out" && name != "--size") {
            usage_error("unknown option '" + std::string(arg) + "'");
            return std::unexpected(2);
        }
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The separate form takes the next argument even if it starts with '-', and the
            // increment keeps the loop from reading it again as a file.
            value = args[++i];
        } else {
            usage_error(std::string(name) + " needs a value");
            return std::unexpected(2);
        }
        if (name == "--frames") {
            options.times = parse_times(value);
            if (!options.times) {
                usage_error(
                    "--frames must be times in seconds from 0 to 3600 separated by "
                    "commas, not '" +
                    std::string(value) + "'");
                return std::unexpected(2);
            }
        } else if (name == "--out") {
            if (value.empty()) {
                usage_error("--out needs a file name prefix");
                return std::unexpected(2);
            }
            options.out = std::string(value);
        } else {
            // mote render's own reading of the size, with its limits.
            const std::vector<std::string_view> render_args{"-", "--out", "x.png", "--size", value};
            const auto render = parse_render_options(render_args);
            // Two levels to check: the outer one fails with a reason, while the inner one can be
            // empty without any, hence the message made here.
            if (!render || !*render) {
                usage_error(render ? "--size needs WxH" : render.error());
                return std::unexpected(2);
            }
            options.width = (*render)->width;
            options.height = (*render)->height;
        }
    }
    // An --out without --frames still needs times to render. An explicit --frames is kept, in
    // whichever order the two were given.
    if (options.out && !options.times) {
        options.times = default_times;
    }
    return options;
}

// A file's entries; /dev/null (git's side of an added or deleted file) is none.
struct Side {
    std::string path;
    std::optional<EffectFile> file;
};

// The outer optional is empty when reading failed, which has then been reported. A `Side` whose
// `file` is empty is a success that stands for no effect, so callers must test the two separately.
std::optional<Side> read_side(const std::string& path) {
    if (path == "/dev/null") {
        return Side{path, std::nullopt};
    }
    auto file = read_effect_file(path);
    if (!file) {
        report_file_error(path, "read file", file.error());
        return std::nullopt;
    }
    return Side{path, std::move(*file)};
}

// A | B | |A - B| side by side; the difference panel is opaque.
struct Comparison {
    std::vector<std::uint8_t> image;
    int largest = 0;
};

// Both images must be RGBA of `width` x `height`. `largest` covers alpha too, so a pixel that
// differs in alpha alone raises it although the difference panel shows that pixel black.
Comparison compare_images(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                          std::uint32_t width, std::uint32_t height) {
    Comparison result;
    result.image.resize(std::size_t{width} * 3 * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t from = (std::size_t{y} * width + x) * 4;
            // In pixels, like `x`: each output row is three panels wide. With width 2, pixel (1,
            // 1) is read from byte 12, `row` is 6, and it goes to pixels 7, 9 and 11 of the
            // output, at bytes 28, 36 and 44.
            const std::size_t row = std::size_t{y} * width * 3;
            for (int c = 0; c < 4; ++c) {
                const int difference = std::abs(int{a[from + c]} - int{b[from + c]});
                result.largest = std::max(result.largest, difference);
                result.image[(row + x) * 4 + c] = a[from + c];
                result.image[(row + width + x) * 4 + c] = b[from + c];
                result.image[(row + 2 * width + x) * 4 + c] =
                    c == 3 ? 255 : static_cast<std::uint8_t>(difference);
            }
        }
    }
    return result;
}

// Renders both effects at the times, prints the largest difference per time and writes the
// images. False when it failed (reported).
bool compare_frames(const DiffOptions& options, const Side& a, const Side& b) {
    RenderOptions render;
    render.width = options.width;
    render.height = options.height;
    const std::vector<float>& times = *options.times;
    std::vector<std::string> paths;
    if (options.out) {
        for (const float time : times) {
            // `paths` runs parallel to `times`, so the loop below can use one index for both. A
            // prefix of "review/fire-" and a time of 0.5 give "review/fire-0.5.png".
            paths.push_back(*options.out + brinmote::float_text(time) + ".png");
            if (const auto problem = check_output(paths.back())) {
                report_file_error(problem->path, "write", problem->reason);
                return false;
            }
        }
    }
    std::optional<PngWriter> writer;
    if (options.out) {
        // `paths` is not empty here, because an accepted list of times has at least one entry.
        auto created = PngWriter::create(paths.front());
        if (!created) {
            report_file_error(created.error().path, "write", created.error().reason);
            return false;
        }
        writer.emplace(std::move(*created));
    }
    // Stands in for a /dev/null side, so an added or deleted effect is compared with the picture
    // of a default one.
    const brinmote::LayeredEffect none;
    const auto images_a = render_at_times(a.file ? a.file->effect : none, a.path, render, times);
    // When the first rendering failed, its error is copied and the second is skipped. The message
    // below then comes from `images_a`, or from `images_b` if that one alone failed.
    const auto images_b =
        images_a ? render_at_times(b.file ? b.file->effect : none, b.path, render, times)
                 : images_a;
    if (!images_a || !images_b) {
        const std::string& problem = images_a ? images_b.error() : images_a.error();
        std::fprintf(stderr, "mote diff: %s\n", problem.c_str());
        return false;
    }
    for (std::size_t i = 0; i < times.size(); ++i) {
        const Comparison comparison =
            compare_images((*images_a)[i], (*images_b)[i], render.width, render.height);
        const std::string time = brinmote::float_text(times[i]);
        if (writer) {
            // The image is three panels wide, so the width passed here must match the layout that
            // `compare_images` builds.
            auto staged =
                writer->stage(paths[i], comparison.image, render.width * 3, render.height);
            if (!staged) {
                report_file_error(staged.error().path, "write", staged.error().reason);
                return false;
            }
            std::printf("frame %s: largest difference %d (%s)\n", time.c_str(), comparison.largest,
                        paths[i].c_str());
        } else {
            std::printf("frame %s: largest difference %d\n", time.c_str(), comparison.largest);
        }
    }
    if (writer) {
        // Committed once, after every image has been staged: a failure at a later time returns
        // before this point.
        auto committed = writer->commit();
        if (!committed) {
            report_file_error(committed.error().path, "write", committed.error().reason);
            return false;
        }
    }
    return true;
}

}  // namespace

// Prints the differences in meaning first and then, if asked, those of the rendered frames. The
// status for equal or different depends on the entries alone; frames change it only by failing.
int run_diff(std::span<char* const> args) {
    const auto options = parse_diff_options(args);
    if (!options) {
        return options.error();
    }
    const std::vector<std::string>& files = options->files;
    // git names an unmerged path alone; it marks the runs of its drivers with these counters.
    if (files.size() == 1 && std::getenv("GIT_DIFF_PATH_TOTAL") != nullptr) {
        std::printf("* Unmerged path %s\n", files[0].c_str());
        return 0;
    }
    // git's external diff: PATH OLD-FILE OLD-HEX OLD-MODE NEW-FILE NEW-HEX NEW-MODE, with
    // NEW-PATH and a summary after them for a rename.
    const bool from_git = files.size() == 7 || files.size() == 9;
    if (files.size() != 2 && !from_git) {
        usage_error("takes two files, A and B");
        return 2;
    }
    // Git's old file is the second argument and its new file the fifth. Both sides are read before
    // either is tested, so two unreadable files are both reported in one run.
    const auto a = read_side(from_git ? files[1] : files[0]);
    const auto b = read_side(from_git ? files[4] : files[1]);
    if (!a || !b) {
        return 2;
    }
    effect_changes::EffectEntries before =
        a->file ? effect_changes::effect_entries(a->file->effect) : effect_changes::EffectEntries{};
    effect_changes::EffectEntries after =
        b->file ? effect_changes::effect_entries(b->file->effect) : effect_changes::EffectEntries{};
    // An absent side is derived from the other side's entries, so both must have been built by
    // now. With /dev/null on both sides, each starts out empty.
    if (!a->file) {
        before = effect_changes::no_entries_like(after);
    }
    if (!b->file) {
        after = effect_changes::no_entries_like(before);
    }
    const std::vector<std::string> lines = effect_changes::describe_differences(before, after);
    if (from_git) {
        // For a rename the eighth argument is the new path; otherwise both names are the same.
        std::printf("diff --mote a/%s b/%s\n", files[0].c_str(),
                    (files.size() == 9 ? files[7] : files[0]).c_str());
    }
    for (const std::string& line : lines) {
        std::printf("%s\n", line.c_str());
    }
    // Status 2 applies under git as well, since a failed rendering is a real failure and not a
    // difference.
    if (options->times && !compare_frames(*options, *a, *b)) {
        return 2;
    }
    // git takes any other status from its driver for a failure.
    return from_git || lines.empty() ? 0 : 1;
}

}  // namespace mote_tool
