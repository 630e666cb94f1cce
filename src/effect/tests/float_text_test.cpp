/*
 * Checks reading and writing of floats, and reading of unsigned integers, as text. Tables of cases
 * fix the accepted grammar, the rounding and the written form. Two loops with fixed seeds widen
 * them: one sets the reader against the C library, the other sends written floats back through the
 * reader. A text that cannot be read gives an empty optional, which the tests check for before
 * using the value in most places.
 */
#include "src/effect/float_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

namespace brinmote_test {
namespace {

using brinmote::float_text;
using brinmote::read_float;

constexpr float inf = std::numeric_limits<float>::infinity();

// Comparing bits tells 0 from -0, which == calls equal.
std::uint32_t bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// Numbers beyond the range of float still give a value: too large becomes infinity with its sign,
// too small becomes 0. An exponent too long for an int is accepted as well, so 0e99999999999 stays
// 0. 7.1e-46 is just over half the smallest subnormal and rounds up to it.
TEST(FloatText, ReadsTheGrammarAndRoundsOnceToFloat) {
    struct Case {
        const char* text;
        float expected;
    };
    const Case cases[] = {
        {"0", 0.0f},
        {"1", 1.0f},
        {"+1", 1.0f},
        {"-2.5", -2.5f},
        {"1.", 1.0f},
        {".5", 0.5f},
        {"-.5", -0.5f},
        {"007", 7.0f},
        {"1e3", 1000.0f},
        {"1E+3", 1000.0f},
        {"25e-1", 2.5f},
        {".5e1", 5.0f},
        {"0.2", 0.2f},
        {"1e0000000000000000000000001", 10.0f},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"3.4028236e38", inf},  // beyond the largest float by more than half a step
        {"1e50", inf},
        {"-1e99999999999999999999", -inf},
        {"1e-40", 1e-40f},  // subnormal
        {"1.4e-45", std::numeric_limits<float>::denorm_min()},
        {"7.1e-46", std::numeric_limits<float>::denorm_min()},
        {"0.0000000000000000000000000000000000000000000001", 0.0f},
        {"0e99999999999", 0.0f},
        {"inf", inf},
        {"-INF", -inf},
        {"+Infinity", inf},
        {"iNfInItY", inf},
        // Halfway between 1 and the next float: rounds to even once, directly from decimal.
        {"1.000000059604644775390625", 1.0f},
        {"1.000000059604644775390625000000000000000000001", 1.0000001f},
        // Just above that halfway point, but close enough that rounding to double first
        // would land on the tie and then on 1.
        {"1.0000000596046448", 1.0000001f},
    };
    for (const Case& c : cases) {
        const auto value = read_float(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(bits(*value), bits(c.expected)) << c.text;
    }
}

// -1e-99 underflows to zero but keeps its minus. The sign is tested with signbit because
// comparisons cannot show it on a zero or a NaN.
TEST(FloatText, NegativeZeroAndNaNKeepTheirSign) {
    EXPECT_TRUE(std::signbit(*read_float("-0")));
    EXPECT_TRUE(std::signbit(*read_float("-1e-99")));
    for (const char* text : {"nan", "NaN", "+nan", "NAN"}) {
        const auto value = read_float(text);
        ASSERT_TRUE(value && std::isnan(*value)) << text;
        EXPECT_FALSE(std::signbit(*value)) << text;
    }
    const auto negative = read_float("-nan");
    ASSERT_TRUE(negative && std::isnan(*negative));
    EXPECT_TRUE(std::signbit(*negative));
}

// The whole text has to match: a number with anything before or after it, even a space, gives no
// value rather than the part that could be read.
TEST(FloatText, RejectsEverythingOutsideTheGrammar) {
    for (const char* text :
         {"",          "+",   "-",     ".",     "+.",    "e5",      ".e5",       "1e",
          "1e+",       "1e-", "1.2.3", "0x10",  "0x1p3", "1 2",     " 1",        "1 ",
          "1,5",       "1f",  "5m",    "--1",   "+-1",   "infinit", "infinityy", "nan(1)",
          "-nan(0x1)", "in",  "∞",     "1e1.5", "1_000", "١"}) {
        EXPECT_FALSE(read_float(text).has_value()) << "'" << text << "'";
    }
}

TEST(FloatText, ReadingAgreesWithTheCLibraryOnRandomDecimals) {
    std::mt19937_64 random(7);
    const char digits[] = "0123456789";
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int integer = static_cast<int>(random() % 12);
        const int fraction = static_cast<int>(random() % 30);
        for (int k = 0; k < integer; ++k) {
            text += digits[random() % 10];
        }
        text += '.';
        for (int k = 0; k < fraction; ++k) {
            text += digits[random() % 10];
        }
        // Without digits on either side the text would start with a lone point, which is not a
        // number.
        if (integer + fraction == 0) {
            text += '1';
        }
        // Exponents run from -60 to 39, far enough to reach zero and subnormals at one end and
        // infinity at the other.
        text += 'e' + std::to_string(static_cast<int>(random() % 100) - 60);
        const auto value = read_float(text);
        ASSERT_TRUE(value.has_value()) << text;
        EXPECT_EQ(bits(*value), bits(std::strtof(text.c_str(), nullptr))) << text;
    }
}

// The digits are the fewest that lead back to the same float. 123456789 is stored as 123456792,
// whose neighbours are 8 away, so 123456790 already identifies it and the last place is filled
// with 0.
TEST(FloatText, WritesShortestDigitsPositionally) {
    struct Case {
        float value;
        const char* expected;
    };
    const Case cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1.0f, "1"},
        {0.2f, "0.2"},
        {-2.5f, "-2.5"},
        {1e-7f, "0.0000001"},
        {3e10f, "30000000000"},
        {123456789.0f, "123456790"},
        {0.1f + 0.2f, "0.3"},
        {1.0000001f, "1.0000001"},
        {100.0f, "100"},
        {12.5f, "12.5"},
        {0.0625f, "0.0625"},
        {16777216.0f, "16777216"},
        {std::numeric_limits<float>::max(), "340282350000000000000000000000000000000"},
        {std::numeric_limits<float>::denorm_min(),
         "0.000000000000000000000000000000000000000000001"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(float_text(c.value), c.expected) << c.expected;
    }
}

TEST(FloatText, EveryWrittenFloatReadsBackExactly) {
    std::mt19937 random(11);
    for (int i = 0; i < 200000; ++i) {
        // Random bit patterns spread over the exponents, so very small and very large values turn
        // up as often as ordinary ones.
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        // The writer gives the same text for a NaN of either sign, so its bits cannot come back.
        if (std::isnan(value)) {
            continue;
        }
        const std::string text = float_text(value);
        ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        const auto back = read_float(text);
        ASSERT_TRUE(back.has_value()) << text;
        ASSERT_EQ(bits(*back), bits(value)) << text;
    }
}

// Leading zeros and a plus are accepted, while a minus is refused even before 0. A number past the
// type's maximum gives no value instead of wrapping: 4294967296 fails as 32 bits but is read as
// 64.
TEST(FloatText, ReadsUnsignedIntegersThatFit) {
    using brinmote::read_u32;
    using brinmote::read_u64;
    EXPECT_EQ(read_u32("0"), 0u);
    EXPECT_EQ(read_u32("+42"), 42u);
    EXPECT_EQ(read_u32("0004294967295"), 4294967295u);
    EXPECT_EQ(read_u64("18446744073709551615"), 18446744073709551615ull);
    for (const char* text :
         {"", "+", "-1", "-0", "4294967296", " 1", "1 ", "1.0", "1e3", "0x1", "++1", "١"}) {
        EXPECT_FALSE(read_u32(text).has_value()) << "'" << text << "'";
    }
    EXPECT_EQ(read_u64("4294967296"), 4294967296ull);
    EXPECT_FALSE(read_u64("18446744073709551616").has_value());
}

}  // namespace
}  // namespace brinmote_test
