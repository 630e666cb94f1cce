#pragma once

// The programs the end-to-end tests run (a private X server, the editor): started in a folder
// of the test's choosing, with an environment of its own and standard error in a log, and
// stopped however they behave.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace child_process {

struct ChildSetup {
    std::filesystem::path folder;             // the working folder; empty: the test's own
    std::vector<std::string> set;             // environment entries added, "NAME=value"
    std::vector<std::string> unset;           // environment variables removed
    std::filesystem::path log = "/dev/null";  // where standard error goes
    int keep_fd = -1;                         // the one descriptor past stderr the child keeps open
};

// Starts `args` (the program first, looked up in PATH) as `setup` says; its standard output is
// dropped. A child that cannot start ends with status 126 (no folder or log) or 127 (no program).
inline pid_t spawn(const std::vector<std::string>& args, const ChildSetup& setup) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const std::string& entry : setup.set) {
            ::putenv(const_cast<char*>(entry.c_str()));
        }
        for (const std::string& name : setup.unset) {
            ::unsetenv(name.c_str());
        }
        if (!setup.folder.empty() && ::chdir(setup.folder.c_str()) != 0) {
            ::_exit(126);
        }
        if (std::freopen(setup.log.c_str(), "w", stderr) == nullptr ||
            std::freopen("/dev/null", "w", stdout) == nullptr) {
            ::_exit(126);
        }
        // The test's own pipes and sockets stay with the test: a child holding a pipe's write
        // end open would keep its reader waiting.
        for (int fd = 3; fd < 256; ++fd) {
            if (fd != setup.keep_fd) {
                ::close(fd);
            }
        }
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Asks the child to end, gives it `patience`, then kills it; reaps it either way.
inline void stop(pid_t& pid, std::chrono::milliseconds patience = std::chrono::seconds(5)) {
    if (pid <= 0) {
        return;
    }
    ::kill(pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

struct XServer {
    pid_t pid = -1;
    std::string display;  // ":N"
};

// A private Xvfb of 1280x800 at 24 bits, its log in `log`. It picks a free display number itself
// and writes it to a pipe once it listens: tests run in parallel, and two that probed for a free
// number at the same moment would share one server and click into each other's editor.
inline std::expected<XServer, std::string> start_xvfb(const std::string& xvfb,
                                                      const std::filesystem::path& log,
                                                      const std::vector<std::string>& extra = {}) {
    int number_pipe[2];
    if (::pipe(number_pipe) != 0) {
        return std::unexpected("no pipe for the display number");
    }
    std::vector<std::string> args = {xvfb,        "-displayfd", std::to_string(number_pipe[1]),
                                     "-screen",   "0",          "1280x800x24",
                                     "-nolisten", "tcp"};
    args.insert(args.end(), extra.begin(), extra.end());
    ChildSetup setup;
    setup.log = log;
    setup.keep_fd = number_pipe[1];
    XServer server;
    server.pid = spawn(args, setup);
    ::close(number_pipe[1]);
    std::string number;
    char digit = 0;
    while (::read(number_pipe[0], &digit, 1) == 1 && digit != '\n') {
        number += digit;
    }
    ::close(number_pipe[0]);
    if (number.empty()) {
        stop(server.pid);
        return std::unexpected("Xvfb did not start");
    }
    server.display = ":" + number;
    return server;
}

}  // namespace child_process
