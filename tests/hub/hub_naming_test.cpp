// The naming services: random names, the rename price and the filter's messages.
#include "hub/hub_naming.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/random.h"
#include "online/profanity_filter.h"

using namespace velk;

TEST(HubNaming, RandomNamesJoinOneAdjectiveAndOneAnimalDrawnIndependently) {
    std::set<std::string> all;
    for (const char* a : hub::RANDOM_NAME_ADJECTIVES)
        for (const char* b : hub::RANDOM_NAME_ANIMALS) all.insert(std::string(a) + b);
    // The set drops duplicates, so the exact count also proves that no two adjective and animal
    // pairs spell the same name.
    ASSERT_EQ(all.size(), 1024u);
    Random random(42);
    std::set<std::string> seen;
    for (int i = 0; i < 4000; ++i) {
        const std::string name = hub::random_pseudo(random);
        EXPECT_TRUE(all.count(name)) << name;
        seen.insert(name);
    }
    // With 4000 even, independent draws from 1024 names, each stays unseen with a chance of about
    // 2%, so around 1000 should turn up; draws that tie the animal to the adjective would reach
    // far fewer.
    EXPECT_GT(seen.size(), 900u) << "draws cover the names";
}

TEST(HubNaming, TheRenamePriceIsFivePercentOfThePageWithAFloorOf300) {
    // Fractions are dropped: 5% of 6019 is 300.95 and costs 300, while 6020 gives exactly 301, the
    // first price above the floor.
    const std::pair<int64_t, int64_t> cases[] = {
        {0, 300}, {5999, 300}, {6000, 300}, {6019, 300}, {6020, 301}, {100000, 5000},
    };
    for (auto [total, price] : cases) EXPECT_EQ(hub::rename_cost_for_page_total(total), price) << total;
}

TEST(HubNaming, EachFilterAnswerHasItsMessage) {
    EXPECT_EQ(hub::name_error_key(""), "");
    EXPECT_EQ(hub::name_error_key(ProfanityFilter::TOO_SHORT), "PSEUDO_ERR_SHORT");
    EXPECT_EQ(hub::name_error_key(ProfanityFilter::TOO_LONG), "PSEUDO_ERR_LONG");
    EXPECT_EQ(hub::name_error_key(ProfanityFilter::INVALID_CHARS), "PSEUDO_ERR_CHARS");
    EXPECT_EQ(hub::name_error_key(ProfanityFilter::PROFANITY), "PSEUDO_ERR_PROFANITY");
    // An unknown code falls back to the invalid characters message instead of an empty key, which
    // would read as no error.
    EXPECT_EQ(hub::name_error_key("SOMETHING_NEW"), "PSEUDO_ERR_CHARS");
    EXPECT_FALSE(hub::has_chosen_name(""));
    EXPECT_FALSE(hub::has_chosen_name("Z_No_Name"));
    EXPECT_TRUE(hub::has_chosen_name("Bob"));
}
