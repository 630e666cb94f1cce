#pragma once
// The canonical text of an effect file: what `mote fmt` writes, and `mote lint --strict` asks
// for.

#include <cstddef>
#include <string>
#include <string_view>

namespace mote_tool {

// The file read as the editor reads it, then written back.
std::string canonical_text(std::string_view bytes);

// The line (from 1) where `bytes` first differs from its canonical text; none when it does not.
std::size_t first_non_canonical_line(std::string_view bytes);

}  // namespace mote_tool
