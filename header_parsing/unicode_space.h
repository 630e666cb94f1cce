#pragma once

#include <cstddef>
#include <string_view>

namespace header_parsing {

// Length in bytes of the Unicode white-space character (White_Space property) that starts
// `text`, or 0 when `text` does not start with one. Bytes that are not valid UTF-8 are never
// white space.
std::size_t leading_space_length(std::string_view text);

// Length in bytes of the Unicode white-space character that ends `text`, or 0.
std::size_t trailing_space_length(std::string_view text);

// `text` without Unicode white space at either end.
std::string_view trim(std::string_view text);

// Splits `text` at runs of Unicode white space and calls `visit` with each non-empty token.
template <typename Visit>
void for_each_token(std::string_view text, Visit&& visit) {
    while (true) {
        while (std::size_t n = leading_space_length(text)) {
            text.remove_prefix(n);
        }
        if (text.empty()) {
            return;
        }
        std::size_t end = 0;
        while (end < text.size() && leading_space_length(text.substr(end)) == 0) {
            ++end;
        }
        visit(text.substr(0, end));
        text.remove_prefix(end);
    }
}

}  // namespace header_parsing
