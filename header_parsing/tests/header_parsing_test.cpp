/*
 * Checks header recognition against a given path, the effect of applying the results in sequence,
 * and the Unicode white space helpers that header names are trimmed with. The recognition cases
 * start from a fixed path each, while the apply test carries one path from line to line.
 */
#include "header_parsing/header_parsing.h"

#include <gtest/gtest.h>

#include "header_parsing/unicode_space.h"

namespace header_parsing_test {
namespace {

using header_parsing::HeaderLine;
using header_parsing::NotAHeader;
using header_parsing::parse_header;
using header_parsing::PathChanges;
using header_parsing::SectionPath;
using header_parsing::TooDeep;

TEST(HeaderParsing, RecognisesHeadersAgainstThePath) {
    struct Case {
        SectionPath path;
        std::string line;
        HeaderLine expected;
    };
    // The depth limit depends on the path: "## deep" is too deep with no section open, while "##
    // sub" fits below one. Only the leading "#" run counts, so "#a#b" names the section "a#b".
    const Case cases[] = {
        {{}, "rate 5", NotAHeader{}},
        {{}, "", NotAHeader{}},
        {{}, "# emit", PathChanges{0, "emit"}},
        {{}, "#emit", PathChanges{0, "emit"}},
        {{}, "#    emit", PathChanges{0, "emit"}},
        {{}, "#", PathChanges{0, ""}},
        {{}, "## deep", TooDeep{}},
        {{"emit"}, "### deeper", TooDeep{}},
        {{"emit"}, "## sub", PathChanges{0, "sub"}},
        {{"emit"}, "# life", PathChanges{1, "life"}},
        {{"emit", "sub"}, "# life", PathChanges{2, "life"}},
        {{"emit", "sub"}, "## other", PathChanges{1, "other"}},
        {{"emit", "sub"}, "### leaf", PathChanges{0, "leaf"}},
        {{"emit"}, "#\u3000Emit\u00a0", PathChanges{1, "Emit"}},
        {{}, "#a#b", PathChanges{0, "a#b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_header(c.path, c.line), c.expected) << "line: " << c.line;
    }
}

TEST(HeaderParsing, ApplyLeavesAsManyEntriesAsHashes) {
    SectionPath path;
    for (const char* line : {"# emit", "## a", "### b", "## c", "# life"}) {
        // Each line is judged against the path that the lines before it left: emit, then emit/a,
        // emit/a/b, emit/c and at last life alone.
        const auto header = parse_header(path, line);
        ASSERT_TRUE(std::holds_alternative<PathChanges>(header)) << line;
        std::get<PathChanges>(header).apply(path);
    }
    EXPECT_EQ(path, (SectionPath{"life"}));

    SectionPath short_path{"x"};
    PathChanges{5, "y"}.apply(short_path);  // drops what there is, then pushes
    EXPECT_EQ(short_path, (SectionPath{"y"}));
}

TEST(UnicodeSpace, TrimsEveryWhiteSpaceCharacterAndNothingElse) {
    EXPECT_EQ(header_parsing::trim(" \t\r\n\v\f a b \u0085\u00a0\u1680\u2000\u200a\u2028\u2029"
                                   "\u202f\u205f\u3000"),
              "a b");
    // Zero-width space and BOM are not white space; neither are invalid bytes.
    EXPECT_EQ(header_parsing::trim("\u200bx\ufeff"), "\u200bx\ufeff");
    // Here 0xA0 and 0xC2 are the two halves of an encoded U+00A0 in the wrong places; neither
    // counts as white space by itself.
    EXPECT_EQ(header_parsing::trim("\xa0x\xc2"), "\xa0x\xc2");
    EXPECT_EQ(header_parsing::trim("\xe3\x80"), "\xe3\x80");  // a cut-off U+3000
    EXPECT_EQ(header_parsing::trim("   "), "");
}

// Overlong forms decode to white space only when decoded carelessly; they are invalid bytes.
TEST(UnicodeSpace, OverlongFormsOfWhiteSpaceAreNotWhiteSpace) {
    for (const std::string_view overlong : {"\xe0\x80\xa0", "\xe0\x80\x89", "\xe0\x82\x85",
                                            "\xe0\x82\xa0", "\xc0\xa0", "\xf0\x80\x80\xa0"}) {
        // The overlong form stands at both ends, so trimming from the front and from the back are
        // both tested. Decoded without a length check, C0 A0 would give U+0020, a plain space.
        const std::string text = std::string(overlong) + "x" + std::string(overlong);
        EXPECT_EQ(header_parsing::trim(text), text) << text;
        EXPECT_EQ(header_parsing::leading_space_length(overlong), 0u);
        EXPECT_EQ(header_parsing::trailing_space_length(overlong), 0u);
    }
}

TEST(UnicodeSpace, TokensSplitAtRunsOfWhiteSpace) {
    std::vector<std::string> tokens;
    // Runs of mixed or repeated white space separate tokens once, and white space at either end
    // yields no empty token. The views are copied into strings for the comparison.
    header_parsing::for_each_token("  1\t2\u00a0\u00a03 \n4  ",
                                   [&](std::string_view t) { tokens.emplace_back(t); });
    EXPECT_EQ(tokens, (std::vector<std::string>{"1", "2", "3", "4"}));
}

}  // namespace
}  // namespace header_parsing_test
