#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace header_parsing {

// The section path: the names of the open sections, outermost first.
using SectionPath = std::vector<std::string>;

// A header line that leaves the path with exactly as many entries as it has "#" characters.
struct PathChanges {
    std::size_t drop = 0;  // entries removed from the end of the path
    std::string name;      // the section name pushed afterwards

    // Removes `drop` entries (fewer if the path runs out) and appends `name`.
    void apply(SectionPath& path) const;

    friend bool operator==(const PathChanges&, const PathChanges&) = default;
};

struct NotAHeader {
    friend bool operator==(NotAHeader, NotAHeader) = default;
};

// A header with more "#" than the path can take (deeper than one below the current section):
// the reader ignores it and the path stays as it is.
struct TooDeep {
    friend bool operator==(TooDeep, TooDeep) = default;
};

using HeaderLine = std::variant<NotAHeader, TooDeep, PathChanges>;

// Recognises a header in an already trimmed line against the current path.
HeaderLine parse_header(const SectionPath& path, std::string_view line);

}  // namespace header_parsing
