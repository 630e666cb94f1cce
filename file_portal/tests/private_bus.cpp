/*
 * Starts a dbus-daemon child for tests and ends it again. The constructor writes a configuration
 * into a new temporary folder, forks and executes the daemon, and reads the bus address back
 * through a pipe. Any failing step leaves address_ empty and a reason in error_, and the
 * destructor cleans up whatever had been made by then.
 */
#include "private_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <vector>

namespace file_portal_test {

namespace {

// Given a folder with unix:dir, the daemon picks the socket's name itself, so the address is known
// only once it prints it.
std::string bus_config(const std::filesystem::path& folder) {
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:dir=" +
           folder.string() +
           "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

// Reads the one line the daemon prints, giving up after `timeout_ms`.
std::string read_line(int fd, int timeout_ms) {
    std::string line;
    while (line.empty() || line.back() != '\n') {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, timeout_ms) <= 0) {
            return {};
        }
        char buffer[256];
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count <= 0) {
            return {};
        }
        line.append(buffer, static_cast<size_t>(count));
    }
    line.pop_back();
    return line;
}

}  // namespace

PrivateBus::PrivateBus() {
    std::string pattern = (std::filesystem::temp_directory_path() / "motebus-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "no temporary folder for the bus";
        return;
    }
    folder_ = pattern;
    std::filesystem::path config = folder_ / "bus.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // daemon reads it.
    std::ofstream(config) << bus_config(folder_);

    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        error_ = "no pipe for the bus address";
        return;
    }
    // Everything the child needs is made before fork: after it only exec-safe calls follow.
    std::string config_argument = "--config-file=" + config.string();
    // The daemon takes the descriptor as a number in its arguments: a write end of 6 gives
    // --print-address=6.
    std::string print_argument = "--print-address=" + std::to_string(pipe_fds[1]);
    // With --nofork the daemon stays our direct child, so the signals and waitpid reach it.
    std::vector<char*> argv{const_cast<char*>("dbus-daemon"), config_argument.data(),
                            const_cast<char*>("--nofork"), print_argument.data(), nullptr};
    pid_t parent = getpid();
    daemon_ = fork();
    if (daemon_ == 0) {
        // Dies with the test even when the test is killed or crashes.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between fork and prctl, its death signal will never come, so the
        // child has to leave by itself.
        if (getppid() != parent) {
            _exit(127);
        }
        // The write end stays open across exec for the daemon to print its address into.
        fcntl(pipe_fds[1], F_SETFD, 0);
        execvp("dbus-daemon", argv.data());
        _exit(127);
    }
    // While the parent held its own write end, a daemon that exits without printing would cause no
    // end of file, and read_line would sit out its timeout.
    close(pipe_fds[1]);
    if (daemon_ < 0) {
        close(pipe_fds[0]);
        error_ = "could not fork for dbus-daemon";
        return;
    }
    address_ = read_line(pipe_fds[0], 10'000);
    close(pipe_fds[0]);
    if (address_.empty()) {
        error_ = "dbus-daemon did not start";
    }
}

PrivateBus::~PrivateBus() {
    // Anything but a real child must be skipped, since kill with -1 would signal every process it
    // may. Waiting reaps the child before its folder is removed.
    if (daemon_ > 0) {
        kill(daemon_, SIGTERM);
        int status = 0;
        waitpid(daemon_, &status, 0);
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

}  // namespace file_portal_test
