/*
 * Decodes UTF-8 one character at a time from either end of a byte string, and builds validation
 * and repair on that step. `decode_first` holds the decoding rules; the other three functions call
 * it and act on the code and length it returns. The two loops move on by that length, so they rely
 * on it being at least 1 for non-empty input.
 */
#include "text/utf8.h"

namespace text {

Utf8Char decode_first(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t code = 0;
    unsigned char low = 0x80;   // bounds of the second byte, which exclude overlong forms,
    unsigned char high = 0xBF;  // surrogates and code points above U+10FFFF
    // C0 and C1 are left out because they could only start overlong forms of codes below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        // E0 80 would spell a code below 0x800, and ED A0 would start the surrogates at U+D800.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {std::nullopt, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        // The size test comes first so that `at(i)` stays in range. On failure `i` counts the good
        // bytes before the bad one: E2 82 41 gives length 2, and 41 is decoded afresh.
        if (i >= bytes.size() || at(i) < (i == 1 ? low : 0x80) || at(i) > (i == 1 ? high : 0xBF)) {
            return {std::nullopt, i};
        }
        // E2 82 AC: 0x2, then 0x82, then 0x20AC.
        code = (code << 6) | (at(i) & 0x3Fu);
    }
    return {code, length};
}

Utf8Char decode_last(std::string_view bytes) {
    // A character is at most four bytes; find where the last one starts.
    for (std::size_t length = 1; length <= 4 && length <= bytes.size(); ++length) {
        const auto lead = static_cast<unsigned char>(bytes[bytes.size() - length]);
        if ((lead & 0xC0) == 0x80) {
            continue;  // a continuation byte: the character starts further left
        }
        const Utf8Char last = decode_first(bytes.substr(bytes.size() - length));
        // The lengths must agree: in C3 A9 A9 the character takes two of the three bytes, so the
        // last byte is a stray one.
        return last.code && last.length == length ? last : Utf8Char{};
    }
    return {};
}

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const Utf8Char next = decode_first(bytes);
        if (!next.code) {
            return false;
        }
        bytes.remove_prefix(next.length);
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    std::string result;
    result.reserve(bytes.size());
    while (!bytes.empty()) {
        const Utf8Char next = decode_first(bytes);
        if (next.code) {
            result.append(bytes.substr(0, next.length));
        } else {
            result += "\xEF\xBF\xBD";
        }
        bytes.remove_prefix(next.length);
    }
    return result;
}

}  // namespace text
