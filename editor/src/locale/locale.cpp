#include "editor/src/locale/locale.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "embedded/strings_de_txt.h"
#include "embedded/strings_en_txt.h"

namespace brinmote_editor {
namespace {

// Decodes the UTF-8 sequence at the start of `text`; nullopt when it is not valid UTF-8.
// `length` receives the sequence's byte count.
std::optional<char32_t> decode_first(std::string_view text, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    std::size_t count;
    char32_t code;
    char32_t minimum;
    if ((lead & 0xe0) == 0xc0) {
        count = 2, code = lead & 0x1f, minimum = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        count = 3, code = lead & 0x0f, minimum = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        count = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < count) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < count; ++i) {
        if ((byte(i) & 0xc0) != 0x80) {
            return std::nullopt;
        }
        code = (code << 6) | (byte(i) & 0x3f);
    }
    if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
        return std::nullopt;
    }
    length = count;
    return code;
}

bool valid_utf8(std::string_view text) {
    while (!text.empty()) {
        std::size_t length = 0;
        if (!decode_first(text, length)) {
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

// The Unicode White_Space property.
bool is_white_space(char32_t code) {
    return (code >= 0x09 && code <= 0x0d) || code == 0x20 || code == 0x85 || code == 0xa0 ||
           code == 0x1680 || (code >= 0x2000 && code <= 0x200a) || code == 0x2028 ||
           code == 0x2029 || code == 0x202f || code == 0x205f || code == 0x3000;
}

// Length of the white-space character that ends `text`, or 0 when it ends otherwise.
std::size_t trailing_white_space(std::string_view text) {
    // A UTF-8 sequence is at most four bytes; find where the last one starts.
    for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
        const auto lead = static_cast<unsigned char>(text[text.size() - length]);
        if ((lead & 0xc0) == 0x80) {
            continue;  // a continuation byte
        }
        std::size_t decoded = 0;
        std::optional<char32_t> code = decode_first(text.substr(text.size() - length), decoded);
        return code && decoded == length && is_white_space(*code) ? length : 0;
    }
    return 0;
}

std::string_view trim(std::string_view text) {
    while (!text.empty()) {
        std::size_t length = 0;
        std::optional<char32_t> code = decode_first(text, length);
        if (!code || !is_white_space(*code)) {
            break;
        }
        text.remove_prefix(length);
    }
    while (std::size_t length = trailing_white_space(text)) {
        text.remove_suffix(length);
    }
    return text;
}

// The language a locale value such as "de_DE.UTF-8" names, if it is one of ours.
std::optional<Language> language_of(std::string_view value) {
    value = value.substr(0, value.find('.'));
    value = value.substr(0, value.find('_'));
    if (value == "en") {
        return Language::English;
    }
    if (value == "de") {
        return Language::German;
    }
    return std::nullopt;
}

Strings build(Language language) {
    return {parse(table_text(language)), language};
}

Strings& thread_strings() {
    thread_local std::optional<Strings> strings;
    if (!strings) {
        strings = build(detect_system_language());
    }
    return *strings;
}

}  // namespace

std::string_view table_text(Language language) {
    return language == Language::German ? strings_de_txt : strings_en_txt;
}

std::unordered_map<std::string_view, std::string_view> parse(std::string_view text) {
    std::unordered_map<std::string_view, std::string_view> map;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        line = trim(line);
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) {
            continue;
        }
        map.insert_or_assign(line.substr(0, space), trim(line.substr(space + 1)));
    }
    return map;
}

Language detect_system_language() {
    for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || !valid_utf8(value)) {
            continue;
        }
        if (std::optional<Language> language = language_of(value)) {
            return *language;
        }
    }
    return Language::English;
}

std::string_view t(std::string_view key) {
    const Strings& strings = thread_strings();
    const auto found = strings.map.find(key);
    return found == strings.map.end() ? std::string_view("?") : found->second;
}

void set(Language language) {
    thread_strings() = build(language);
}

Language current() {
    return thread_strings().language;
}

}  // namespace brinmote_editor
