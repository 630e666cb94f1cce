/*
 * Finds white space at either end of UTF-8 text by decoding one character there and giving its
 * byte length, which trim uses to narrow a view without copying.
 */
#include "header_parsing/unicode_space.h"

#include "text/utf8.h"

namespace header_parsing {
namespace {

bool is_space_code_point(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            // U+200B, the zero-width space, lacks the White_Space property, so the range stops
            // just before it.
            return c >= 0x2000 && c <= 0x200A;
    }
}

}  // namespace

std::size_t leading_space_length(std::string_view text) {
    const text::Utf8Char first = text::decode_first(text);
    return first.code && is_space_code_point(*first.code) ? first.length : 0;
}

std::size_t trailing_space_length(std::string_view text) {
    const text::Utf8Char last = text::decode_last(text);
    return last.code && is_space_code_point(*last.code) ? last.length : 0;
}

std::string_view trim(std::string_view text) {
    // Each pass drops one whole character: U+00A0 then a blank takes two passes, of 2 bytes and 1.
    while (std::size_t n = leading_space_length(text)) {
        text.remove_prefix(n);
    }
    while (std::size_t n = trailing_space_length(text)) {
        text.remove_suffix(n);
    }
    return text;
}

}  // namespace header_parsing
