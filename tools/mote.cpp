// mote: command-line tools for .particle effects, one subcommand per source file.

#include <cstdio>
#include <span>
#include <string_view>

#include "tools/subcommands.h"

namespace {

// One row of the table below. `run` gets the arguments after the subcommand's name and returns the
// process's exit status.
struct Subcommand {
    std::string_view name;
    std::string_view summary;
    int (*run)(std::span<char* const> args);
};

// Both the usage text and the dispatch in `main` walk this table, so a new row is listed and
// callable at once, in the order given here.
constexpr Subcommand subcommands[] = {
    {"fmt", "print or rewrite .particle files in canonical form", mote_tool::run_fmt},
    {"lint", "report lines that the .particle reader ignores or falls back on",
     mote_tool::run_lint},
    {"sim", "run an effect headless and print its live particle counts", mote_tool::run_sim},
    {"render", "render an effect headless into PNG files", mote_tool::run_render},
};

void print_usage(std::FILE* out) {
    std::fputs("usage: mote <subcommand> [options] [FILE...]\n\nsubcommands:\n", out);
    for (const Subcommand& subcommand : subcommands) {
        // The name is padded to eight columns so that the summaries line up; a name longer than
        // that would push its summary to the right. The precisions are needed because string_views
        // carry their length separately.
        std::fprintf(out, "  %-8.*s %.*s\n", static_cast<int>(subcommand.name.size()),
                     subcommand.name.data(), static_cast<int>(subcommand.summary.size()),
                     subcommand.summary.data());
    }
    std::fputs("\n'mote <subcommand> --help' describes one subcommand.\n", out);
}

}  // namespace

int main(int argc, char** argv) {
    const std::span<char* const> args(argv, static_cast<std::size_t>(argc));
    // Also covers an `argc` of 0, so `args[1]` below exists.
    if (args.size() < 2) {
        print_usage(stderr);
        return 2;
    }
    const std::string_view name = args[1];
    if (name == "--help" || name == "-h" || name == "help") {
        print_usage(stdout);
        return 0;
    }
    for (const Subcommand& subcommand : subcommands) {
        if (subcommand.name == name) {
            // Drops the program name and the subcommand name.
            return subcommand.run(args.subspan(2));
        }
    }
    std::fprintf(stderr, "mote: unknown subcommand '%.*s'\n", static_cast<int>(name.size()),
                 name.data());
    print_usage(stderr);
    return 2;
}
