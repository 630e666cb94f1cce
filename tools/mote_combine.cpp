// mote combine: joins effect files into one effect of layers, each looking as it did alone.

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/effect/layered_effect.h"
#include "src/effect_documents/particle_file_format.h"
#include "tools/file_text.h"
#include "tools/new_file.h"
#include "tools/subcommands.h"

namespace mote_tool {
namespace {

// `run_combine` prints this with fputs, which relies on the literal's terminating null; a view cut
// from a longer text would not do.
constexpr std::string_view combine_usage =
    "usage: mote combine FILE... -o OUT [--force]\n"
    "\n"
    "Writes one effect whose layers are the layers of the FILEs, in order. A file without\n"
    "layers, or with one, becomes a layer named after the file (flames.particle: \"flames\");\n"
    "the layers of a file with several are named after the file and the layer (\"fire\n"
    "smoke\"). Every layer keeps its seed, offset, delay and whether it is enabled, so\n"
    "each looks as it did alone.\n"
    "\n"
    "  -o OUT    the file to write, atomically\n"
    "  --force   replace OUT if it exists (its contents are kept as its backup)\n"
    "\n"
    "Exit status: 0 when written, 2 for bad arguments or a file that could not be read\n"
    "or written.\n";

void usage_error(std::string_view message) {
    std::fprintf(stderr, "mote combine: %.*s (see 'mote combine --help')\n",
                 static_cast<int>(message.size()), message.data());
}

}  // namespace

// Works in three stages: reads the arguments, gathers the layers of every file in memory, then
// writes once. Any failure before the write returns 2 with the output untouched.
int run_combine(std::span<char* const> args) {
    std::vector<std::string> files;
    std::string output;
    bool force = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(combine_usage.data(), stdout);
            return 0;
        }
        if (arg == "-o") {
            if (i + 1 == args.size()) {
                usage_error("missing file after -o");
                return 2;
            }
            // Takes the next argument whatever it looks like, even one starting with '-'. When -o
            // is repeated, the last one counts.
            output = args[++i];
        } else if (arg == "--force") {
            // There is no "--" here to end the options, so a file whose name starts with '-' has
            // to be given as "./-name". A lone "-" falls through to the files.
            force = true;
        } else if (arg.size() > 1 && arg.front() == '-') {
            usage_error("unknown option '" + std::string(arg) + "'");
            return 2;
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.empty() || output.empty()) {
        usage_error(files.empty() ? "no FILE given" : "no -o OUT given");
        return 2;
    }
    // Checked before any input is read, so a refused output costs no work. `force` is passed on to
    // `write_new_file` as well.
    if (something_at(output) && !force) {
        std::fprintf(stderr, "mote combine: %s: already exists (--force replaces it)\n",
                     output.c_str());
        return 2;
    }

    using Format = document_state::FileFormat<brinmote::LayeredEffect>;
    brinmote::LayeredEffect combined;
    // Drops any layers a default effect starts with, so that the result holds just those of the
    // files.
    combined.layers.clear();
    for (const std::string& file : files) {
        const auto bytes = read_file_text(file);
        if (!bytes) {
            report_file_error(file, "read file", bytes.error());
            return 2;
        }
        const std::string stem = std::filesystem::path(file).stem().string();
        brinmote::LayeredEffect effect = *Format::load(*bytes, file);
        // Decided per file, before the loop renames anything: "flames.particle" with one layer
        // gives "flames", while "fire.particle" with layers "smoke" and "sparks" gives "fire
        // smoke" and "fire sparks".
        const bool one = effect.layers.size() == 1;
        for (brinmote::EffectLayer& layer : effect.layers) {
            // The seed stays as it is: a renamed layer draws what it drew before.
            layer.name = one ? stem : stem + ' ' + layer.name;
            // Moving is fine because `effect` is this iteration's own copy. Appending keeps the
            // order of the command line, then the order within each file.
            combined.layers.push_back(std::move(layer));
        }
    }
    // The limit applies to the sum over all files, so it is checked once they are all read and
    // before anything is written.
    if (combined.layers.size() > brinmote::max_layers) {
        std::fprintf(stderr, "mote combine: %zu layers, but an effect holds at most %zu\n",
                     combined.layers.size(), brinmote::max_layers);
        return 2;
    }
    const auto written = write_new_file(output, brinmote::to_text(combined), force);
    if (!written) {
        report_file_error(output, "write file", written.error());
        return 2;
    }
    return 0;
}

}  // namespace mote_tool
