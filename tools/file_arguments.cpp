/*
 * Gives subcommands a shared way to read a command line and to walk through the files it names.
 * `parse_file_arguments` sorts arguments into options and files, and sets an exit status when the
 * caller should stop instead of working on the files. `for_each_file_text` then takes such a list
 * and keeps going past files it cannot read.
 */
#include "tools/file_arguments.h"

#include <cstdio>

#include "tools/file_text.h"

namespace mote_tool {
namespace {

// Writes by size, since a string_view need not end in a null character.
void print(std::string_view text, std::FILE* stream) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

FileArguments parse_file_arguments(std::span<char* const> args, std::string_view command,
                                   std::string_view usage,
                                   const std::function<OptionOutcome(std::string_view)>& option) {
    FileArguments result;
    bool options_done = false;
    for (std::string_view arg : args) {
        // The size test lets "-" and the empty string through as files; after "--" everything is a
        // file, even a second "--" or "--help".
        const bool is_option = !options_done && arg.size() > 1 && arg.front() == '-';
        if (is_option && (arg == "--help" || arg == "-h")) {
            print(usage, stdout);
            return {.files = {}, .exit_status = 0};
        }
        if (is_option && arg == "--") {
            options_done = true;
        } else if (is_option) {
            // An empty `option` means the subcommand has no options of its own.
            switch (option ? option(arg) : OptionOutcome::Unknown) {
                case OptionOutcome::Accepted:
                    break;
                case OptionOutcome::Rejected:
                    return {.files = {}, .exit_status = 2};
                case OptionOutcome::Unknown:
                    std::fprintf(stderr, "%.*s: unknown option '%.*s'\n",
                                 static_cast<int>(command.size()), command.data(),
                                 static_cast<int>(arg.size()), arg.data());
                    print(usage, stderr);
                    return {.files = {}, .exit_status = 2};
            }
        } else {
            result.files.emplace_back(arg);
        }
    }
    if (result.files.empty()) {
        print(usage, stderr);
        result.exit_status = 2;
    }
    return result;
}

bool for_each_file_text(
    const std::vector<std::string>& files,
    const std::function<void(const std::string& file, const std::string& bytes)>& process) {
    bool io_error = false;
    for (const std::string& file : files) {
        const auto bytes = read_file_text(file);
        if (!bytes) {
            report_file_error(file, "read file", bytes.error());
            io_error = true;
            continue;
        }
        process(file, *bytes);
    }
    return io_error;
}

}  // namespace mote_tool
