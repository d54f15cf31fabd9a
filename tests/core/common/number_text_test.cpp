/*
 * Tests number text that ignores the locale. FloatToDotStr writes up to 15 significant digits in a
 * general format, with an "E" exponent and NAN or INF. FormatFixed rounds halves away from zero on
 * the exact binary value. Also covered are half-even rounding and RoundToInt's limits, strict and
 * lenient integer parsing, and ParseDotDouble, which accepts only finite numbers written with a
 * point.
 */
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>

namespace kmx {
namespace {

struct DotCase {
    double Value;
    const char* Text;
};

// Values round to 15 significant digits. Fixed notation holds from 0.0001 up to under 1E15, and
// anything outside that range is written with an exponent. So 999999999999999.9 rounds to
// 1000000000000000, which crosses into 1E15.
const DotCase kDotCases[] = {
    {0.0, "0"},
    {-0.0, "0"},
    {5000000.0, "5000000"},
    {0.2, "0.2"},
    {-10.0, "-10"},
    {1E20, "1E20"},
    {1.5E-5, "1.5E-5"},
    {1.5E20, "1.5E20"},  // the exponent's zeros stay
    {-2.5E-300, "-2.5E-300"},
    {1.25E100, "1.25E100"},
    {0.0001, "0.0001"},
    {0.00009999, "9.999E-5"},
    {123456789012345678.0, "1.23456789012346E17"},
    {1.0 / 3.0, "0.333333333333333"},
    {123456789012345.0, "123456789012345"},  // needs all 15 digits
    {0.1 + 0.2, "0.3"},                      // 0.30000000000000004 at 15 digits
    {999999999999999.0, "999999999999999"},
    {1E15, "1E15"},
    {999999999999999.9, "1E15"},  // rounds up into scientific notation
    {-1.5E-7, "-1.5E-7"},
    {1E-300, "1E-300"},
    {std::numeric_limits<double>::max(), "1.79769313486232E308"},
    {7564867.307726758, "7564867.30772676"},
    {100010000.00000001, "100010000"},
    {std::nan(""), "NAN"},
    {std::numeric_limits<double>::infinity(), "INF"},
    {-std::numeric_limits<double>::infinity(), "-INF"},
};

TEST(FloatToDotStr, FollowsTheGeneralFormatRules) {
    for (const auto& c : kDotCases) EXPECT_EQ(FloatToDotStr(c.Value), c.Text) << c.Text;
}

// The files and point texts must read the same on a German desktop, where the locale's decimal
// separator is a comma.
TEST(FloatToDotStr, WritesADecimalPointUnderAGermanLocale) {
    // The C locale and the C++ global locale are both switched so that both formatting paths see
    // the comma separator.
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ASSERT_NE(german, nullptr) << "the de_DE.UTF-8 locale must be installed (package locales-all)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    std::locale::global(std::locale("de_DE.UTF-8"));

    EXPECT_EQ(FloatToDotStr(0.2), "0.2");
    EXPECT_EQ(FloatToDotStr(1.5E-5), "1.5E-5");
    EXPECT_EQ(FormatFixed(10.0, 2), "10.00");
    EXPECT_EQ(ParseDotDouble("0.25"), 0.25);

    // Both locales go back to "C" so the tests after this one run as before.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
}

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
    const std::pair<double, double> cases[] = {
        {0.5, 0.0}, {1.5, 2.0}, {2.5, 2.0}, {-0.5, -0.0}, {-1.5, -2.0}, {0.68, 1.0}, {0.49, 0.0},
    };
    for (auto [in, out] : cases) EXPECT_EQ(RoundHalfEven(in), out) << in;
    EXPECT_EQ(RoundToInt(2.5), 2);
    // NaN gives 0, and values beyond the 64-bit range saturate at its limits.
    EXPECT_EQ(RoundToInt(std::nan("")), 0);
    EXPECT_EQ(RoundToInt(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(RoundToInt(-1e300), std::numeric_limits<std::int64_t>::min());
}

// 0.125 is exact in binary, so it is a true half and rounds up to 0.13. A result that rounds to
// zero drops its minus sign, as -0.001 shows.
TEST(FormatFixed, RoundsHalvesAwayFromZeroOnTheExactValue) {
    struct Case {
        double Value;
        int Decimals;
        const char* Text;
    };
    const Case cases[] = {
        {10.0, 2, "10.00"},
        {0.125, 2, "0.13"},
        {-0.125, 2, "-0.13"},
        {0.5, 0, "1"},
        {-0.5, 0, "-1"},
        {2.5, 0, "3"},
        {99.5, 0, "100"},
        {9.999, 2, "10.00"},
        // 2.675 is stored as 2.67499999999999982..., below the half.
        {2.675, 2, "2.67"},
        {-0.001, 2, "0.00"},
        {1e20, 1, "100000000000000000000.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.Value, c.Decimals), c.Text) << c.Value;
}

TEST(IntegerTexts, ValidIntegersOrTheirLeadingDigits) {
    // A full integer, or else its leading digits; text without digits gives 0, and an overflowing
    // value is clamped to the int32 maximum.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"1", 1},  {"10", 10}, {"-3", -3},
        {"+4", 4}, {"2x", 2},  {"abc", 0},
        {"", 0},   {"0", 0},   {"99999999999", 2147483647},
    };
    for (auto [text, value] : cases) EXPECT_EQ(IntOrLeadingDigits(text), value) << text;
    // ParseInt32 is strict: trailing text, a lone sign, two signs and values over 2147483647 all
    // fail.
    EXPECT_FALSE(ParseInt32("2x"));
    EXPECT_FALSE(ParseInt32("+"));
    EXPECT_FALSE(ParseInt32("+-1"));
    EXPECT_FALSE(ParseInt32("3000000000"));
    // Reading stops at the first character that is not a digit.
    EXPECT_EQ(LeadingDigits("12;5"), 12);
}

TEST(ParseDotDouble, AcceptsOnlyFiniteNumbersWithAPoint) {
    // Blanks around the number are allowed, but a comma, trailing text, NaN, infinity and overflow
    // such as 1e400 are all refused.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1.5", 1.5},
        {" 2 ", 2.0},
        {"+3", 3.0},
        {"-0.25", -0.25},
        {"1E20", 1e20},
        {"5000000", 5000000.0},
        {"1,5", std::nullopt},
        {"", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"1e400", std::nullopt},
        {"12abc", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseDotDouble(text), value) << text;
}

}  // namespace
}  // namespace kmx
