#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// One step through UTF-8 bytes. Well-formed means: no overlong form, no surrogate, nothing
// above U+10FFFF, no truncated sequence.
struct Utf8Char {
    // Empty when the bytes are not a well-formed character.
    std::optional<char32_t> code;
    // Bytes taken. For bytes that are not well-formed, the maximal ill-formed subpart (one to
    // three bytes): what a lossy reader replaces by one U+FFFD before going on.
    std::size_t length = 0;
};

// The character that starts `bytes`; length 0 for no bytes.
Utf8Char decode_first(std::string_view bytes);

// The character that ends `bytes`. When the bytes do not end in a whole well-formed character,
// `code` is empty and `length` 0.
Utf8Char decode_last(std::string_view bytes);

// Whether `bytes` are well-formed UTF-8 throughout.
bool is_valid_utf8(std::string_view bytes);

// `bytes` as UTF-8 text, each maximal ill-formed subpart replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace text
