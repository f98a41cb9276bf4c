// A scripted run without a scene: creatures die in a stream, each giving experience and matter,
// and every offer is answered by picking its first choice, as a player tapping through would.
#include <gtest/gtest.h>

#include "rules/combat_rig.h"

using namespace velk;
using velk::test::CombatRig;

TEST(RunProgressScript, KillsRaiseLevelsAdvanceTiersOpenOffersAndCallTheBoss) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    rig.own({}, {});
    std::vector<std::string> events;
    std::vector<TierBonusOffer> open;
    gm.level_up.connect([&] {
        if (events.empty() || events.back() != "levels") events.push_back("levels");
    });
    gm.tier_advanced.connect([&](int64_t t) { events.push_back("tier " + std::to_string(t)); });
    gm.tier_bonus_choices.connect([&](const std::vector<TierBonusOffer>& o) {
        events.push_back("offer");
        open = o;
    });
    gm.tier_bonus_chosen.connect([&] { events.push_back("picked"); });
    gm.boss_spawn_needed.connect([&] { events.push_back("boss"); });

    gm.unlock_attack("projectile");  // the run's first attack choice
    auto creature_dies = [&] {
        gm.register_kill(gm.current_max_tier);
        gm.add_xp(3);
        gm.add_gold(2);
    };
    auto pick_first = [&] {
        ASSERT_FALSE(open.empty());
        const TierBonusOffer choice = open.front();
        open.clear();
        gm.apply_tier_bonus(choice.id.str(), choice.rarity_or(0));
    };

    for (int i = 0; i < 20; ++i) creature_dies();
    // 60 experience from level 1: levels at 2, 6, 12, 20, 30, 42, 56 experience.
    EXPECT_EQ(gm.player_level, 8);
    EXPECT_EQ(gm.current_max_tier, 2);
    EXPECT_TRUE(gm.waiting_for_tier_bonus);
    ASSERT_EQ(open.size(), 3u);
    pick_first();
    EXPECT_FALSE(gm.waiting_for_tier_bonus);

    for (int i = 0; i < 35; ++i) creature_dies();  // tier 2 ends in a boss
    EXPECT_EQ(gm.current_max_tier, 2);
    EXPECT_TRUE(gm.waiting_for_boss_spawn);
    pick_first();
    rig.frame();

    EXPECT_EQ(events, (std::vector<std::string>{"levels", "tier 2", "offer", "picked", "levels",
                                                "offer", "picked", "boss"}));
    EXPECT_GT(gm.player_level, 8);
    EXPECT_LT(gm.player_xp, gm.get_xp_for_level());
    EXPECT_EQ(gm.total_kills, 55);
    EXPECT_GE(gm.run_matter_gained, 110);  // 2 a kill, plus the luck that levels raise
    EXPECT_DOUBLE_EQ(rig.save->gold, gm.run_matter_gained);
    EXPECT_FALSE(gm.waiting_for_boss_spawn);
    EXPECT_TRUE(gm.boss_spawned);
}
