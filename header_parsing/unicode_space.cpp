#include "header_parsing/unicode_space.h"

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
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Every white-space character is one to three bytes long in UTF-8.
char32_t decode(std::string_view bytes) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    switch (bytes.size()) {
        case 1:
            return b(0) < 0x80 ? b(0) : 0xFFFFFFFF;
        case 2:
            if ((b(0) & 0xE0) == 0xC0 && b(0) >= 0xC2 && (b(1) & 0xC0) == 0x80) {
                return (char32_t{b(0) & 0x1Fu} << 6) | (b(1) & 0x3Fu);
            }
            return 0xFFFFFFFF;
        case 3:
            if ((b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80) {
                return (char32_t{b(0) & 0x0Fu} << 12) | (char32_t{b(1) & 0x3Fu} << 6) |
                       (b(2) & 0x3Fu);
            }
            return 0xFFFFFFFF;
        default:
            return 0xFFFFFFFF;
    }
}

}  // namespace

std::size_t leading_space_length(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t n = lead < 0x80 ? 1 : (lead < 0xE0 ? 2 : 3);
    if (text.size() < n) {
        return 0;
    }
    return is_space_code_point(decode(text.substr(0, n))) ? n : 0;
}

std::size_t trailing_space_length(std::string_view text) {
    for (std::size_t n = 1; n <= 3 && n <= text.size(); ++n) {
        const std::string_view tail = text.substr(text.size() - n);
        const auto lead = static_cast<unsigned char>(tail[0]);
        if ((lead & 0xC0) == 0x80) {
            continue;  // a continuation byte: the character starts further left
        }
        return is_space_code_point(decode(tail)) ? n : 0;
    }
    return 0;
}

std::string_view trim(std::string_view text) {
    while (std::size_t n = leading_space_length(text)) {
        text.remove_prefix(n);
    }
    while (std::size_t n = trailing_space_length(text)) {
        text.remove_suffix(n);
    }
    return text;
}

}  // namespace header_parsing
