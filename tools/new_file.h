#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace mote_tool {

// Writes `bytes` to `path` atomically, as every save does. A file (or link) already at `path`
// is refused unless `force`; a forced replacement keeps the previous contents as the file's
// backup, like `mote fmt -i`. Returns why it failed.
std::expected<void, std::string> write_new_file(const std::string& path, std::string_view bytes,
                                                bool force);

// Whether anything, a dangling link included, is at `path`.
bool something_at(const std::string& path);

}  // namespace mote_tool
