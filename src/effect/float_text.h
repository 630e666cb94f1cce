#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brinmote {

// Reads a float by the .particle grammar only: optional sign, digits with an optional point
// and fraction (or a point and fraction digits), optional exponent; or "inf", "infinity",
// "nan" in any letter case with an optional sign. The whole text must match. The value is
// rounded once, directly to 32 bits (overflow gives an infinity, underflow a zero).
std::optional<float> read_float(std::string_view text);

// Reads an unsigned integer: optional "+", then one or more ASCII digits whose value fits.
std::optional<std::uint32_t> read_u32(std::string_view text);
std::optional<std::uint64_t> read_u64(std::string_view text);

// Appends the shortest digits that read back to the same float, placed positionally with no
// exponent ("30000000000", "0.0000001", "-2.5"); "-0", "inf", "-inf" and "NaN" otherwise.
void append_float(std::string& out, float value);

std::string float_text(float value);

}  // namespace brinmote
