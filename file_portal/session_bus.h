#pragma once

#include <chrono>
#include <string>

namespace file_portal {

// Where the file dialog is asked for, and how long the portal may take to take the request.
struct PortalBus {
    // A D-Bus address; empty when there is no session bus.
    std::string address;
    // From the start until the portal has taken the request. A dialog that stays open afterwards
    // is the user's time, never cut short.
    std::chrono::milliseconds reply_timeout{std::chrono::seconds(5)};
};

// The session bus as the desktop announces it: `DBUS_SESSION_BUS_ADDRESS`, else the socket
// `$XDG_RUNTIME_DIR/bus` when it exists; empty otherwise. Nothing is launched to make one.
std::string session_bus_address(const char* bus_address_variable, const char* runtime_dir_variable);

// The same, read from this process's environment.
PortalBus session_bus();

}  // namespace file_portal
