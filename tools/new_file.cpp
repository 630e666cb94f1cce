/*
 * Saves bytes under a rule against unasked replacement: write_new_file asks something_at whether
 * the path is taken, then refuses, replaces or writes anew.
 */
#include "tools/new_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "document_state/file_io.h"
#include "tools/file_text.h"

namespace mote_tool {

bool something_at(const std::string& path) {
    std::error_code error;
    // Looks at the link itself, not its target. A status that cannot be read has type none and
    // counts as free, which leaves the write to report the problem.
    const auto status = std::filesystem::symlink_status(path, error);
    return status.type() != std::filesystem::file_type::not_found &&
           status.type() != std::filesystem::file_type::none;
}

std::expected<void, std::string> write_new_file(const std::string& path, std::string_view bytes,
                                                bool force) {
    if (something_at(path)) {
        if (!force) {
            return std::unexpected("already exists (--force replaces it)");
        }
        auto replaced = replace_file(path, bytes, false);
        if (!replaced) {
            return std::unexpected(replaced.error());
        }
        // Warnings come with a replacement that succeeded, so they go to stderr and leave the
        // result a success.
        for (const std::string& warning : *replaced) {
            std::fprintf(stderr, "%s: warning: %s\n", path.c_str(), warning.c_str());
        }
        return {};
    }
    const auto written = document_state::write_atomic(path, bytes);
    if (!written) {
        return std::unexpected(written.error().message());
    }
    if (written->not_flushed) {
        std::fprintf(stderr, "%s: warning: %s\n", path.c_str(), written->not_flushed->c_str());
    }
    return {};
}

}  // namespace mote_tool
