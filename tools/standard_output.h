#pragma once
// Whether what the tool printed arrived: a full disk or a failing device must not pass for
// success (or for a clean finding), so every subcommand's output is checked once it is done.

#include <optional>
#include <string>

namespace mote_tool {

// Flushes standard output. The reason, if it or anything written to standard output before
// could not be written.
std::optional<std::string> flush_standard_output();

// Flushes and closes standard output, as the last thing the process does with it: a close can
// report a write error of its own (a network file system does). The reason, if it failed.
std::optional<std::string> close_standard_output();

}  // namespace mote_tool
