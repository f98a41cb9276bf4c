// The league's tier scale and reward bands.
#include <gtest/gtest.h>

#include "online/firebase.h"
#include "online/league_fixture.h"

namespace velk::test {
namespace {

// Checks the league arithmetic through fixed tables: a tier number gives a name, a league and a
// pool group, while a rank and a pool size give a reward band, which in turn gives a percentage
// and a section label. Only the name lookup needs a Firebase instance; the other tests call static
// functions and share no state. Tiers outside the scale are expected to settle on its two ends.
TEST(LeagueTiers, NamesFollowLeaguesAndDivisions) {
    LeagueDevice d(0.0);
    Firebase& f = d.services.emplace<Firebase>(d.services, OnlineSettings{});
    const std::pair<int64_t, const char*> cases[] = {
        {-3, "Sub-atomic"}, {0, "Sub-atomic"}, {1, "Sub-atomic"}, {2, "Atomic 5"}, {6, "Atomic 1"},
        {7, "Molecular 5"}, {46, "Cosmic 1"},  {47, "Infinite"},  {60, "Infinite"}};
    for (auto [tier, name] : cases) EXPECT_EQ(f.get_tier_name(tier), name) << tier;
}

// Tiers 2 to 46 are five divisions per league, so tier 7 opens league 2 and has group 107, its
// tier plus 100. Both ends use the bare league number: 0 up to tier 1, 10 from tier 47.
TEST(LeagueTiers, EveryDivisionHasPoolsOfItsOwnAndTheEndsShareOne) {
    const std::tuple<int64_t, int64_t, int64_t> cases[] = {{0, 0, 0},    {1, 0, 0},   {2, 1, 102},
                                                           {6, 1, 106},  {7, 2, 107}, {46, 9, 146},
                                                           {47, 10, 10}, {99, 10, 10}};
    for (auto [tier, league, group] : cases) {
        EXPECT_EQ(Firebase::get_tier_group(tier), league) << tier;
        EXPECT_EQ(Firebase::get_pool_group(tier), group) << tier;
    }
    // Groups 1 to 9 would be bare league numbers, pooling a league's divisions together, so no
    // tier may produce one.
    for (int64_t tier = -5; tier <= 60; ++tier) {
        int64_t g = Firebase::get_pool_group(tier);
        EXPECT_FALSE(g >= 1 && g <= 9) << tier;
    }
}

// The last rank of each band for a pool size (0: the band is empty).
TEST(LeagueTiers, BandCutOffsByPoolSize) {
    struct Case {
        int64_t n, promoted, band2, band3;
    };
    // With 21 players the cut-offs are a tenth, a quarter and a half, rounded up: 3, 6 and 11.
    // Small pools deviate, as 5 players still promote 2.
    const Case cases[] = {{1, 1, 0, 0},    {2, 1, 2, 0},    {3, 1, 2, 3},     {4, 1, 2, 3},
                          {5, 2, 3, 4},    {10, 2, 3, 5},   {20, 2, 5, 10},   {21, 3, 6, 11},
                          {40, 4, 10, 20}, {41, 5, 11, 21}, {100, 10, 25, 50}};
    for (const Case& c : cases) {
        EXPECT_EQ(Firebase::_promotion_count(c.n), c.promoted) << c.n;
        int64_t last[5] = {0, 0, 0, 0, 0};
        for (int64_t rank = 1; rank <= c.n; ++rank) {
            int64_t band = Firebase::rank_tier(rank, c.n);
            ASSERT_GE(band, 1);
            // Bands may never improve as rank worsens, otherwise the last rank seen would not be a
            // cut-off. Rank 1 is compared with itself.
            ASSERT_GE(band, Firebase::rank_tier(rank - 1 > 0 ? rank - 1 : 1, c.n));
            last[band] = rank;
        }
        EXPECT_EQ(last[1], c.promoted) << c.n;
        EXPECT_EQ(last[2], c.band2) << c.n;
        EXPECT_EQ(last[3], c.band3) << c.n;
        EXPECT_EQ(last[4], c.band3 && c.n > c.band3 ? c.n : 0) << c.n;
    }
    // A rank below 1, or an empty pool, falls into the lowest band instead of earning the top
    // reward.
    EXPECT_EQ(Firebase::rank_tier(-50, 10), 4);
    EXPECT_EQ(Firebase::rank_tier(0, 10), 4);
    EXPECT_EQ(Firebase::rank_tier(1, 0), 4);
}

TEST(LeagueTiers, RewardPercentAndSectionClampTheBand) {
    const std::tuple<int64_t, int64_t, const char*> cases[] = {
        {-1, 25, "TOP5"}, {0, 25, "TOP5"}, {1, 25, "TOP5"}, {2, 20, "TOP25"},
        {3, 10, "TOP50"}, {4, 5, "REST"},  {9, 5, "REST"}};
    for (auto [band, pct, section] : cases) {
        EXPECT_EQ(Firebase::tier_reward_pct(band), pct) << band;
        EXPECT_EQ(Firebase::tier_section(band), section) << band;
    }
}

}  // namespace
}  // namespace velk::test
