/*
 * Wraps the document library's file reading and saving for the tools, turning its errors into text
 * that `report_file_error` can print. A replacement rotates the backup first and then writes
 * atomically; problems that do not stop it are gathered as warnings.
 */
#include "tools/file_text.h"

#include <cstdio>

#include "document_state/backups.h"
#include "document_state/file_io.h"

namespace mote_tool {

std::expected<std::string, std::string> read_file_text(const std::string& path) {
    auto bytes = document_state::read_file(path);
    if (!bytes) {
        return std::unexpected(bytes.error().message());
    }
    return std::move(*bytes);
}

std::expected<std::vector<std::string>, std::string> replace_file(const std::string& path,
                                                                  std::string_view bytes,
                                                                  bool replace_read_only) {
    // The editor's careful save: the previous contents go to backup generation 1 first.
    std::vector<std::string> warnings;
    // A failed backup does not stop the save. It has to be tried before the write, while `path`
    // still holds the old contents.
    if (auto no_backup = document_state::rotate_backups(path, 1)) {
        warnings.push_back("no backup: " + *no_backup);
    }
    document_state::WriteOptions options;
    options.replace_read_only = replace_read_only;
    const auto written = document_state::write_atomic(path, bytes, options);
    if (!written) {
        return std::unexpected(written.error().message());
    }
    // The write itself succeeded here, so a failed flush is passed on as a warning and not as an
    // error.
    if (written->not_flushed) {
        warnings.push_back(*written->not_flushed);
    }
    return warnings;
}

void report_file_error(std::string_view path, std::string_view what, std::string_view reason) {
    std::fprintf(stderr, "%.*s: could not %.*s: %.*s\n", static_cast<int>(path.size()), path.data(),
                 static_cast<int>(what.size()), what.data(), static_cast<int>(reason.size()),
                 reason.data());
}

}  // namespace mote_tool
