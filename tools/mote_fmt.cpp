// mote fmt: canonical text of .particle files (read, then write).

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "src/effect/particle_lint.h"
#include "tools/canonical_form.h"
#include "tools/file_arguments.h"
#include "tools/file_text.h"
#include "tools/subcommands.h"

namespace mote_tool {
namespace {

// Turns command-line options into one mode, then handles the files one after another, comparing or
// replacing the bytes read with their canonical text. The option callback in run_fmt fills mode
// and force, and for_each_file_text passes each file's name and bytes to a lambda that switches on
// that mode. The in-place branch alone goes through rewrite, which may refuse before replace_file
// touches the disk. Outcomes collect in flags across the files and become the exit status at the
// end.
constexpr std::string_view fmt_usage =
    "usage: mote fmt [-i [--force] | --check] FILE...\n"
    "\n"
    "Reads each .particle file and writes it back in canonical form.\n"
    "\n"
    "  (no option)  print each file's canonical text on standard output\n"
    "  -i           rewrite the files in place (atomically, through a new file\n"
    "               FILE.new.<unique> beside each), keeping the previous contents\n"
    "               as the editor's backup; read-only files are refused\n"
    "  --force      with -i: also rewrite your own read-only files and files that\n"
    "               do not look like effects (not UTF-8, or fewer effect keys than\n"
    "               lines the reader ignores); another user's file that you may\n"
    "               not write is never replaced\n"
    "  --check      print the names of files that are not in canonical form;\n"
    "               exit status 1 if there is any\n"
    "\n"
    "A file that cannot be read is reported on standard error, the others are still\n"
    "processed, and the exit status is 2.\n";

enum class Mode { Print, InPlace, Check };

// Rewrites `file` with `text`; reports problems on standard error. False when it failed.
bool rewrite(const std::string& file, std::string_view bytes, const std::string& text, bool force) {
    // The test looks at the bytes as read, not at the canonical text about to replace them. With
    // force the reason is still computed but no longer stops the write.
    if (const auto reason = brinmote::not_an_effect(bytes); reason && !force) {
        std::fprintf(stderr, "%s: not rewritten: %.*s (--force rewrites it anyway)\n", file.c_str(),
                     static_cast<int>(reason->size()), reason->data());
        return false;
    }
    // force is handed on as well, because replace_file makes its own decision about read-only
    // files.
    const auto written = replace_file(file, text, force);
    if (!written) {
        report_file_error(file, "write file", written.error());
        return false;
    }
    // A successful write can still carry warnings. They are printed, yet the result stays true, so
    // they do not change the exit status.
    for (const std::string& warning : *written) {
        std::fprintf(stderr, "%s: warning: %s\n", file.c_str(), warning.c_str());
    }
    return true;
}

}  // namespace

int run_fmt(std::span<char* const> args) {
    Mode mode = Mode::Print;
    bool force = false;
    const FileArguments arguments =
        parse_file_arguments(args, "mote fmt", fmt_usage, [&mode, &force](std::string_view arg) {
            if (arg == "--force") {
                force = true;
                return OptionOutcome::Accepted;
            }
            if (arg != "-i" && arg != "--check") {
                return OptionOutcome::Unknown;
            }
            const Mode chosen = arg == "-i" ? Mode::InPlace : Mode::Check;
            // Print doubles as "no mode chosen yet", so a repeated -i passes, while -i and --check
            // together are rejected in either order.
            if (mode != Mode::Print && mode != chosen) {
                std::fputs("mote fmt: -i and --check cannot be combined\n", stderr);
                return OptionOutcome::Rejected;
            }
            mode = chosen;
            return OptionOutcome::Accepted;
        });
    if (arguments.exit_status) {
        return *arguments.exit_status;
    }

    bool write_failed = false;
    bool differs = false;
    const bool read_failed =
        for_each_file_text(arguments.files, [&](const std::string& file, const std::string& bytes) {
            const std::string text = canonical_text(bytes);
            switch (mode) {
                case Mode::Print:
                    // Written by size rather than as a C string, so a null byte in the text would
                    // not cut the output short.
                    std::fwrite(text.data(), 1, text.size(), stdout);
                    break;
                case Mode::Check:
                    if (text != bytes) {
                        std::printf("%s\n", file.c_str());
                        differs = true;
                    }
                    break;
                case Mode::InPlace:
                    // A file that is already canonical is skipped before rewrite runs, so it is
                    // neither replaced nor refused. A failure sets the flag and the remaining
                    // files still get their turn.
                    if (text != bytes && !rewrite(file, bytes, text, force)) {
                        write_failed = true;
                    }
                    break;
            }
        });
    std::fflush(stdout);
    // Failure outranks difference: with --check, one unreadable file and one non-canonical file
    // give 2, not 1. Only the Check branch sets differs, so the other modes end with 0 or 2.
    return read_failed || write_failed ? 2 : (differs ? 1 : 0);
}

}  // namespace mote_tool
