#pragma once
// The values of the "curve" and "gradient" lines, read token by token exactly as the file reader
// reads them. The reader and the editor's Paste both go through here, so text that one accepts
// the other accepts too.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "src/effect/curve.h"
#include "src/effect/gradient.h"

namespace brinmote {

// Called with each token that does not read, in text order.
using SkippedToken = std::function<void(std::string_view token)>;

// The keys of a "curve" value ("x:y x:y ..."), in text order and unsorted. A token is split at
// its first ':' and both halves must be floats; other tokens are skipped.
std::vector<CurveKey> read_curve_keys(std::string_view value, const SkippedToken& skipped = {});

// The stops of a "gradient" value ("t:#rrggbbaa ..."), in text order and unsorted. The colour
// is an optional '#' and 6 or 8 hexadecimal digits; other tokens are skipped.
std::vector<GradientStop> read_gradient_stops(std::string_view value,
                                              const SkippedToken& skipped = {});

// A key line split as the reader splits it: at the first space (not a tab), both parts
// trimmed. Nothing for a line without a space.
struct KeyLine {
    std::string_view key;
    std::string_view value;
};
std::optional<KeyLine> split_key_line(std::string_view line);

}  // namespace brinmote
