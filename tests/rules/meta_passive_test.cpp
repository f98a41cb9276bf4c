/*
 * Checks how endergy builds up over real time and how it is collected. A rate per hour comes from
 * the pages, the multipliers and the reward base, and the reactor upgrade scales it. The waiting
 * amount is that rate times the hours since the stamp in the save, up to ten hours' worth.
 * Collecting adds it to the balance and moves the stamp to the present, so the tests set the stamp
 * first and then move a fake clock.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "meta_fakes.h"

using namespace velk;
using velk::test::MetaTest;

TEST(PassiveRate, ByPagesMultipliersAndRewardBase) {
    // The sum over the whole table is what 200 pages yield without multipliers, and later cases
    // build on it. The int64_t start value makes the sum run in 64 bits.
    EXPECT_EQ(std::accumulate(PASSIVE_ENDERGY_PER_PAGE.begin(), PASSIVE_ENDERGY_PER_PAGE.end(),
                              int64_t{0}),
              4503);
    struct Case {
        int64_t pages, k, base;
        bool infinite_capped;
        int64_t rate;
    };
    // Without multipliers the larger of two parts counts: the page table, or a hundredth of the
    // base. With 11 pages, 3500 / 100 = 35 wins. Each multiplier step multiplies by 1.5 and drops
    // the fraction, so seven steps from 4503 go 6754, 10131, 15196 and so on to 76,929, not
    // 76,937. The capped flag replaces the result with a flat 100,000,000.
    const Case cases[] = {
        {1, 0, 300, false, 5},     // a new profile
        {11, 0, 3500, false, 35},  // the price part wins
        {30, 0, 9200, false, 92},
        {200, 0, 57'408'000, false, 574'080},
        {200, 1, 0, false, 6754},  // the table part alone, 4503 x 1.5
        {200, 7, 0, false, 76'929},
        {200, 7, 57'408'000, false, 1'440'049},
        {200, 7, 57'408'000, true, 100'000'000},
        {0, 0, 300, false, 3},
        {500, 0, 0, false, 4503},  // no more than the 200 pages count
    };
    for (const Case& c : cases)
        EXPECT_EQ(passive_rate_before_reactor(c.pages, c.k, c.base, c.infinite_capped), c.rate)
            << c.pages << " pages, k " << c.k << ", base " << c.base;
}

class PassiveEndergyTest : public MetaTest {
protected:
    PassiveEndergy& passive = meta.passive;
    // Until this stamp is set, no amount of elapsed time earns anything.
    void start_clock() { save.last_endergy_collection = clock.unix_time(); }
};

TEST_F(PassiveEndergyTest, ReactorMultipliesTheRateAndTheStore) {
    endergy.pages = 200;
    endergy.stat_counts["passive_endergy_mult"] = 7;
    endergy.infinite_maxed = true;
    save.metacoin_upgrades["endergy_reactor"] = 3;
    // The flat 100,000,000 times 12, the factor of reactor level 3.
    EXPECT_EQ(passive.get_passive_endergy_rate(), 1'200'000'000);
    save.metacoin_upgrades["endergy_reactor"] = 2;
    EXPECT_EQ(passive.get_passive_endergy_rate(), 600'000'000);
    // The store holds ten hours of the multiplied rate: 600,000,000 x 10.
    EXPECT_DOUBLE_EQ(passive.get_passive_endergy_max(), 6'000'000'000.0);
}

TEST_F(PassiveEndergyTest, PendingFromTheWallClock) {
    EXPECT_DOUBLE_EQ(passive.get_pending_passive_endergy(), 0.0);  // the clock has not started
    clock.advance(50 * 3600);
    EXPECT_DOUBLE_EQ(passive.get_pending_passive_endergy(), 0.0);
    start_clock();
    struct Case {
        double hours;
        double pending;
    };
    // At 5 per hour fractions are dropped, so half an hour gives 2 and not 2.5. After ten hours
    // the amount stays at 50. A clock set back gives a negative amount, which this getter passes
    // on.
    const Case cases[] = {{0.0, 0},  {0.1, 0},   {0.5, 2},   {1.0, 5},
                          {2.5, 12}, {10.0, 50}, {25.0, 50}, {-1.0, -5}};
    const double stamp = save.last_endergy_collection;
    for (const Case& c : cases) {
        clock.set_unix_time(stamp + c.hours * 3600);
        EXPECT_DOUBLE_EQ(passive.get_pending_passive_endergy(), c.pending) << c.hours << " h";
    }
    // A multiplier bought now pays for the time already elapsed too.
    clock.set_unix_time(stamp + 2 * 3600);
    // The rate rises from 5 to 3500 / 100 = 35 and covers both hours: 2 x 35 = 70.
    endergy.base = 3500;
    EXPECT_DOUBLE_EQ(passive.get_pending_passive_endergy(), 70);
}

TEST_F(PassiveEndergyTest, CollectCreditsRestampsAndReturnsWhatWasCredited) {
    start_clock();
    clock.advance(3 * 3600);
    save.endergy = 100;
    EXPECT_DOUBLE_EQ(passive.collect_passive_endergy(), 15);
    EXPECT_DOUBLE_EQ(save.endergy, 115);
    EXPECT_DOUBLE_EQ(save.last_endergy_collection, clock.unix_time());
    EXPECT_DOUBLE_EQ(passive.collect_passive_endergy(), 0);  // nothing waiting, still restamped
    // The empty collection is written to the profile as well, because it moved the stamp.
    EXPECT_EQ(saves(), 2);

    // Near the cap only what fits is credited and reported.
    clock.advance(3 * 3600);
    // Three hours at 5 make 15 waiting, but there is room for only 4.
    save.endergy = SaveManager::ENDERGY_MAX - 4;
    EXPECT_DOUBLE_EQ(passive.collect_passive_endergy(), 4);
    EXPECT_DOUBLE_EQ(save.endergy, SaveManager::ENDERGY_MAX);
    // At the cap, collecting still moves the stamp, so the 15 waiting are given up and not kept
    // for later.
    clock.advance(3 * 3600);
    EXPECT_DOUBLE_EQ(passive.collect_passive_endergy(), 0);
    EXPECT_DOUBLE_EQ(save.endergy, SaveManager::ENDERGY_MAX);
    EXPECT_DOUBLE_EQ(save.last_endergy_collection, clock.unix_time());
}

// Two hours back would make the waiting amount -10, exactly enough to wipe out the balance of 10.
// Collecting must treat it as nothing.
TEST_F(PassiveEndergyTest, ClockSetBackCreditsNothing) {
    start_clock();
    clock.advance(-7200);
    save.endergy = 10;
    EXPECT_DOUBLE_EQ(passive.collect_passive_endergy(), 0);
    EXPECT_DOUBLE_EQ(save.endergy, 10);
}

// Because the stamp is left alone, the five hours are not used up by trying to collect during a
// speedrun.
TEST_F(PassiveEndergyTest, SpeedrunCollectsNothingAndKeepsTheStamp) {
    start_clock();
    const double stamp = save.last_endergy_collection;
    clock.advance(5 * 3600);
    save.speedrun_active = true;
    EXPECT_DOUBLE_EQ(passive.collect_passive_endergy(), 0);
    EXPECT_DOUBLE_EQ(save.last_endergy_collection, stamp);
    EXPECT_EQ(saves(), 0);
}
