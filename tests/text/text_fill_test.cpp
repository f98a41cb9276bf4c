/*
 * Pins how fill() puts values into a format and how placeholder_signature() reduces a format to
 * its placeholders. The second matters to the table tests, which compare the signatures of two
 * languages.
 */
#include "text/text_fill.h"

#include <gtest/gtest.h>

#include <string>

using namespace velk;

TEST(TextFill, FillsEachPlaceholderFormInOrder) {
    struct Case {
        std::string got, want;
    };
    // The 02 is a least width: 3 becomes 03, 123 is not cut, and -5 already takes two places with
    // its sign. An integer form drops the fraction, so 7.9 gives 7.
    const Case cases[] = {
        {fill("Tier %d", {7}), "Tier 7"},
        {fill("Endergy %s", {"1.5M"}), "Endergy 1.5M"},
        {fill("Resets in %02d:%02d:%02d", {3, 4, 59}), "Resets in 03:04:59"},
        {fill("%02d", {123}), "123"},
        {fill("%02d", {-5}), "-5"},
        {fill("Damage +%.1f%%", {12.345}), "Damage +12.3%"},
        {fill("+%.2f projectile", {0.5}), "+0.50 projectile"},
        {fill("Life +%.0f%%", {2}), "Life +2%"},
        {fill("Total: +%d%%", {40}), "Total: +40%"},
        {fill("%d/%d quests", {2, 5}), "2/5 quests"},
        {fill("%d", {7.9}), "7"},
        {fill("%s", {42}), "42"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(TextFill, PlainPercentSignsAndUnknownFormsStayAsWritten) {
    EXPECT_EQ(fill("+10% ATK", {}), "+10% ATK");
    EXPECT_EQ(fill("+10% ATK", {5}), "+10% ATK");
    // Forms printf would act on are not ours: no value is taken and nothing is read.
    EXPECT_EQ(fill("%n %x %5s %-d %", {"a", 1}), "%n %x %5s %-d %");
}

TEST(TextFill, MissingValuesLeaveThePlaceholderAndExtraValuesAreIgnored) {
    EXPECT_EQ(fill("#%d / %d", {3}), "#3 / %d");
    EXPECT_EQ(fill("Tier %d", {1, 2, 3}), "Tier 1");
    EXPECT_EQ(fill("", {1}), "");
}

TEST(TextFill, ExtremeNumbersFillWithoutFault) {
    EXPECT_EQ(fill("%d", {static_cast<long long>(INT64_MIN)}), "-9223372036854775808");
    // No 64-bit integer can hold 1e300, and a plain cast of it would be undefined behaviour, so a
    // fixed result is expected.
    EXPECT_EQ(fill("%d", {1e300}), "0");
    // 301 digits, the point and one decimal make 303 characters.
    EXPECT_EQ(fill("%.1f", {1e300}).size(), 303u);
}

TEST(TextFill, SignatureListsThePlaceholdersInOrder) {
    // An escaped "%%" is part of the signature, while a lone percent sign, as in "50 %", is not.
    EXPECT_EQ(placeholder_signature("Refunded (90%%): %s\nLost (%d%%)"), "%%%s%d%%");
    EXPECT_EQ(placeholder_signature("%dd %02d:%02d"), "%d%02d%02d");
    EXPECT_EQ(placeholder_signature("+%.2f / %.0f"), "%.2f%.0f");
    EXPECT_EQ(placeholder_signature("+10% ATK"), "");
    EXPECT_EQ(placeholder_signature("50 %"), "");
}
