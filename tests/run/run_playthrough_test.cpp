// A headless run of the real scene, creatures killed through its test hooks: tier 1, the tier-2
// boss, the next tier, then a resume from the checkpoint it left.
#include <gtest/gtest.h>

#include "run/run_fixture.h"

using namespace velk;

TEST(RunPlaythrough, FromTierOneThroughABossIntoTheNextTierAndBackFromTheCheckpoint) {
    test::RunEnv env(21);
    RunScene* s = &env.open(false, true);
    GameManager& gm = env.gm();
    gm.player_invincible = true;
    int bosses_seen = 0;
    bool boss_was_alive = false;
    for (int frame = 0; frame < 20000 && gm.current_max_tier < 3; ++frame) {
        if (s->test_find_boss()) {
            if (!boss_was_alive) ++bosses_seen;
            boss_was_alive = true;
        } else {
            boss_was_alive = false;
        }
        s->test_kill_some(2, true);
        env.step();
    }
    ASSERT_EQ(gm.current_max_tier, 3);
    EXPECT_EQ(bosses_seen, 1);
    EXPECT_FALSE(gm.boss_active);
    EXPECT_GT(gm.total_kills, 50);
    EXPECT_LE(s->live_enemy_count(), 100);
    // Settle the offer of the new tier, then leave the field with a checkpoint behind.
    env.step(1.0 / 60.0, 5);
    gm.save_run_state();
    ASSERT_TRUE(env.save().has_run_save());
    const int64_t kills = gm.total_kills;
    const size_t majors = s->_phase_bonuses.size();

    s = &env.open(true, true);
    EXPECT_EQ(gm.current_max_tier, 3);
    EXPECT_EQ(gm.total_kills, kills);
    EXPECT_EQ(s->_phase_bonuses.size(), majors);
    EXPECT_EQ(s->pending_spawns, 100 - 0) << "a resumed run owes the whole cap";
    env.step(1.0 / 60.0, 3);
    EXPECT_EQ(s->live_enemy_count(), 100);
    // And it plays on: the next kill counts in tier 3.
    s->test_kill_some(1);
    env.step();
    EXPECT_EQ(gm.total_kills, kills + 1);
}
