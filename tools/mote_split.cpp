// mote split: writes each layer of an effect as an effect file of its own.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "src/effect/layered_effect.h"
#include "src/effect_documents/particle_file_format.h"
#include "tools/file_text.h"
#include "tools/new_file.h"
#include "tools/subcommands.h"

namespace mote_tool {
namespace {

// Loads an effect and saves each of its layers as the text of a one-layer effect, in a file named
// after the layer. run_split works in phases: read the arguments, load the file, choose and check
// the paths, make the folder, then write. paths[k] belongs to effect.layers[k], which ties the
// naming phase to the writing phase.
constexpr std::string_view split_usage =
    "usage: mote split FILE DIR [--force]\n"
    "\n"
    "Writes each layer of the effect in FILE to DIR/NAME.particle, NAME being the layer's\n"
    "name (a \"/\" in it becomes \"_\"). Each file holds the one layer with its seed, delay\n"
    "and offset, so it looks as it did in the effect; 'mote combine' joins them again.\n"
    "A layer in the effect's place on the spawn's own seed is written without a layer\n"
    "header. DIR is made if it does not exist. Prints the files written.\n"
    "\n"
    "  --force   replace files that exist (their contents are kept as their backups)\n"
    "\n"
    "Nothing is written when any file exists without --force. Exit status: 0 when\n"
    "written, 2 for bad arguments or a file that could not be read or written.\n";

void usage_error(std::string_view message) {
    std::fprintf(stderr, "mote split: %.*s (see 'mote split --help')\n",
                 static_cast<int>(message.size()), message.data());
}

// A file name for a layer name: one path component, never "." or "..".
std::string file_stem(std::string name) {
    // A slash would split the name into folders, so "../a" becomes ".._a" and stays one component.
    // A null byte would cut the path short in C calls.
    for (char& c : name) {
        if (c == '/' || c == '\0') {
            c = '_';
        }
    }
    // The name can be empty here when neither the layer nor the input path supplies one.
    if (name.empty() || name == "." || name == "..") {
        name = "layer";
    }
    return name;
}

}  // namespace

// Arguments are handled in order, so an unknown option ahead of --help is reported and returns 2.
int run_split(std::span<char* const> args) {
    std::vector<std::string> positional;
    bool force = false;
    for (const std::string_view arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(split_usage.data(), stdout);
            return 0;
        }
        if (arg == "--force") {
            force = true;
        } else if (arg.size() > 1 && arg.front() == '-') {
            usage_error("unknown option '" + std::string(arg) + "'");
            return 2;
        } else {
            positional.emplace_back(arg);
        }
    }
    if (positional.size() != 2) {
        usage_error("needs FILE and DIR");
        return 2;
    }
    const std::string& file = positional[0];
    const std::filesystem::path folder = positional[1];
    const auto bytes = read_file_text(file);
    if (!bytes) {
        report_file_error(file, "read file", bytes.error());
        return 2;
    }
    using Format = document_state::FileFormat<brinmote::LayeredEffect>;
    const brinmote::LayeredEffect effect = *Format::load(*bytes, file);

    // Names first, so that nothing is written when any is taken.
    const std::string fallback = std::filesystem::path(file).stem().string();
    std::vector<std::string> paths;
    for (const brinmote::EffectLayer& layer : effect.layers) {
        // An unnamed layer takes the input's stem: `fx/spark.particle` gives `spark`.
        const std::string stem = file_stem(layer.name.empty() ? fallback : layer.name);
        std::string path = (folder / (stem + ".particle")).string();
        // Layers may share a name: two called "smoke" give "smoke.particle" and "smoke
        // 2.particle". The search repeats because another layer may itself be called "smoke 2".
        for (int n = 2; std::ranges::find(paths, path) != paths.end(); ++n) {
            path = (folder / (stem + ' ' + std::to_string(n) + ".particle")).string();
        }
        if (something_at(path) && !force) {
            std::fprintf(stderr, "mote split: %s: already exists (--force replaces it)\n",
                         path.c_str());
            return 2;
        }
        paths.push_back(std::move(path));
    }
    std::error_code error;
    // A folder that already exists is not an error, so only the error code is checked, not the
    // returned bool.
    std::filesystem::create_directories(folder, error);
    if (error) {
        report_file_error(folder.string(), "make folder", error.message());
        return 2;
    }
    for (std::size_t k = 0; k < effect.layers.size(); ++k) {
        brinmote::LayeredEffect alone;
        alone.layers = {effect.layers[k]};
        // Without a header when nothing but its name would be lost: the file names it.
        brinmote::LayeredEffect unnamed = alone;
        // Cleared on a copy, because `alone` must keep the name for when the test below fails.
        unnamed.layers[0].name.clear();
        const std::string text =
            brinmote::to_text(brinmote::is_lone_layer(unnamed) ? unnamed : alone);
        // The path is checked again inside, so without force a file that appeared since the naming
        // phase is still refused.
        const auto written = write_new_file(paths[k], text, force);
        if (!written) {
            report_file_error(paths[k], "write file", written.error());
            return 2;
        }
        // Printed after each write, so the list holds only finished files, even when a later one
        // fails.
        std::printf("%s\n", paths[k].c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 2;
}

}  // namespace mote_tool
