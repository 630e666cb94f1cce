/*
 * Looks up interface texts by key in a table that each thread holds for itself. The first call of
 * `t`, `set` or `current` on a thread builds that table from the language the environment names,
 * and `set` then replaces it whole. The map holds views into the compiled-in text and copies no
 * characters, so a text fetched earlier outlives the replacement.
 */
#include "editor/src/locale/locale.h"

#include <cstdlib>
#include <optional>

#include "embedded/strings_de_txt.h"
#include "embedded/strings_en_txt.h"
#include "header_parsing/unicode_space.h"
#include "text/utf8.h"

namespace brinmote_editor {
namespace {

// The language a locale value such as "de_DE.UTF-8" names, if it is one of ours.
std::optional<Language> language_of(std::string_view value) {
    // The encoding is cut off first, so "de.UTF-8_x" becomes "de". When the character is absent,
    // find gives npos and substr keeps the whole value.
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
        // Without a final newline the rest is the last line. Here `end` + 1 would wrap from npos
        // to 0 and read the same line forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // Trimming comes before the search for the separator, so "lonely " counts as a line
        // without a space and is skipped.
        line = header_parsing::trim(line);
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) {
            continue;
        }
        map.insert_or_assign(line.substr(0, space), header_parsing::trim(line.substr(space + 1)));
    }
    return map;
}

Language detect_system_language() {
    for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || !text::is_valid_utf8(value)) {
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
