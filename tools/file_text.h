#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace mote_tool {

// The whole file, or the reason it could not be read (the operating system's words).
std::expected<std::string, std::string> read_file_text(const std::string& path);

// Replaces `path` with `bytes`: writes "<path>.new" beside it, flushes it to disk and renames
// it over the target, so a reader sees either the old or the new contents, never a mix. The
// previous contents are kept as the file's backup, as the editor's saves do.
std::expected<void, std::string> replace_file(const std::string& path, std::string_view bytes);

// Prints "FILE: could not <what>: <reason>" on standard error.
void report_file_error(std::string_view path, std::string_view what, std::string_view reason);

}  // namespace mote_tool
