// The run scene's numbers: creature caps and spawns per kill, the enrage curves, the phases of
// tiers and the music bands.
#include <gtest/gtest.h>

#include <cmath>

#include "run/run_fixture.h"
#include "run/run_rules.h"

using namespace velk;

// Checks the run's number rules against tables of expected values, mostly at the edges where a
// rule changes. The cap and spawn rules read the tier, mode and wave from the game manager, so
// that test sets those fields between calls on one environment; the others call plain functions
// with the value itself.
TEST(RunNumbers, CapAndSpawnsPerKillFollowTheTierAndTheMode) {
    test::RunEnv env;
    GameManager& gm = env.gm();
    struct Case {
        int64_t tier;
        bool last_stand;
        int64_t wave;
        int cap, per_kill;
    };
    // A last stand allows 5 plus one per ten full waves: wave 19 gives 6, wave 20 gives 7. Outside
    // it the cap falls to 10 at tier 29 and climbs back to 100 by tier 33.
    const Case cases[] = {
        {1, false, 0, 65, 2},  {2, false, 0, 80, 2},  {3, false, 0, 100, 2}, {4, false, 0, 100, 2},
        {28, false, 0, 100, 2}, {29, false, 0, 10, 2}, {30, false, 0, 30, 2}, {31, false, 0, 50, 2},
        {32, false, 0, 70, 2}, {33, false, 0, 100, 2}, {34, false, 0, 100, 2},
        {1, true, 1, 5, 1},    {1, true, 9, 5, 1},    {1, true, 10, 6, 1},   {1, true, 19, 6, 1},
        {1, true, 20, 7, 1},
    };
    for (const Case& c : cases) {
        gm.current_max_tier = c.tier;
        gm.in_last_stand = c.last_stand;
        gm.last_stand_wave = c.wave;
        EXPECT_EQ(tier_max_enemies(gm), c.cap) << "tier " << c.tier << " wave " << c.wave;
        EXPECT_EQ(tier_enemies_per_kill(gm), c.per_kill) << "tier " << c.tier;
    }
    // The phases keep the cap of the tier.
    gm.in_last_stand = false;
    gm.in_glitch_phase = true;
    gm.current_max_tier = 29;
    EXPECT_EQ(tier_max_enemies(gm), 10);
}

TEST(RunNumbers, EnrageCurvesRiseLinearlyThenExponentiallyAndStayFinite) {
    struct Case {
        double e, speed, dmg;
    };
    // Damage gains 2 in each of the first two 15 s spans and 2.5 in the next two, then grows by a
    // fifth every second after 60.
    const Case cases[] = {
        {0, 1.0, 1.0},   {15, 1.75, 3.0}, {30, 2.5, 5.0},
        {45, 3.25, 7.5}, {60, 4.0, 10.0}, {70, 4.0 * std::pow(1.1, 10), 10.0 * std::pow(1.2, 10)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(enrage_speed_mult(c.e), c.speed, 1e-9) << c.e;
        EXPECT_NEAR(enrage_dmg_mult(c.e), c.dmg, 1e-9) << c.e;
    }
    EXPECT_NEAR(enrage_speed_mult(70), 10.37, 0.01);
    EXPECT_NEAR(enrage_dmg_mult(70), 61.9, 0.1);
    // 10 times 1.2 to the 30th is about 2374.
    EXPECT_GT(enrage_dmg_mult(90), 2000);
    // A run left enraged for hours keeps finite factors.
    for (double e : {500.0, 1e4, 1e9}) {
        EXPECT_TRUE(std::isfinite(enrage_speed_mult(e)));
        EXPECT_TRUE(std::isfinite(enrage_dmg_mult(e)));
        // The exponent stops growing at the cap; without it, 1.2 to the power of a billion would
        // overflow to infinity.
        EXPECT_EQ(enrage_dmg_mult(e), enrage_dmg_mult(60 + ENRAGE_EXP_CAP));
    }
}

TEST(RunNumbers, PhasesOfTiersAndMusicBands) {
    struct Case {
        int64_t tier;
        int phase;
        const char* music;
    };
    // Both ends of most bands are listed. Phases go on changing at 21, 25, 29 and 34 while the
    // music stays the same.
    const Case cases[] = {{1, 0, "1-8"},    {8, 0, "1-8"},     {9, 1, "9-14"},   {14, 1, "9-14"},
                          {15, 2, "15-20"}, {20, 2, "15-20"},  {21, 3, "15-20"}, {24, 3, "15-20"},
                          {25, 4, "15-20"}, {28, 4, "15-20"},  {29, 5, "15-20"}, {33, 5, "15-20"},
                          {34, 6, "15-20"}, {99, 6, "15-20"}};
    for (const Case& c : cases) {
        EXPECT_EQ(phase_index(c.tier), c.phase) << c.tier;
        EXPECT_EQ(music_for_tier(c.tier), c.music) << c.tier;
    }
    EXPECT_EQ(stand_score_weight(1), 1);
    EXPECT_EQ(stand_score_weight(2), 5);
    EXPECT_EQ(stand_score_weight(3), 25);
}

TEST(RunNumbers, OffscreenPointsLieJustBeyondTheVisibleEdge) {
    Random rng(3);
    const Vec2 centre{100, -50}, view{540, 960};
    int sides[4] = {0, 0, 0, 0};
    for (int i = 0; i < 400; ++i) {
        const Vec2 d = offscreen_point(rng, centre, view, 60) - centre;
        // Half the view is 270 by 480; the margin of 60 puts the edges at 330 and 540 from the
        // centre.
        const bool top_bottom = std::abs(std::abs(d.y) - 540) < 1e-9;
        const bool left_right = std::abs(std::abs(d.x) - 330) < 1e-9;
        ASSERT_TRUE(top_bottom || left_right) << d.x << "," << d.y;
        if (top_bottom) {
            EXPECT_LE(std::abs(d.x), 330);
            ++sides[d.y < 0 ? 0 : 1];
        } else {
            EXPECT_LE(std::abs(d.y), 540);
            ++sides[d.x < 0 ? 2 : 3];
        }
    }
    // An even split would be 100 a side, and the fixed seed makes the counts repeat.
    for (int s : sides) EXPECT_GT(s, 60);
}
