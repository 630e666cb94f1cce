#pragma once

#include <span>

namespace mote_tool {

// Each subcommand gets the arguments after its own name and returns the process exit status:
// 0 success, 1 a finding (a file differs, a lint report), 2 a usage or I/O error.
// A new subcommand adds its declaration here and one row to the table in subcommand_table.cpp.
int run_fmt(std::span<char* const> args);
int run_lint(std::span<char* const> args);
int run_sim(std::span<char* const> args);
int run_render(std::span<char* const> args);
int run_combine(std::span<char* const> args);
int run_split(std::span<char* const> args);
int run_diff(std::span<char* const> args);
int run_merge_driver(std::span<char* const> args);

// The whole tool: `args` as `main` receives them, the program name first. Whatever a
// subcommand throws (running out of memory included) becomes one line on standard error and
// exit status 2.
int run_mote(std::span<char* const> args);

}  // namespace mote_tool
