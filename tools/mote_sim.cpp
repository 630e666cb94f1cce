// mote sim: runs an effect headless and prints how many particles live after each step.

#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "src/effect/float_text.h"
#include "src/effect/particle_system.h"
#include "src/effect/particle_threads.h"
#include "src/effect_documents/particle_file_format.h"
#include "tools/file_text.h"
#include "tools/step_option.h"
#include "tools/subcommands.h"
#include "tools/thread_option.h"

namespace mote_tool {
namespace {

// Parses the command line, loads one effect, advances it in equal steps and writes the live counts
// as text. run_sim is the entry point: it answers a help request first, then parse_options fills a
// SimOptions, the file is loaded into a LayeredEffect, and simulate runs a ParticleSystem over it.
// Results gather in one string that goes to stdout in chunks, while problems go to stderr. The
// status is 0 for success or help and 2 for the failures handled here.
constexpr std::string_view sim_usage =
    "usage: mote sim FILE [--steps N] [--dt S] [--dump] [--layers] [--threads N]\n"
    "\n"
    "Registers the effect in FILE as \"preview\", spawns it once at the origin (every\n"
    "enabled layer, no wind, no motion) and advances it N times by S seconds, printing\n"
    "\"STEP LIVE\" after each step: the step from 1 and the live particles of all layers.\n"
    "\n"
    "  --steps N   number of steps (default 60)\n"
    "  --dt S      seconds per step, a .particle float from 0.0001 to 10 (default 1/60)\n"
    "  --layers    add the live particles of each layer, in layer order, to each line\n"
    "  --dump      then print every live particle, one line each:\n"
    "              px py pz vx vy vz age lifetime rotation spin\n"
    "              preceded by the layer's name for a file with layers\n"
    "  --threads N at most N threads share the particle work, 1 to 256 (default: one per\n"
    "              core); each frame size is timed now and then on one thread and on N,\n"
    "              and the faster is kept; every count gives the same numbers\n"
    "\n"
    "Bad arguments or an unreadable file: exit status 2.\n";

// These defaults hold for each option left out; an option given twice keeps its last value. Sixty
// steps of 1/60 s come to about one second of effect time.
struct SimOptions {
    std::string file;
    std::uint64_t steps = 60;
    float dt = 1.0f / 60.0f;
    bool dump = false;
    bool layers = false;
    std::size_t threads = brinmote::hardware_threads();
};

// A string_view need not end in a null, so `%.*s` is given each length, which it takes as an int.
void usage_error(std::string_view what, std::string_view arg) {
    std::fprintf(stderr, "mote sim: %.*s '%.*s' (see 'mote sim --help')\n",
                 static_cast<int>(what.size()), what.data(), static_cast<int>(arg.size()),
                 arg.data());
}

// The options, or nothing after reporting the first problem.
std::optional<SimOptions> parse_options(std::span<char* const> args) {
    SimOptions options;
    // A flag rather than a test for an empty name, so an empty argument still counts as the one
    // FILE.
    bool have_file = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--steps" || arg == "--dt" || arg == "--threads") {
            if (i + 1 == args.size()) {
                usage_error("missing value after", arg);
                return std::nullopt;
            }
            // Advancing i consumes the value, so the loop does not read it again as an option or
            // as FILE: for `--steps 5 a.particle`, i goes from 0 to 1 here and the loop continues
            // at 2.
            const std::string_view value = args[++i];
            if (arg == "--steps") {
                const auto steps = brinmote::read_u64(value);
                if (!steps) {
                    usage_error("--steps needs a whole number, not", value);
                    return std::nullopt;
                }
                options.steps = *steps;
            } else if (arg == "--threads") {
                const auto threads = read_threads(value);
                if (!threads) {
                    usage_error(std::string(k_threads_rule) + ", not", value);
                    return std::nullopt;
                }
                options.threads = *threads;
            } else {
                const auto dt = brinmote::read_float(value);
                if (!dt || !is_valid_step(*dt)) {
                    usage_error(std::string(k_step_rule) + ", not", value);
                    return std::nullopt;
                }
                options.dt = *dt;
            }
        } else if (arg == "--dump") {
            options.dump = true;
        } else if (arg == "--layers") {
            // A lone "-" fails the length test and is taken as FILE.
            options.layers = true;
        } else if (arg.size() > 1 && arg.front() == '-') {
            usage_error("unknown option", arg);
            return std::nullopt;
        } else if (have_file) {
            usage_error("only one FILE is taken; unexpected", arg);
            return std::nullopt;
        } else {
            options.file = std::string(arg);
            have_file = true;
        }
    }
    if (!have_file) {
        std::fputs("mote sim: no FILE given (see 'mote sim --help')\n", stderr);
        return std::nullopt;
    }
    return options;
}

// The array order is the column order that the usage text gives for --dump, so the two must change
// together.
void append_particle_line(std::string& out, const brinmote::Particle& p) {
    const float values[] = {p.position.x, p.position.y, p.position.z, p.velocity.x, p.velocity.y,
                            p.velocity.z, p.age,        p.lifetime,   p.rotation,   p.spin};
    for (std::size_t k = 0; k < std::size(values); ++k) {
        if (k > 0) {
            out += ' ';
        }
        brinmote::append_float(out, values[k]);
    }
    out += '\n';
}

// Returns 0 when the last flush succeeds and 2 when it does not. An allocation failure passes
// through to run_sim, which reports it.
int simulate(const SimOptions& options, const brinmote::LayeredEffect& effect) {
    brinmote::ParticleSystem system;
    system.register_effect("preview", effect);
    system.spawn("preview", {0.0f, 0.0f, 0.0f});
    // Made once before the loop, so every update shares the same object.
    brinmote::ParticleThreads threads(options.threads);
    const bool named = !brinmote::is_lone_layer(effect);

    std::string out;
    for (std::uint64_t step = 1; step <= options.steps; ++step) {
        system.update(options.dt, threads);
        out += std::to_string(step);
        out += ' ';
        out += std::to_string(system.live_particles());
        if (options.layers) {
            for (std::size_t k = 0; k < effect.layers.size(); ++k) {
                out += ' ';
                out += std::to_string(system.live_particles("preview", k));
            }
        }
        out += '\n';
        // Writing out at 65536 bytes keeps the buffer near that size however many steps or
        // particles there are.
        if (out.size() >= (1u << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    if (options.dump) {
        for (const brinmote::ActiveEmitter& running : system.emitters) {
            for (const brinmote::Particle& particle : running.emitter.particles) {
                if (named) {
                    // running.layer indexes the layers of the effect registered above, so the name
                    // must come from that same effect.
                    out += effect.layers[running.layer].name;
                    out += ' ';
                }
                append_particle_line(out, particle);
                if (out.size() >= (1u << 16)) {
                    std::fwrite(out.data(), 1, out.size(), stdout);
                    out.clear();
                }
            }
        }
    }
    // Writes what is left below the chunk size; with zero steps there are no step lines.
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
}

}  // namespace

int run_sim(std::span<char* const> args) {
    // Help is looked for ahead of parsing, so it wins beside bad arguments: `--bogus --help`
    // prints the usage and returns 0.
    for (std::string_view arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(sim_usage.data(), stdout);
            return 0;
        }
    }
    const std::optional<SimOptions> options = parse_options(args);
    if (!options) {
        // parse_options has already reported the problem, so nothing more is printed.
        return 2;
    }
    const auto bytes = read_file_text(options->file);
    if (!bytes) {
        report_file_error(options->file, "read file", bytes.error());
        return 2;
    }
    using Format = document_state::FileFormat<brinmote::LayeredEffect>;
    const brinmote::LayeredEffect effect = *Format::load(*bytes, options->file);
    try {
        return simulate(*options, effect);
    } catch (const std::bad_alloc&) {
        // An effect may allow more particles than fit in memory.
        std::fprintf(stderr, "mote sim: %s: out of memory\n", options->file.c_str());
        return 2;
    }
}

}  // namespace mote_tool
