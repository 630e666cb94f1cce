// mote merge-driver: git's three-way merge of an effect file, by key rather than by line.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "document_state/file_io.h"
#include "src/effect/particle_lint.h"
#include "src/effect_changes/effect_merge.h"
#include "tools/effect_file.h"
#include "tools/file_arguments.h"
#include "tools/file_text.h"
#include "tools/subcommands.h"

namespace mote_tool {
namespace {

// Reads three versions of an effect, merges them as parsed effects rather than as text, and
// replaces the second file with the result. run_merge_driver does its work in a fixed order: read
// all three, refuse input that does not look like an effect, merge, write, then report conflicts.
// Everything that can refuse the input comes before the single write, so those exits leave OURS
// untouched. The indexes 0, 1 and 2 stand for BASE, OURS and THEIRS throughout.
constexpr std::string_view merge_driver_usage =
    "usage: mote merge-driver BASE OURS THEIRS\n"
    "\n"
    "Merges two versions of an effect, OURS and THEIRS, that both come from BASE,\n"
    "key by key in each layer and section, and writes the result into OURS in\n"
    "canonical form (atomically). This is git's merge driver convention (%O %A %B):\n"
    "\n"
    "  .gitattributes:  *.particle merge=particle\n"
    "  git config merge.particle.driver \"mote merge-driver %O %A %B\"\n"
    "\n"
    "A key changed on one side only takes that side's value. A key changed\n"
    "differently on both sides is a conflict, written around that one key line as\n"
    "git writes conflicts:\n"
    "\n"
    "  <<<<<<< ours\n"
    "  rate 80\n"
    "  =======\n"
    "  rate 120\n"
    "  >>>>>>> theirs\n"
    "\n"
    "Layers are matched by name. A layer added on either side is kept; added on both\n"
    "sides under one name with other settings, both are kept, theirs under a new\n"
    "name (\"sparks 2\") with the seed it had. A layer removed on one side and\n"
    "untouched on the other is removed; removed on one side and changed on the\n"
    "other, it is kept inside conflict markers. A new order of the layers on one\n"
    "side is taken (ours when both sides reordered them).\n"
    "\n"
    "Exit status: 0 merged, 1 merged with conflicts, 2 a file could not be read or\n"
    "written, or OURS or THEIRS does not look like an effect (OURS is left as it\n"
    "was).\n";

}  // namespace

int run_merge_driver(std::span<char* const> args) {
    const FileArguments arguments =
        parse_file_arguments(args, "mote merge-driver", merge_driver_usage, nullptr);
    if (arguments.exit_status) {
        return *arguments.exit_status;
    }
    // The count must be exact, because the position alone tells which version a file is.
    if (arguments.files.size() != 3) {
        std::fputs("mote merge-driver: takes three files: BASE OURS THEIRS\n", stderr);
        std::fwrite(merge_driver_usage.data(), 1, merge_driver_usage.size(), stderr);
        return 2;
    }
    EffectFile versions[3];
    for (int i = 0; i < 3; ++i) {
        // The first file that cannot be read ends the run; a merge from only two versions is not
        // attempted.
        auto read = read_effect_file(arguments.files[i]);
        if (!read) {
            report_file_error(arguments.files[i], "read file", read.error());
            return 2;
        }
        versions[i] = std::move(*read);
    }
    // Bytes that only read as an effect by accident would be lost to its canonical text.
    for (int i = 1; i < 3; ++i) {
        // Starts at index 1, so BASE is not tested: its bytes are only compared against and never
        // overwritten.
        if (const auto reason = brinmote::not_an_effect(versions[i].bytes)) {
            std::fprintf(stderr, "%s: not merged: %s\n", arguments.files[i].c_str(),
                         reason->c_str());
            return 2;
        }
    }
    const effect_changes::MergeResult merged =
        effect_changes::merge_effects(versions[0].effect, versions[1].effect, versions[2].effect);
    const std::string& ours = arguments.files[1];
    // The text is written even when there are conflicts, since it then carries the markers the
    // user has to resolve.
    const auto written = document_state::write_atomic(ours, merged.text);
    if (!written) {
        report_file_error(ours, "write file", written.error().message());
        return 2;
    }
    // The write itself succeeded here, so this is only a warning and the exit status still depends
    // on the conflicts.
    if (written->not_flushed) {
        std::fprintf(stderr, "%s: warning: %s\n", ours.c_str(), written->not_flushed->c_str());
    }
    // Reached only after OURS holds the merged text. Git takes the nonzero status as a sign that
    // the path is still conflicted.
    if (merged.conflicts > 0) {
        std::fprintf(stderr, "%s: %zu conflict%s\n", ours.c_str(), merged.conflicts,
                     merged.conflicts == 1 ? "" : "s");
        return 1;
    }
    return 0;
}

}  // namespace mote_tool
