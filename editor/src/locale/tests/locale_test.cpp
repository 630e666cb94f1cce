/*
 * Checks the compiled-in texts, the line rules of `parse`, the choice of language from the
 * environment, and the per-thread state behind `t`, `set` and `current`. `Environment` saves the
 * variables the detection reads and puts them back, so that one test's settings do not reach the
 * next. The lookups run on fresh threads because a thread detects its language just once: the
 * variables have to be set before that thread first asks.
 */
#include "editor/src/locale/locale.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brinmote_editor {
namespace {

// The keys in the order of the text, repeats included, neither of which the unordered map from
// `parse` can show. Unlike `parse`, it trims nothing and takes a line without a space whole as a
// key.
std::vector<std::string_view> keys_in_order(std::string_view text) {
    std::vector<std::string_view> keys;
    while (!text.empty()) {
        std::string_view line = text.substr(0, text.find('\n'));
        // The last line may have no newline. Then line.size() + 1 is one more than what is left,
        // and the minimum keeps remove_prefix within the text.
        text.remove_prefix(std::min(text.size(), line.size() + 1));
        if (!line.empty()) {
            keys.push_back(line.substr(0, line.find(' ')));
        }
    }
    return keys;
}

TEST(LocaleTables, BothLanguagesHoldTheSameKeysInTheSameOrder) {
    const auto english = parse(table_text(Language::English));
    const auto german = parse(table_text(Language::German));
    // Equal sizes, together with every English key being found in the German map, mean that both
    // hold the same set of keys. The second loop therefore has only the texts left to check.
    EXPECT_EQ(english.size(), german.size());
    for (const auto& [key, text] : english) {
        EXPECT_TRUE(german.contains(key)) << key;
        EXPECT_FALSE(text.empty()) << key;
    }
    for (const auto& [key, text] : german) {
        EXPECT_FALSE(text.empty()) << key;
    }
    const auto order = keys_in_order(table_text(Language::English));
    // `parse` keeps one entry for a repeated key, so a repeat makes this list longer than the map.
    EXPECT_EQ(order.size(), english.size()) << "a key appears twice";
    EXPECT_EQ(order, keys_in_order(table_text(Language::German)));
    EXPECT_EQ(order.front(), "file");
}

TEST(LocaleTables, TextsAreExactIncludingNonAsciiCharacters) {
    struct Case {
        std::string_view key;
        std::string_view english;
        std::string_view german;
    };
    // The samples include non-ASCII characters, a text of a single letter, and the placeholders
    // {time} and {}, which have to come through unchanged.
    const Case cases[] = {
        {"preview_hint", "Editor only \u2014 not saved.",
         "Nur Editor \u2014 wird nicht gespeichert."},
        {"burst", "Burst", "Ausstoß"},
        {"size_over_lifetime", "Size over lifetime", "Größe über Lebensdauer"},
        {"reset_view", "Reset view", "Ansicht zurücksetzen"},
        {"follow_delay", "Follow delay", "Folge-Verzögerung"},
        {"rate_distance", "Rate / distance", "Rate / Distanz"},
        {"add_key", "+ key", "+ Punkt"},
        {"time", "t", "t"},
        {"parameters_hint", "These settings are saved with the effect.",
         "Diese Einstellungen werden mit dem Effekt gespeichert."},
        {"status_save_failed", "Save failed", "Speichern fehlgeschlagen"},
        {"status_restored", "Restored unsaved changes from {time}",
         "Ungespeicherte Änderungen vom {time} wiederhergestellt"},
        {"status_recovery_failed", "Unsaved changes not kept",
         "Ungespeicherte Änderungen nicht gesichert"},
        {"max_particles", "Max particles", "Max. Partikel"},
        {"undo", "Undo", "Rückgängig"},
        {"redo", "Redo", "Wiederholen"},
        {"unsaved_changes", "Unsaved changes", "Ungespeicherte Änderungen"},
        {"changed_on_disk", "Changed on disk", "Auf dem Datenträger geändert"},
        {"keep_mine", "Keep mine", "Meine behalten"},
        {"status_preview_limited", "Preview limited to {} particles",
         "Vorschau auf {} Partikel begrenzt"},
    };
    const auto english = parse(table_text(Language::English));
    const auto german = parse(table_text(Language::German));
    for (const Case& c : cases) {
        // `at` throws when the key is missing, so a lost key fails the test.
        EXPECT_EQ(english.at(c.key), c.english) << c.key;
        EXPECT_EQ(german.at(c.key), c.german) << c.key;
    }
}

TEST(LocaleParse, FollowsTheLineRules) {
    struct Case {
        const char* name;
        std::string_view text;
        std::unordered_map<std::string_view, std::string_view> expected;
    };
    // In "key and space only" the trim removes the trailing space before the key is split off, so
    // no separator is left and no entry is made. A tab is trimmed at either end of a line but does
    // not separate a key from its text.
    const Case cases[] = {
        {"plain", "a one\nb two\n", {{"a", "one"}, {"b", "two"}}},
        {"no final newline", "a one", {{"a", "one"}}},
        {"carriage returns", "a one\r\nb two\r\n", {{"a", "one"}, {"b", "two"}}},
        {"extra spaces after the key", "a  one", {{"a", "one"}}},
        {"spaces inside the text kept", "a one  two", {{"a", "one  two"}}},
        {"surrounding white space", "  \ta one \t", {{"a", "one"}}},
        {"unicode white space", "\u3000a one\u00a0\u2003", {{"a", "one"}}},
        {"lines without a space skipped", "\nlonely\n\n   \na one\n", {{"a", "one"}}},
        {"key and space only", "lonely \n", {}},
        {"tab is not the separator", "a\tone\n", {}},
        {"later line wins", "a one\na two\n", {{"a", "two"}}},
        {"text with non-ascii", "k Größe — ß\n", {{"k", "Größe — ß"}}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.text), c.expected) << c.name;
    }
}

// Sets or clears the four variables, restoring them afterwards.
class Environment {
  public:
    // The destructor pairs these names with `saved_` by index, so the constructor has to save them
    // in this same order.
    static constexpr const char* k_names[] = {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"};

    Environment() {
        for (const char* name : k_names) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to an empty text, so that
            // it can be unset again. The value is copied because a later setenv may invalidate the
            // pointer getenv gave.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~Environment() {
        for (std::size_t i = 0; i < 4; ++i) {
            assign(k_names[i], saved_[i] ? saved_[i]->c_str() : nullptr);
        }
    }
    // nullptr unsets.
    void assign_all(const char* lang, const char* lc_all, const char* lc_messages,
                    const char* language) {
        // All four are set or cleared on each call, so nothing is left over from the case before.
        assign("LANG", lang);
        assign("LC_ALL", lc_all);
        assign("LC_MESSAGES", lc_messages);
        assign("LANGUAGE", language);
    }

  private:
    static void assign(const char* name, const char* value) {
        // setenv needs a real string, so a null value has to go to unsetenv. The 1 lets setenv
        // overwrite an existing value.
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    std::vector<std::optional<std::string>> saved_;
};

TEST(LocaleDetect, LooksAtTheVariablesInOrderAndMatchesExactly) {
    struct Case {
        const char* lang;
        const char* lc_all;
        const char* lc_messages;
        const char* language;
        Language expected;
    };
    const Language en = Language::English;
    const Language de = Language::German;
    // "C" names neither language, so the search goes on to "de_AT", which is cut to "de". "de-DE"
    // has no '.' or '_' to cut at, stays whole and matches nothing, as does "de@euro".
    // "en_\xc3\xa9" is valid UTF-8 and is cut to "en", whereas "de_\xff" is dropped before it is
    // cut.
    const Case cases[] = {
        {"de_DE.UTF-8", nullptr, nullptr, nullptr, de},
        {"C", "de_AT", nullptr, nullptr, de},
        {"en_US", "de_DE", nullptr, nullptr, en},
        {"DE", nullptr, nullptr, nullptr, en},
        {"de-DE", nullptr, nullptr, nullptr, en},
        {"DE", "de-DE", "C.UTF-8", "fr_FR", en},
        {nullptr, nullptr, nullptr, nullptr, en},
        {"", "", "", "de", de},
        {nullptr, nullptr, "de.UTF-8", "en", de},
        {"de", nullptr, nullptr, nullptr, de},
        {"de@euro", nullptr, nullptr, nullptr, en},
        {"de.UTF-8_x", nullptr, nullptr, nullptr, de},
        {"fr_FR.UTF-8", nullptr, nullptr, "de_CH", de},
        {"de_\xff", "en_GB", nullptr, nullptr, en},  // not valid UTF-8: skipped
        {"en_\xc3\xa9", "de_DE", nullptr, nullptr, en},
    };
    // Made once, before the loop, so that it saves the values from before the first case.
    Environment environment;
    for (const Case& c : cases) {
        environment.assign_all(c.lang, c.lc_all, c.lc_messages, c.language);
        // The detection reads the environment anew on each call and keeps nothing, so these cases
        // need no fresh thread.
        EXPECT_EQ(detect_system_language(), c.expected)
            << (c.lang ? c.lang : "-") << " " << (c.lc_all ? c.lc_all : "-") << " "
            << (c.lc_messages ? c.lc_messages : "-") << " " << (c.language ? c.language : "-");
    }
}

// Runs `body` on a thread of its own, which starts without a string table.
template <typename Body>
void on_fresh_thread(Body body) {
    // Joining at once means that the body may refer to the caller's locals, and that the caller
    // does not change the environment while the thread reads it.
    std::thread(body).join();
}

TEST(LocaleLookup, FirstUseOnAThreadDetectsTheLanguage) {
    Environment environment;
    environment.assign_all("de_DE.UTF-8", nullptr, nullptr, nullptr);
    on_fresh_thread([] {
        EXPECT_EQ(t("save"), "Speichern");
        EXPECT_EQ(current(), Language::German);
    });
    // The second thread builds a table of its own, so the new value counts. A thread that had
    // already asked would have stayed German.
    environment.assign_all("C", nullptr, nullptr, nullptr);
    on_fresh_thread([] {
        EXPECT_EQ(current(), Language::English);
        EXPECT_EQ(t("save"), "Save");
    });
}

TEST(LocaleLookup, SwitchingChangesLaterTextsOnlyAndOnlyOnThisThread) {
    Environment environment;
    environment.assign_all("en_US.UTF-8", nullptr, nullptr, nullptr);
    on_fresh_thread([] {
        const std::string_view before = t("status_reloaded");
        EXPECT_EQ(before, "Reloaded");
        set(Language::German);
        EXPECT_EQ(current(), Language::German);
        EXPECT_EQ(t("save"), "Speichern");
        EXPECT_EQ(t("status_reloaded"), "Neu geladen");
        // `set` replaced the map, but `before` points into the English table text and not into the
        // map.
        EXPECT_EQ(before, "Reloaded") << "a fetched text must outlive the switch";

        // The inner thread detects its language from LANG, still "en_US.UTF-8", and sees nothing
        // of the outer thread's switch to German.
        on_fresh_thread([] { EXPECT_EQ(current(), Language::English); });

        set(Language::English);
        EXPECT_EQ(t("save"), "Save");
        EXPECT_EQ(current(), Language::English);
    });
}

TEST(LocaleLookup, MissingKeyGivesAQuestionMarkInEitherLanguage) {
    on_fresh_thread([] {
        for (Language language : {Language::English, Language::German}) {
            set(language);
            EXPECT_EQ(t("no_such_key"), "?");
            // No entry can have an empty key, since a trimmed line does not start with a space.
            EXPECT_EQ(t(""), "?");
            EXPECT_EQ(t("Save"), "?");  // keys are exact
        }
    });
}

}  // namespace
}  // namespace brinmote_editor
