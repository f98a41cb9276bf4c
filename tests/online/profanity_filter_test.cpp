// The public-name rules: length after trimming, the allowed characters, and the banned entries
// compared after folding accents and reading look-alike digits as letters.
#include <gtest/gtest.h>

#include "hub/hub_naming.h"
#include "online/profanity_filter.h"

using namespace velk;

TEST(ProfanityFilter, AnswersTheFirstFailingTestForEachName) {
    struct Case {
        const char* name;
        const char* code;
    } cases[] = {
        {"", "TOO_SHORT"},
        {"     ", "TOO_SHORT"},
        {"  ab  ", "TOO_SHORT"},
        {"\t\nab\r", "TOO_SHORT"},
        {"  abc  ", ""},
        {"abcdefghijklmnop", ""},             // 16
        {"abcdefghijklmnopq", "TOO_LONG"},    // 17
        {"abcdefghijklmno!@", "TOO_LONG"},    // the length test comes first
        {"éé", "TOO_SHORT"},                  // characters, not bytes
        {"ééééééééééééééééé", "TOO_LONG"},
        {"Élan", "INVALID_CHARS"},            // accents are refused in names
        {"Hey!", "INVALID_CHARS"},
        {"me@home", "INVALID_CHARS"},
        {"名前です", "INVALID_CHARS"},
        {"a\x01" "bc", "INVALID_CHARS"},      // a control character inside the name
        {"\xE2\x84\xAA" "elvin", "INVALID_CHARS"},  // the Kelvin sign is not a K
        {"Mr_X-9. Z", ""},
        {"ALLCAPS", ""},
        {"FuCk", "PROFANITY"},
        {"xxshitxx", "PROFANITY"},            // a substring, not a whole word
        {"5h1t", "PROFANITY"},                // look-alike digits
        {"N4Z1", "PROFANITY"},
        {"h17l3r", "PROFANITY"},
        {"sieg heil", "PROFANITY"},
        {"siegheil", ""},                     // phrases match only with their separators
        {"trou-du-cul", "PROFANITY"},
        {"trou du cul", "PROFANITY"},
        {"encule", "PROFANITY"},              // the entry is written with its accent
        {"upd8", "PROFANITY"},                // a two-letter entry anywhere
        {"Falcon", ""},
        {"Hercules", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProfanityFilter::validate_name(c.name), c.code) << '"' << c.name << '"';
}

TEST(ProfanityFilter, TheStoredFormIsTrimmedAndKeepsItsCase) {
    EXPECT_EQ(ProfanityFilter::trim("  Bob The Cat \t"), "Bob The Cat");
    EXPECT_EQ(ProfanityFilter::normalize("Éléphant 0137@ 2689"), "elephant oieta 2689");
}

TEST(ProfanityFilter, EveryRandomNamePassesAndFitsTheField) {
    int checked = 0;
    for (const char* a : hub::RANDOM_NAME_ADJECTIVES)
        for (const char* b : hub::RANDOM_NAME_ANIMALS) {
            const std::string name = std::string(a) + b;
            EXPECT_EQ(ProfanityFilter::validate_name(name), "") << name;
            EXPECT_GE(name.size(), 6u) << name;
            EXPECT_LE(name.size(), 14u) << name;
            ++checked;
        }
    EXPECT_EQ(checked, 1024);
}

TEST(ProfanityFilter, TheBannedListHoldsItsEntriesInLowerCaseAndBansEachOne) {
    const auto& words = ProfanityFilter::banned_words();
    EXPECT_EQ(words.size(), 79u);
    for (const std::string& w : words) {
        EXPECT_GE(w.size(), 2u) << w;
        // Written as a name would be (accents folded, padded to the minimum length), each one
        // is refused.
        std::string as_name = ProfanityFilter::normalize(w);
        while (as_name.size() < 3) as_name += "x";
        if (as_name.size() <= 16) {
            EXPECT_EQ(ProfanityFilter::validate_name(as_name), "PROFANITY") << w;
        }
    }
}
