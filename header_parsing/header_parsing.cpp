/*
 * Counts the leading "#" characters of a line to decide how it would change the section path;
 * parse_header leaves the path alone, and apply carries the change out.
 */
#include "header_parsing/header_parsing.h"

#include <algorithm>

#include "header_parsing/unicode_space.h"

namespace header_parsing {

void PathChanges::apply(SectionPath& path) const {
    for (std::size_t i = 0; i < drop && !path.empty(); ++i) {
        path.pop_back();
    }
    path.push_back(name);
}

HeaderLine parse_header(const SectionPath& path, std::string_view line) {
    // For an empty line or one of only "#" the search returns npos, which min turns into the
    // line's length.
    const std::size_t depth = std::min(line.find_first_not_of('#'), line.size());
    if (depth == 0) {
        return NotAHeader{};
    }
    if (depth > path.size() + 1) {
        return TooDeep{};
    }
    // Keeps depth - 1 entries: with two open sections, "# life" drops 2 + 1 - 1 = 2. The depth
    // check above keeps the unsigned result from wrapping.
    return PathChanges{path.size() + 1 - depth, std::string(trim(line.substr(depth)))};
}

}  // namespace header_parsing
