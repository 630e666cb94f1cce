// mote lint: every line of a .particle file that the reader ignores or falls back on.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/effect/particle_lint.h"
#include "src/effect/utf8.h"
#include "tools/file_text.h"
#include "tools/subcommands.h"

namespace mote_tool {
namespace {

constexpr std::string_view lint_usage =
    "usage: mote lint FILE...\n"
    "\n"
    "Reports, as FILE:LINE: message, every line that the .particle reader ignores\n"
    "or whose value falls back: unknown sections and keys, top-level keys after a\n"
    "header, headers nested too deep, lines without a space, invalid numbers, shape\n"
    "parameters the shape does not take, and skipped curve or gradient entries.\n"
    "\n"
    "Exit status: 0 when clean, 1 when anything was reported, 2 when a file could\n"
    "not be read (the other files are still checked).\n";

}  // namespace

int run_lint(std::span<char* const> args) {
    std::vector<std::string> files;
    bool options_done = false;
    for (std::string_view arg : args) {
        if (!options_done && (arg == "--help" || arg == "-h")) {
            std::fputs(lint_usage.data(), stdout);
            return 0;
        }
        if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && arg.size() > 1 && arg.front() == '-') {
            std::fprintf(stderr, "mote lint: unknown option '%.*s'\n%s",
                         static_cast<int>(arg.size()), arg.data(), lint_usage.data());
            return 2;
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.empty()) {
        std::fputs(lint_usage.data(), stderr);
        return 2;
    }

    bool io_error = false;
    bool reported = false;
    for (const std::string& file : files) {
        const auto bytes = read_file_text(file);
        if (!bytes) {
            report_file_error(file, "read file", bytes.error());
            io_error = true;
            continue;
        }
        if (!brinmote::is_valid_utf8(*bytes)) {
            // The document layer reads such a file as the default effect.
            std::printf("%s:1: not valid UTF-8, the whole file is ignored\n", file.c_str());
            reported = true;
            continue;
        }
        for (const brinmote::LintFinding& finding : brinmote::lint_particle(*bytes)) {
            std::printf("%s:%zu: %s\n", file.c_str(), finding.line, finding.message.c_str());
            reported = true;
        }
    }
    std::fflush(stdout);
    return io_error ? 2 : (reported ? 1 : 0);
}

}  // namespace mote_tool
