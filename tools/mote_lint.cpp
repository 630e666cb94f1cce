// mote lint: every line of a .particle file that the reader ignores or falls back on.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/load_image.h"
#include "image/texture_path.h"
#include "src/effect/layered_effect.h"
#include "src/effect/particle_effect.h"
#include "src/effect/particle_lint.h"
#include "text/utf8.h"
#include "tools/canonical_form.h"
#include "tools/file_arguments.h"
#include "tools/subcommands.h"

namespace mote_tool {
namespace {

// Gathers findings about each file from two sources, the line checks of lint_particle and a trial
// load of every layer's texture, and prints them merged in line order. run_lint drives this for
// each file: it checks the encoding first, then merges, trims to k_shown_findings and prints, and
// with --strict adds one finding about canonical form. texture_findings pairs parsed layers with
// their line numbers and asks texture_problem about each. A single reported flag spans all files
// and decides between exit status 0 and 1.
constexpr std::string_view lint_usage =
    "usage: mote lint [--strict] FILE...\n"
    "\n"
    "Reports, as FILE:LINE: message, every line that the .particle reader ignores\n"
    "or whose value falls back: unknown sections and keys, top-level keys after a\n"
    "header, headers nested too deep, lines without a space, invalid numbers, shape\n"
    "parameters the shape does not take, skipped curve or gradient entries, and an\n"
    "image file named by 'texture' that cannot be drawn (missing, not an image,\n"
    "damaged or too large; its path is relative to the effect's folder, or to the\n"
    "working directory for standard input). In a file of layers, also keys before\n"
    "the first layer header, layers without a name or with a taken one, negative\n"
    "delays and layers past the 64th; findings inside a layer name it. After 1,000\n"
    "findings in one file, one line says how many more there are.\n"
    "\n"
    "  --strict     also report a file that is not in canonical form (one that\n"
    "               'mote fmt' would change), on the first line that differs\n"
    "\n"
    "Exit status: 0 when clean, 1 when anything was reported, 2 when a file could\n"
    "not be read (the other files are still checked).\n";

// The finding of a texture that names an image file which cannot be used: the preview and
// `mote render` draw "circle" in its place.
std::optional<std::string> texture_problem(const std::string& file, const std::string& texture) {
    // Built-in textures have no file behind them, so there is nothing to load.
    if (image_files::is_builtin_texture(texture)) {
        return std::nullopt;
    }
    // Stays empty for "-", since standard input has no folder that a relative texture path could
    // start from.
    std::optional<std::filesystem::path> effect_file;
    if (file != "-") {
        effect_file = file;
    }
    // The image is really loaded and then dropped, so a file that exists but cannot be decoded is
    // found too, not just a missing one.
    const auto image =
        image_files::load_image_file(image_files::texture_file_path(texture, effect_file));
    if (image) {
        return std::nullopt;
    }
    return image_files::error_message(image.error(), texture);
}

// The texture findings of every layer, each on the line of its layer's texture setting.
std::vector<brinmote::LintFinding> texture_findings(const std::string& file,
                                                    const std::string& bytes) {
    const brinmote::LayeredEffect effect = brinmote::LayeredEffect::parse(bytes);
    // Used in parallel with effect.layers: lines[k] must belong to layer k, which is why both are
    // derived from the same bytes.
    const std::vector<std::size_t> lines = brinmote::layer_texture_lines(bytes);
    // A lone layer gets the bare message, since naming it would not help to tell it from others.
    const bool named = !brinmote::is_lone_layer(effect);
    std::vector<brinmote::LintFinding> findings;
    for (std::size_t k = 0; k < effect.layers.size(); ++k) {
        const brinmote::EffectLayer& layer = effect.layers[k];
        // Disabled layers are checked as well, and two layers that share one bad texture give two
        // findings, each on its own line.
        if (auto problem = texture_problem(file, layer.emitter.texture)) {
            findings.push_back(
                {lines[k], named ? "layer '" + layer.name + "': " + *problem : *problem});
        }
    }
    return findings;
}

// A file of millions of bad lines is reported by its first findings and a count of the rest.
constexpr std::size_t k_shown_findings = 1000;

}  // namespace

int run_lint(std::span<char* const> args) {
    bool strict = false;
    const FileArguments arguments =
        parse_file_arguments(args, "mote lint", lint_usage, [&strict](std::string_view arg) {
            strict = strict || arg == "--strict";
            return arg == "--strict" ? OptionOutcome::Accepted : OptionOutcome::Unknown;
        });
    if (arguments.exit_status) {
        return *arguments.exit_status;
    }

    bool reported = false;
    const bool io_error = for_each_file_text(
        arguments.files, [&reported, strict](const std::string& file, const std::string& bytes) {
            if (!text::is_valid_utf8(bytes)) {
                // The document layer reads such a file as the default effect.
                std::printf("%s:1: not valid UTF-8, the whole file is ignored\n", file.c_str());
                reported = true;
                return;
            }
            brinmote::LintReport report = brinmote::lint_particle(bytes, k_shown_findings);
            std::vector<brinmote::LintFinding>& findings = report.findings;
            // Texture findings are appended and then sorted in by line. The sort is stable, so on
            // a shared line the reader's finding stays ahead of the texture's.
            if (auto textures = texture_findings(file, bytes); !textures.empty()) {
                findings.insert(findings.end(), textures.begin(), textures.end());
                std::ranges::stable_sort(findings, {}, &brinmote::LintFinding::line);
            }
            // lint_particle was given the same limit, but the texture findings can push the list
            // past it again. With 1,000 findings, more at 5 and 2 texture findings added, the list
            // holds 1,002; more becomes 7 and the last two by line are dropped.
            if (findings.size() > k_shown_findings) {
                report.more += findings.size() - k_shown_findings;
                findings.resize(k_shown_findings);
            }
            for (const brinmote::LintFinding& finding : findings) {
                std::printf("%s:%zu: %s\n", file.c_str(), finding.line, finding.message.c_str());
                reported = true;
            }
            if (report.more > 0) {
                std::printf("%s: \xE2\x80\xA6 and %zu more\n", file.c_str(), report.more);
            }
            // Zero means there is nothing to report, either because --strict is off or because no
            // line differs. This finding is printed after the others and is not counted against
            // the limit.
            if (const std::size_t line = strict ? first_non_canonical_line(bytes) : 0) {
                std::printf("%s:%zu: not in canonical form ('mote fmt -i' rewrites it)\n",
                            file.c_str(), line);
                reported = true;
            }
        });
    std::fflush(stdout);
    // A file that could not be read gives 2 even when other files had findings.
    return io_error ? 2 : (reported ? 1 : 0);
}

}  // namespace mote_tool
