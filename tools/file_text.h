#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace mote_tool {

// The whole file, or the reason it could not be read (the operating system's words, or "not a
// regular file" and "file too large" for what the tools refuse to read).
std::expected<std::string, std::string> read_file_text(const std::string& path);

// Replaces `path` with `bytes`: writes a new temporary file beside it, flushes it to disk and
// renames it over the target, so a reader sees either the old or the new contents, never a
// mix. The previous contents are kept as the file's backup, as the editor's saves do. A file
// the user may not write is refused unless `replace_read_only` and it is the user's own (see
// `document_state::WriteOptions`). Returns the
// warnings of a successful replacement ("no backup: <reason>"), or why it failed.
std::expected<std::vector<std::string>, std::string> replace_file(const std::string& path,
                                                                  std::string_view bytes,
                                                                  bool replace_read_only);

// Prints "FILE: could not <what>: <reason>" on standard error.
void report_file_error(std::string_view path, std::string_view what, std::string_view reason);

}  // namespace mote_tool
