#pragma once

#include <string_view>
#include <unordered_map>

namespace brinmote_editor {

// The interface languages. Their names in the language selector are not translated.
enum class Language {
    English = 0,
    German = 1,
};

// One language's texts by key; keys and texts point into the compiled-in table text, so they
// stay valid for the whole run.
struct Strings {
    std::unordered_map<std::string_view, std::string_view> map;
    Language language = Language::English;
};

// The compiled-in table text of `language`: lines of key, a space and the text.
std::string_view table_text(Language language);

// Key-to-text map of a table text. Lines without a space are skipped; a repeated key replaces
// the earlier text. Never fails.
std::unordered_map<std::string_view, std::string_view> parse(std::string_view text);

// The language the environment asks for: the first of LANG, LC_ALL, LC_MESSAGES and LANGUAGE
// (in that order) whose language code is exactly "en" or "de"; English when none is.
Language detect_system_language();

// The text of `key` in the calling thread's language, or "?" when there is no such key. The text
// stays valid after a language switch.
std::string_view t(std::string_view key);

// Switches the calling thread's language.
void set(Language language);

// The calling thread's language.
Language current();

}  // namespace brinmote_editor
