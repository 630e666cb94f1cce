#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace file_portal {

// The local path a `file://` URI names, percent escapes decoded; an error for another scheme, a
// remote host or a broken escape.
std::expected<std::filesystem::path, std::string> local_path_from_uri(std::string_view uri);

}  // namespace file_portal
