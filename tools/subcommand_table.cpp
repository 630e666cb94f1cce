// The table of `mote` subcommands, one per source file, and the choice among them.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>
#include <span>
#include <string_view>

#include "tools/standard_output.h"
#include "tools/subcommands.h"

namespace {

struct Subcommand {
    std::string_view name;
    std::string_view summary;
    int (*run)(std::span<char* const> args);
};

constexpr Subcommand subcommands[] = {
    {"fmt", "print or rewrite .particle files in canonical form", mote_tool::run_fmt},
    {"lint", "report lines that the .particle reader ignores or falls back on",
     mote_tool::run_lint},
    {"sim", "run an effect headless and print its live particle counts", mote_tool::run_sim},
    {"render", "render an effect headless into PNG files", mote_tool::run_render},
    {"combine", "join effect files into one effect of layers", mote_tool::run_combine},
    {"split", "write each layer of an effect to a file of its own", mote_tool::run_split},
    {"diff", "compare two effects by meaning, key by key (git's diff driver too)",
     mote_tool::run_diff},
    {"merge-driver", "merge two versions of an effect by key (git's merge driver)",
     mote_tool::run_merge_driver},
};

void print_usage(std::FILE* out) {
    std::fputs("usage: mote <subcommand> [options] [FILE...]\n\nsubcommands:\n", out);
    for (const Subcommand& subcommand : subcommands) {
        std::fprintf(out, "  %-13.*s %.*s\n", static_cast<int>(subcommand.name.size()),
                     subcommand.name.data(), static_cast<int>(subcommand.summary.size()),
                     subcommand.summary.data());
    }
    std::fputs("\n'mote <subcommand> --help' describes one subcommand.\n", out);
}

// Runs a subcommand so that nothing it throws ends the process: an effect may ask for more
// particles than fit in memory, and that is bad input like any other.
int run_guarded(const Subcommand& subcommand, std::span<char* const> args) {
    const int name_length = static_cast<int>(subcommand.name.size());
    try {
        return subcommand.run(args);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "mote %.*s: out of memory\n", name_length, subcommand.name.data());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mote %.*s: %s\n", name_length, subcommand.name.data(), error.what());
    }
    return 2;
}

}  // namespace

namespace mote_tool {

namespace {

const Subcommand* find_subcommand(std::string_view name) {
    const auto found = std::ranges::find(subcommands, name, &Subcommand::name);
    return found == std::end(subcommands) ? nullptr : &*found;
}

// Without a known subcommand: the usage, asked for or as the answer to a mistake.
int run_without_subcommand(std::span<char* const> args) {
    if (args.size() < 2) {
        print_usage(stderr);
        return 2;
    }
    const std::string_view name = args[1];
    if (name == "--help" || name == "-h" || name == "help") {
        print_usage(stdout);
        return 0;
    }
    std::fprintf(stderr, "mote: unknown subcommand '%.*s'\n", static_cast<int>(name.size()),
                 name.data());
    print_usage(stderr);
    return 2;
}

}  // namespace

int run_mote(std::span<char* const> args) {
    const Subcommand* chosen = args.size() >= 2 ? find_subcommand(args[1]) : nullptr;
    errno = 0;  // so that a write error the stream notes keeps its reason
    const int status =
        chosen ? run_guarded(*chosen, args.subspan(2)) : run_without_subcommand(args);
    // Output that did not arrive is a failure of every subcommand, whatever it found.
    if (const auto problem = flush_standard_output()) {
        const std::string_view name = chosen ? chosen->name : std::string_view();
        std::fprintf(stderr, "mote%s%.*s: could not write standard output: %s\n", chosen ? " " : "",
                     static_cast<int>(name.size()), name.data(), problem->c_str());
        return 2;
    }
    return status;
}

}  // namespace mote_tool
