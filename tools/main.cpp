// mote: command-line tools for .particle effects.

#include <cstddef>
#include <cstdio>
#include <span>

#include "tools/standard_output.h"
#include "tools/subcommands.h"

int main(int argc, char** argv) {
    const int status =
        mote_tool::run_mote(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
    // The output was flushed and checked; closing it can still report a deferred error.
    if (const auto problem = mote_tool::close_standard_output(); problem && status != 2) {
        std::fprintf(stderr, "mote: could not write standard output: %s\n", problem->c_str());
        return 2;
    }
    return status;
}
