/*
 * Converts between text and numbers without using the locale, in both directions. Reading a float
 * first strips the sign, then tries the special words, then checks the spelling with a
 * hand-written grammar, and only then lets std::from_chars compute the value; what the grammar
 * pass learns about magnitude settles out-of-range results. Integers of both widths share one
 * template. Writing takes the shortest scientific form from std::to_chars and moves the point by
 * hand, so that the output has no exponent and still satisfies the reader.
 */
#include "src/effect/float_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace brinmote {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Folds ASCII capitals only, so the result does not depend on the locale.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `text` is folded, so `word` must already be in lower case.
bool equals_ignoring_case(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lower(text[i]) != word[i]) {
            return false;
        }
    }
    return true;
}

// Shape of a decimal number that passed the grammar, enough to tell an overflow from an
// underflow when the conversion reports the value out of range.
struct DecimalShape {
    bool valid = false;
    bool nonzero = false;
    long long leading_exponent = 0;  // power of ten of the first non-zero digit
};

// Accepts exactly digits, point and exponent with no sign, and returns a shape with `valid` false
// at the first mismatch. The caller has already removed the sign, so a second one as in "--5"
// fails here, as do spellings such as "nan(1)" that std::from_chars would take.
DecimalShape check_decimal(std::string_view s) {
    constexpr long long exponent_cap = 1'000'000'000;
    DecimalShape shape;
    std::size_t i = 0;
    std::size_t int_digits = 0;
    long long first_nonzero = 0;  // position relative to the point: 0 is the units digit
    bool seen_nonzero = false;
    while (i < s.size() && is_digit(s[i])) {
        if (!seen_nonzero && s[i] != '0') {
            seen_nonzero = true;
            first_nonzero = static_cast<long long>(int_digits);
        }
        ++int_digits;
        ++i;
    }
    std::size_t frac_digits = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) {
            if (!seen_nonzero && s[i] != '0') {
                seen_nonzero = true;
                // The 1 added here skips a slot for the point, so the first fraction digit lies at
                // int_digits + 1. In "0.05" the 5 gets position 1 + 1 + 1 = 3, and its power is 1
                // - 3 = -2.
                first_nonzero = static_cast<long long>(int_digits + frac_digits) + 1;
            }
            ++frac_digits;
            ++i;
        }
    }
    // A lone "." or an exponent without digits before it has no mantissa and is refused.
    if (int_digits + frac_digits == 0) {
        return shape;
    }
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            negative = s[i] == '-';
            ++i;
        }
        if (i == s.size()) {
            return shape;
        }
        for (; i < s.size(); ++i) {
            if (!is_digit(s[i])) {
                return shape;
            }
            // Clamping at every digit keeps an exponent of any length from overflowing; the
            // largest intermediate is about ten times the cap, well inside 64 bits.
            exponent = std::min(exponent * 10 + (s[i] - '0'), exponent_cap);
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    if (i != s.size()) {
        return shape;
    }
    shape.valid = true;
    shape.nonzero = seen_nonzero;
    // Integer digit k (0-based from the left) has power int_digits - 1 - k; fraction digit
    // m (1-based) has power -m.
    const long long power = first_nonzero < static_cast<long long>(int_digits)
                                ? static_cast<long long>(int_digits) - 1 - first_nonzero
                                : static_cast<long long>(int_digits) - first_nonzero;
    // For "250e-3" the 2 has power 3 - 1 - 0 = 2, so the leading exponent is 2 - 3 = -1, matching
    // 0.25.
    shape.leading_exponent = power + exponent;
    return shape;
}

template <typename T>
std::optional<T> read_unsigned(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    // std::from_chars takes no "+", hence the removal above; requiring a digit next refuses "+",
    // "++5" and "-5".
    if (text.empty() || !is_digit(text.front())) {
        return std::nullopt;
    }
    T value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value too large for T sets `ec`, and trailing characters leave `end` short of the end;
    // both refuse the text instead of returning part of it.
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<float> read_float(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity")) {
        return negative ? -std::numeric_limits<float>::infinity()
                        : std::numeric_limits<float>::infinity();
    }
    if (equals_ignoring_case(text, "nan")) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return negative ? -nan : nan;
    }
    const DecimalShape shape = check_decimal(text);
    if (!shape.valid) {
        return std::nullopt;
    }
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range covers both too large and too small, and std::from_chars leaves `value`
    // untouched. The sign of the leading exponent is enough to tell them apart, since floats
    // overflow near 1e38 and vanish near 1e-45: "1e39" becomes infinity, "1e-50" becomes 0.
    if (ec == std::errc::result_out_of_range) {
        value = shape.nonzero && shape.leading_exponent >= 0
                    ? std::numeric_limits<float>::infinity()
                    : 0.0f;
    } else if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;  // not expected after the grammar check
    }
    return negative ? -value : value;
}

std::optional<std::uint32_t> read_u32(std::string_view text) {
    return read_unsigned<std::uint32_t>(text);
}

std::optional<std::uint64_t> read_u64(std::string_view text) {
    return read_unsigned<std::uint64_t>(text);
}

void append_float(std::string& out, float value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    // The sign bit is tested rather than value < 0 so that negative zero keeps its minus. NaN has
    // returned already, so its sign is never written.
    if (std::signbit(value)) {
        out += '-';
        value = -value;
    }
    if (std::isinf(value)) {
        out += "inf";
        return;
    }
    if (value == 0.0f) {
        out += '0';
        return;
    }
    // Shortest round-trip digits in scientific form, "d.ddde+XX"; then place the point.
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, result.ptr);
    const std::size_t e_at = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, e_at)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = 0;
    std::string_view exponent_text = scientific.substr(e_at + 1);
    // std::from_chars reads a "-" for a signed integer but not a "+", so the plus must go first.
    if (exponent_text.front() == '+') {
        exponent_text.remove_prefix(1);
    }
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

    const int integer_digits = exponent + 1;  // digits before the point
    const int count = static_cast<int>(digits.size());
    // 1e-7 arrives as "1e-07": integer_digits is -6, so six zeros follow "0." and the result is
    // 0.0000001.
    if (integer_digits <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-integer_digits), '0');
        out += digits;
    } else if (integer_digits >= count) {
        out += digits;
        out.append(static_cast<std::size_t>(integer_digits - count), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(integer_digits));
        out += '.';
        out.append(digits, static_cast<std::size_t>(integer_digits));
    }
}

std::string float_text(float value) {
    std::string out;
    append_float(out, value);
    return out;
}

}  // namespace brinmote
