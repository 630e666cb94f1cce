// mote: command-line tools for .particle effects.

#include <cstddef>
#include <span>

#include "tools/subcommands.h"

int main(int argc, char** argv) {
    return mote_tool::run_mote(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
}
