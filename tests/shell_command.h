#pragma once

// Runs a command line through the shell as a user would type it, and catches what it prints and
// how it ended: the tests of the command-line tool.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/test_files.h"

namespace shell_command {

struct Result {
    int status = -1;  // the exit status; -1 when killed by a signal
    std::string out;
    std::string err;
};

// Runs `command` (parenthesised, so that `cd … && …` and pipes stay within it), its standard
// output and error caught in two files in `scratch`, which are removed afterwards.
inline Result run(const std::string& command, const std::filesystem::path& scratch) {
    const std::filesystem::path out = scratch / "stdout.txt";
    const std::filesystem::path err = scratch / "stderr.txt";
    const std::string line = "(" + command + ") >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(line.c_str());
    Result result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test_files::read_text(out),
                  test_files::read_text(err)};
    std::error_code ignored;
    std::filesystem::remove(out, ignored);
    std::filesystem::remove(err, ignored);
    return result;
}

}  // namespace shell_command
