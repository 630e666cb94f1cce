#pragma once
// The command line and the file loop shared by the subcommands that take a list of files.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mote_tool {

// What a subcommand makes of an argument that starts with '-'.
enum class OptionOutcome {
    Unknown,   // not one of its options: reported with the usage, exit status 2
    Accepted,  // taken
    Rejected,  // one of its options, but not allowed here; the subcommand has said why
};

// Reads "[options] [--] FILE...": "--help" or "-h" print `usage` on standard output (exit
// status 0); other options go to `option`; "--" ends the options; "-" alone is a file. Returns
// the files, or the exit status to end with at once (no files: `usage` on standard error, 2).
// `command` names the subcommand in messages ("mote fmt").
struct FileArguments {
    std::vector<std::string> files;
    std::optional<int> exit_status;
};
FileArguments parse_file_arguments(std::span<char* const> args, std::string_view command,
                                   std::string_view usage,
                                   const std::function<OptionOutcome(std::string_view)>& option);

// Reads each file and hands its contents to `process`. A file that cannot be read is reported
// on standard error and skipped. Returns whether any could not be read.
bool for_each_file_text(
    const std::vector<std::string>& files,
    const std::function<void(const std::string& file, const std::string& bytes)>& process);

}  // namespace mote_tool
