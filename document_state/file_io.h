#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace document_state {

// The whole file as bytes, or the operating-system error of the open or read that failed.
std::expected<std::string, std::error_code> read_file(const std::filesystem::path& path);

// `target` with ".new" appended to its last component: the temporary file of a save.
std::filesystem::path temporary_path(const std::filesystem::path& target);

// Replaces the contents of `target` with `bytes` so that readers only ever see the complete old
// or the complete new contents, and so that a successful return survives a power loss: the
// bytes go to the temporary file, which is flushed, given the target's permissions and renamed
// over the target, and then the containing folder is flushed. On failure the target is
// untouched (unless only the final folder flush failed) and the temporary file is removed.
std::expected<void, std::error_code> write_atomic(const std::filesystem::path& target,
                                                  std::string_view bytes);

}  // namespace document_state
