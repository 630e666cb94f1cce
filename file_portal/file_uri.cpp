#include "file_portal/file_uri.h"

#include <glib.h>

namespace file_portal {

std::expected<std::filesystem::path, std::string> local_path_from_uri(std::string_view uri) {
    std::string text(uri);
    gchar* host = nullptr;
    GError* error = nullptr;
    // GLib decodes the escapes and refuses what would change the path's meaning (an escaped
    // slash or NUL) or is no file URI.
    gchar* path = g_filename_from_uri(text.c_str(), &host, &error);
    if (path == nullptr) {
        std::string message = "not a local file: " + text + " (" + error->message + ")";
        g_error_free(error);
        return std::unexpected(message);
    }
    std::filesystem::path local(path);
    g_free(path);
    bool remote = host != nullptr && !g_str_equal(host, "localhost");
    g_free(host);
    if (remote) {
        return std::unexpected("not a file on this computer: " + text);
    }
    return local;
}

}  // namespace file_portal
