// mote lint: every line of a .particle file that the reader ignores or falls back on.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "src/effect/particle_lint.h"
#include "text/utf8.h"
#include "tools/file_arguments.h"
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
    const FileArguments arguments = parse_file_arguments(args, "mote lint", lint_usage, nullptr);
    if (arguments.exit_status) {
        return *arguments.exit_status;
    }

    bool reported = false;
    const bool io_error = for_each_file_text(
        arguments.files, [&reported](const std::string& file, const std::string& bytes) {
            if (!text::is_valid_utf8(bytes)) {
                // The document layer reads such a file as the default effect.
                std::printf("%s:1: not valid UTF-8, the whole file is ignored\n", file.c_str());
                reported = true;
                return;
            }
            for (const brinmote::LintFinding& finding : brinmote::lint_particle(bytes)) {
                std::printf("%s:%zu: %s\n", file.c_str(), finding.line, finding.message.c_str());
                reported = true;
            }
        });
    std::fflush(stdout);
    return io_error ? 2 : (reported ? 1 : 0);
}

}  // namespace mote_tool
