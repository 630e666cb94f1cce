/*
 * Picks the D-Bus session bus address, preferring an explicit one over a socket in the runtime
 * directory; an empty result makes start_chooser fail with "no session bus".
 */
#include "file_portal/session_bus.h"

#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>

namespace file_portal {

std::string session_bus_address(const char* bus_address_variable,
                                const char* runtime_dir_variable) {
    if (bus_address_variable != nullptr && bus_address_variable[0] != '\0') {
        return bus_address_variable;
    }
    if (runtime_dir_variable == nullptr || runtime_dir_variable[0] == '\0') {
        return {};
    }
    std::filesystem::path socket = std::filesystem::path(runtime_dir_variable) / "bus";
    std::error_code error;
    // With the error code passed, a missing path gives false instead of throwing.
    if (!std::filesystem::is_socket(socket, error)) {
        return {};
    }
    // Address syntax reserves characters such as commas, so a space, for example, becomes %20.
    gchar* escaped = g_dbus_address_escape_value(socket.c_str());
    std::string address = std::string("unix:path=") + escaped;
    g_free(escaped);
    return address;
}

PortalBus session_bus() {
    // An unset variable arrives as null and counts as empty.
    return PortalBus{session_bus_address(std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                                         std::getenv("XDG_RUNTIME_DIR"))};
}

}  // namespace file_portal
