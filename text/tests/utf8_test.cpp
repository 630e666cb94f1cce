/*
 * Pins down how UTF-8 is decoded at either end of a byte string, validated as a whole, and
 * repaired into valid text. Decoding from the front and repairing divide ill-formed input alike:
 * bytes that could still begin a character form one part, and a byte that cannot continue it
 * starts the next. Decoding from the end measures no such part and reports length 0.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace utf8_test {
namespace {

using text::decode_first;
using text::decode_last;
using text::is_valid_utf8;
using text::lossy_utf8;

struct FirstCase {
    std::string_view name;
    std::string_view bytes;
    // Empty for ill-formed input as well as for no input; `length` tells them apart, being 0 only
    // when there are no bytes.
    std::optional<char32_t> code;
    std::size_t length;
};

TEST(Utf8, DecodesTheFirstCharacterOrMeasuresTheIllFormedPart) {
    // E3 80 is a sound beginning, so cut short it measures 2. After E0 the next byte must be at
    // least A0, so in E0 80 A0 the part ends after one byte. The "nul" case passes its size
    // because a literal would otherwise end at the zero, and "\x9f" is kept apart from "a", which
    // the hex escape would swallow.
    const FirstCase cases[] = {
        {"empty", "", std::nullopt, 0},
        {"ascii", "ab", U'a', 1},
        {"nul", std::string_view("\0x", 2), U'\0', 1},
        {"two bytes", "\xc3\xa4x", U'\u00e4', 2},
        {"three bytes", "\xe3\x80\x80", U'\u3000', 3},
        {"four bytes", "\xf0\x9f\x98\x80", U'\U0001f600', 4},
        {"largest code point", "\xf4\x8f\xbf\xbf", U'\U0010ffff', 4},
        {"last before the surrogates", "\xed\x9f\xbf", U'\ud7ff', 3},
        {"first after the surrogates", "\xee\x80\x80", U'\ue000', 3},
        {"stray continuation byte", "\x80x", std::nullopt, 1},
        {"overlong two bytes", "\xc0\xa0", std::nullopt, 1},
        {"overlong two bytes, highest", "\xc1\xbf", std::nullopt, 1},
        {"overlong three bytes", "\xe0\x80\xa0", std::nullopt, 1},
        {"overlong four bytes", "\xf0\x8f\xbf\xbf", std::nullopt, 1},
        {"surrogate", "\xed\xa0\x80", std::nullopt, 1},
        {"above U+10FFFF", "\xf4\x90\x80\x80", std::nullopt, 1},
        {"lead byte past F4", "\xf5\x80\x80\x80", std::nullopt, 1},
        {"byte FF", "\xff", std::nullopt, 1},
        {"truncated two bytes", "\xc3", std::nullopt, 1},
        {"truncated three bytes", "\xe3\x80", std::nullopt, 2},
        {"truncated four bytes", "\xf0\x9f\x98", std::nullopt, 3},
        {"cut by ascii",
         "\xf0\x9f"
         "a",
         std::nullopt, 2},
        {"cut by a new lead", "\xe3\x80\xe3\x80\x80", std::nullopt, 2},
    };
    for (const FirstCase& c : cases) {
        const text::Utf8Char first = decode_first(c.bytes);
        EXPECT_EQ(first.code, c.code) << c.name;
        EXPECT_EQ(first.length, c.length) << c.name;
    }
}

TEST(Utf8, DecodesTheLastCharacterOnlyWhenItIsWholeAndWellFormed) {
    EXPECT_EQ(decode_last("a\xe3\x80\x80").code, U'\u3000');
    EXPECT_EQ(decode_last("a\xe3\x80\x80").length, 3u);
    EXPECT_EQ(decode_last("\xf0\x9f\x98\x80").length, 4u);
    EXPECT_EQ(decode_last("ab").code, U'b');
    // In "a\xe3\x80" the whole "a" is not returned, since it is not last. Four continuation bytes
    // are more than the three a character can have.
    for (const std::string_view bytes :
         {"", "a\xe3\x80", "\x80", "a\x80\x80\x80\x80", "\xe0\x80\xa0", "\xed\xa0\x80", "\xc3"}) {
        const text::Utf8Char last = decode_last(bytes);
        EXPECT_FALSE(last.code) << bytes;
        EXPECT_EQ(last.length, 0u) << bytes;
    }
}

TEST(Utf8, ValidatesWholeText) {
    EXPECT_TRUE(is_valid_utf8(""));
    EXPECT_TRUE(is_valid_utf8("texture grid\n\xc3\xa4\xe3\x80\x80\xf0\x9f\x98\x80"));
    // One bad part spoils the text wherever it stands, at the end as in "ok\xff" or at the start
    // as in "\x80ok".
    for (const std::string_view bytes : {"ok\xff", "\xc3", "ok\xe3\x80", "\xed\xbf\xbf", "\xc0\x80",
                                         "\xf4\x90\x80\x80", "\x80ok"}) {
        EXPECT_FALSE(is_valid_utf8(bytes)) << bytes;
    }
}

// Each maximal ill-formed subpart becomes one U+FFFD, as readers of file names expect.
TEST(Utf8, LossyTextReplacesEachIllFormedPartOnce) {
    // U+FFFD encoded in UTF-8.
    const std::string_view replacement = "\xef\xbf\xbd";
    const std::string r(replacement);
    EXPECT_EQ(lossy_utf8("effect.particle"), "effect.particle");
    EXPECT_EQ(lossy_utf8("\xc3\xa4.particle"), "\xc3\xa4.particle");
    EXPECT_EQ(lossy_utf8("a\xff"
                         "b"),
              "a" + r + "b");
    EXPECT_EQ(lossy_utf8("\xe3\x80"
                         "b"),
              r + "b");                                // truncated: one replacement
    EXPECT_EQ(lossy_utf8("\xf0\x9f\x98"), r);          // truncated at the end
    EXPECT_EQ(lossy_utf8("\xc0\xa0"), r + r);          // overlong: every byte on its own
    EXPECT_EQ(lossy_utf8("\xed\xa0\x80"), r + r + r);  // surrogate: likewise
    // The second E3 interrupts the first character but begins a good one, so it must not be
    // swallowed by the replacement.
    EXPECT_EQ(lossy_utf8("\xe3\x80\xe3\x80\x80"), r + "\xe3\x80\x80");
    EXPECT_TRUE(is_valid_utf8(lossy_utf8("\x80\xbf\xfe\xff\xf4\x90")));
}

}  // namespace
}  // namespace utf8_test
