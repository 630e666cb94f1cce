#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace file_portal_test {

// A D-Bus message bus of the test's own: a dbus-daemon child listening in a fresh temporary
// folder, with no service files, so nothing on it is started on demand. It is ended when the
// fixture goes, and by the kernel when the test process dies first.
class PrivateBus {
  public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // The address clients connect to; empty when the daemon could not be started.
    const std::string& address() const { return address_; }
    const std::string& error() const { return error_; }

  private:
    std::filesystem::path folder_;
    pid_t daemon_ = -1;
    std::string address_;
    std::string error_;
};

}  // namespace file_portal_test
