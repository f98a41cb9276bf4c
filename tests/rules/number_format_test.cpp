/*
 * Pins the exact text that numbers are shown as. Amounts keep one decimal, levels keep two, and
 * scores follow the level form until they grow large and then take the amount form. In these forms
 * digits are cut, not rounded, so a shown value does not exceed a positive real one. The tables
 * also cover values where careless conversion would overflow or produce very long text.
 */
#include "rules/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace velk;

TEST(NumberFormat, AmountsCutAndSuffixedOneDivisionAtATime) {
    struct Case {
        double n;
        const char* text;
    };
    // Suffixes start at 10000, so 9999.9 is still written out as 9999. Cutting goes toward zero:
    // 10099.9 becomes 10.0999 and then "10k", and -0.5 gives "0" without a sign. Dc is the last
    // suffix, so beyond it the number in front grows instead.
    const Case cases[] = {
        {0, "0"},
        {1.5, "1"},
        {9999.9, "9999"},
        {-3.7, "-3"},
        {-0.5, "0"},
        {-9999.9, "-9999"},
        {10000, "10k"},
        {10099.9, "10k"},
        {12345, "12.3k"},
        {-12345, "-12.3k"},
        {99999, "99.9k"},
        {999999, "999.9k"},
        {1000000, "1M"},
        {1234567, "1.2M"},
        {2.5e12, "2.5T"},
        {4.6e15, "4.6Qa"},
        {1.5e16, "15Qa"},
        {3e11, "300B"},
        // Repeated division lands just under the whole value: the last digit is cut.
        {1e28, "9.9Oc"},
        {1e33, "999.9No"},
        {1e35, "100Dc"},
        {1e36, "1000Dc"},
        {1.5e37, "15000Dc"},
        {-1.5e37, "-15000Dc"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt(c.n), c.text) << c.n;
}

TEST(NumberFormat, HugeAndNonFiniteValuesStayShort) {
    // A score from outside may be anything a double holds: no text runs to hundreds of digits.
    struct Case {
        double n;
        const char* text;
    };
    // The suffix form still holds at 1e39; from 2e39 an exponent takes over, with its decimal cut
    // as well: 1.75e39 gives "1.7e39".
    const Case cases[] = {
        {1e39, "999999.9Dc"},
        {2e39, "2e39"},
        {1.75e39, "1.7e39"},
        {1e100, "1e100"},
        {1e308, "1e308"},
        {-1.79e308, "-1.7e308"},
        {std::numeric_limits<double>::max(), "1.7e308"},
        {std::numeric_limits<double>::infinity(), "\u221E"},
        {-std::numeric_limits<double>::infinity(), "-\u221E"},
        {std::numeric_limits<double>::quiet_NaN(), "?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fmt(c.n), c.text) << c.n;
        // Scores far below zero keep their own form (the lowest whole number).
        if (!(c.n < 0)) {
            // NaN compares false with everything, so the negated condition lets it in, where a
            // test for zero or more would skip it.
            EXPECT_EQ(fmt_score(c.n), c.text) << c.n;
        }
    }
    // The bound of 10 is the length of "999999.9Dc", the longest form in the table above.
    for (double e = 36; e <= 308; e += 1) EXPECT_LE(fmt(std::pow(10.0, e)).size(), 10u) << e;
}

TEST(NumberFormat, LevelsKeepTwoDecimalsAndNegativesInFull) {
    struct Case {
        int64_t n;
        const char* text;
    };
    // 123456 gives 123.456 and is cut to 123.45. The lowest int64_t has no positive counterpart,
    // so code that negated it before formatting would overflow; negatives are written in full.
    const Case cases[] = {
        {1, "1"},
        {9999, "9999"},
        {10000, "10k"},
        {10010, "10.01k"},
        {123456, "123.45k"},
        {1234567, "1.23M"},
        {43500000, "43.5M"},
        {999999999, "999.99M"},
        {-20000, "-20000"},
        {9000000000000000000, "9Qi"},
        {std::numeric_limits<int64_t>::max(), "9.22Qi"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt_level(c.n), c.text) << c.n;
}

TEST(NumberFormat, ScoresSwitchToTheAmountFormAtNineQa) {
    struct Case {
        double v;
        const char* text;
    };
    // Below 9e15 the score has two decimals, as 1.23M shows where the amount form gives 1.2M.
    // Negative scores are not shortened. Converting -1e30 straight to an integer would be
    // undefined, so the range has to be limited first.
    const Case cases[] = {
        {123.9, "123"},
        {1234567, "1.23M"},
        {8.9e15, "8.9Qa"},
        {9e15, "9Qa"},
        {1.5e16, "15Qa"},
        {-20000, "-20000"},
        // Far below any whole number: written from the lowest one instead of overflowing.
        {-1e30, "-9223372036854775808"},
    };
    for (const auto& c : cases) EXPECT_EQ(fmt_score(c.v), c.text) << c.v;
}

TEST(NumberFormat, TrimOnlyTouchesTheDecimals) {
    // Zeros before the point carry value: stripping them too would turn 5000 into 5.
    EXPECT_EQ(trim_trailing_zeros("10.0"), "10");
    EXPECT_EQ(trim_trailing_zeros("100.50"), "100.5");
    EXPECT_EQ(trim_trailing_zeros("5000.0"), "5000");
    EXPECT_EQ(trim_trailing_zeros("12.34"), "12.34");
}
