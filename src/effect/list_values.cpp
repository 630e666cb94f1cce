/*
 * Turns the text of curve and gradient values into keys and stops, and splits a key line into its
 * two parts. Both list readers pass a small function for one entry to a shared loop, which cuts
 * the value into tokens, keeps what reads and reports the rest. One bad token therefore never
 * discards its neighbours. The results keep the order of the text, duplicates included, so sorting
 * is left to the caller.
 */
#include "src/effect/list_values.h"

#include "header_parsing/unicode_space.h"
#include "src/effect/float_text.h"

namespace brinmote {
namespace {

std::optional<int> hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

// "#rrggbb" or "#rrggbbaa", the "#" optional; each pair divided by 255, alpha 1 when missing.
std::optional<Color> read_color(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    }
    // Fixing the length at 6 or 8 keeps both indices of every pair in range below.
    if (text.size() != 6 && text.size() != 8) {
        return std::nullopt;
    }
    Color color = opaque_white;
    for (std::size_t i = 0; i < text.size() / 2; ++i) {
        const auto high = hex_digit(text[2 * i]);
        const auto low = hex_digit(text[2 * i + 1]);
        if (!high || !low) {
            return std::nullopt;
        }
        // The pair "80" gives 8 * 16 + 0 = 128, and 128 / 255 is about 0.502.
        color[i] = static_cast<float>(*high * 16 + *low) / 255.0f;
    }
    return color;
}

// Splits every token of `value` at its first ':' and hands both halves to `read`, which returns
// the entry or nothing; tokens without a colon or that `read` refuses go to `skipped`.
template <typename Entry, typename Read>
std::vector<Entry> read_pairs(std::string_view value, const SkippedToken& skipped, Read read) {
    std::vector<Entry> entries;
    header_parsing::for_each_token(value, [&](std::string_view token) {
        // Later colons stay in the right half, so "0.5:1:2" hands over "1:2", which is no float,
        // and the whole token is skipped.
        const std::size_t colon = token.find(':');
        std::optional<Entry> entry;
        if (colon != token.npos) {
            entry = read(token.substr(0, colon), token.substr(colon + 1));
        }
        if (entry) {
            entries.push_back(*entry);
        } else if (skipped) {
            skipped(token);
        }
    });
    return entries;
}

}  // namespace

std::vector<CurveKey> read_curve_keys(std::string_view value, const SkippedToken& skipped) {
    return read_pairs<CurveKey>(
        value, skipped,
        [](std::string_view left, std::string_view right) -> std::optional<CurveKey> {
            const auto x = read_float(left);
            const auto y = read_float(right);
            // Both halves must read, so a key is never built from one good number and a default.
            if (!x || !y) {
                return std::nullopt;
            }
            return CurveKey{*x, *y};
        });
}

std::vector<GradientStop> read_gradient_stops(std::string_view value, const SkippedToken& skipped) {
    return read_pairs<GradientStop>(
        value, skipped,
        [](std::string_view left, std::string_view right) -> std::optional<GradientStop> {
            const auto t = read_float(left);
            const auto color = read_color(right);
            if (!t || !color) {
                return std::nullopt;
            }
            return GradientStop{*t, *color};
        });
}

std::optional<KeyLine> split_key_line(std::string_view line) {
    // A tab does not separate: "size\t1" gives nothing, and "size\t1 2" gives the key "size\t1". A
    // line that begins with a space gives an empty key.
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    return KeyLine{header_parsing::trim(line.substr(0, space)),
                   header_parsing::trim(line.substr(space + 1))};
}

}  // namespace brinmote
