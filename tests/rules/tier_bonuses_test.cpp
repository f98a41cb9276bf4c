/*
 * Drives GameManager::apply_tier_bonus through a CombatRig and checks three stages of a pick: the
 * accumulator it raises, the attack slots it fills, and the steps that close the offer. Each test
 * builds its own rig, because accumulators, flags and signal counts persist between picks.
 * Callbacks bound to signals and hooks record what fires and in what order. Closing clears
 * waiting_for_tier_bonus and releases a pending boss, unless an echo reopens the offer at the end
 * of the frame.
 */
#include <gtest/gtest.h>

#include "rules/combat_rig.h"

using namespace velk;
using velk::test::CombatRig;

TEST(TierBonusPick, RaisesEachAccumulatorByItsAmountRarityAndMetacoinFactor) {
    struct Case {
        const char* id;
        int64_t rarity;
        double metacoin;
        double GameManager::*field;
        double expected;
        const char* quest;
    };
    // The rarity factor grows by a quarter per step: 0 gives 1, 1 gives 1.25, 4 gives 2. So
    // crit_damage at rarity 4 with 1.2 is 20 * 1.2 * 2 = 48. multi_shot stays at 1.25 despite its
    // metacoin factor of 1.5, so that factor must not reach it. size has two rows because one pick
    // raises two accumulators.
    const Case cases[] = {
        {"attack_speed", 0, 1.0, &GameManager::_tier_attack_speed, 10, "choose_aspd"},
        {"size", 2, 1.0, &GameManager::_tier_projectile_size, 0.15, "choose_size"},
        {"size", 2, 1.0, &GameManager::_tier_aura_size, 0.075, "choose_size"},
        {"multi_shot", 1, 1.5, &GameManager::_tier_projectile_count, 1.25, "choose_proj"},
        {"damage", 3, 1.1, &GameManager::_tier_damage_percent, 10 * 1.1 * 1.75, "choose_dmg"},
        {"crit_chance", 0, 1.3, &GameManager::_tier_crit_chance, 6.5, "choose_crit"},
        {"crit_damage", 4, 1.2, &GameManager::_tier_crit_damage, 48, "choose_crit"},
        {"resilience", 1, 1.0, &GameManager::_tier_resilience, 6.25, "choose_res"},
        {"hp_percent", 0, 1.0, &GameManager::_tier_hp_percent, 10, nullptr},
        {"xp_bonus", 2, 1.4, &GameManager::_tier_xp_bonus, 5 * 1.4 * 1.5, nullptr},
        {"overall_dmg", 4, 2.0, &GameManager::_tier_overall_dmg, 10, nullptr},
        {"overall_res", 4, 2.0, &GameManager::_tier_overall_res, 5, nullptr},
        {"overall_vie", 4, 2.0, &GameManager::_tier_overall_vie, 20, nullptr},
    };
    for (const Case& c : cases) {
        CombatRig rig;
        GameManager& gm = rig.gm();
        rig.meta.mults[c.id] = c.metacoin;
        int stats = 0;
        gm.stats_changed.connect([&] { ++stats; });
        gm.apply_tier_bonus(c.id, c.rarity);
        EXPECT_NEAR(gm.*c.field, c.expected, 1e-12) << c.id;
        if (c.quest) {
            EXPECT_EQ(rig.meta.quests[c.quest], 1) << c.id;
        } else {
            EXPECT_TRUE(rig.meta.quests.empty()) << c.id;
        }
        // A lower bound: a pick may signal more than once, but must signal.
        EXPECT_GE(stats, 1);
    }
}

TEST(TierBonusPick, MultiShotCountsTheAccumulatorRoundedUp) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    gm.apply_tier_bonus("multi_shot", 1);
    EXPECT_EQ(gm.projectile_count, 3);  // 1 + ceil(1.25)
    gm.apply_tier_bonus("multi_shot", 1);
    EXPECT_EQ(gm.projectile_count, 4);  // 1 + ceil(2.5), not 1 + 2 + 2
}

TEST(TierBonusPick, AnUnknownIdChangesNothingButStillDerives) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    int stats = 0;
    gm.stats_changed.connect([&] { ++stats; });
    gm.apply_tier_bonus("nonsense", 9);
    gm.apply_tier_bonus("fusion:projectile", 0);
    // One signal for two picks: the fusion pick has no waiting attack to fuse, and it leaves the
    // stats alone.
    EXPECT_EQ(stats, 1);
    EXPECT_TRUE(gm.unlocked_attacks.empty());
}

TEST(TierBonusPick, ANewAttackWithEverySlotFullLandsInTheFusionSlot) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    int chosen = 0;
    gm.attack_chosen.connect([&] { ++chosen; });
    gm.apply_tier_bonus("new_attack:aura");
    EXPECT_EQ(gm.unlocked_attacks, std::vector<std::string>{"aura"});
    // Fills the three slots directly, so the next new attack has nowhere to go but the fusion
    // slot.
    gm.unlocked_attacks = {"aura", "cone", "orbit"};
    gm.has_fusion_slot = true;
    gm.apply_tier_bonus("new_attack:tail");
    EXPECT_EQ(gm.fusion_slot_attack, "tail");
    // An attack waiting in the fusion slot does not count as owned.
    EXPECT_FALSE(gm.has_attack("tail"));
    EXPECT_EQ(chosen, 2);
    gm.apply_tier_bonus("fusion:barre");
    // The fused attack takes over the place of "cone", the middle entry, so the other attacks keep
    // their positions.
    EXPECT_EQ(gm.unlocked_attacks, (std::vector<std::string>{"aura", "barre", "orbit"}));
    EXPECT_EQ(gm.fusion_slot_attack, "");
}

TEST(TierBonusPick, ClosesTheOfferInOrderAndReleasesAWaitingBoss) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    std::vector<std::string> order;
    gm.tier_bonus_chosen.connect([&] { order.push_back("chosen"); });
    gm.set_checkpoint_writer([&] {
        // The checkpoint comes after the tally restarts.
        order.push_back(gm.damage_tracked.empty() && gm.run_time == 0 ? "checkpoint" : "early");
    });
    gm.run_rule_hooks.try_spawn_elite = [&] { order.push_back("elite"); };
    gm.run_rule_hooks.try_trigger_special_event = [&] { order.push_back("event"); };
    gm.boss_spawn_needed.connect([&] { order.push_back("boss"); });

    gm.waiting_for_tier_bonus = true;
    // A non-empty tally and a non-zero clock make a checkpoint written before the restart show up
    // as "early".
    gm.damage_tracked["aura"] = 5;
    gm.run_time = 12;
    gm.apply_tier_bonus("damage", 0);
    EXPECT_EQ(order, (std::vector<std::string>{"chosen", "checkpoint", "elite", "event"}));
    EXPECT_FALSE(gm.waiting_for_tier_bonus);

    order.clear();
    gm.waiting_for_tier_bonus = gm.waiting_for_boss_spawn = true;
    gm.damage_tracked["aura"] = 5;
    gm.apply_tier_bonus("damage", 0);
    // A waiting boss takes the place of the special event; the steps before it keep their order.
    EXPECT_EQ(order, (std::vector<std::string>{"chosen", "checkpoint", "elite", "boss"}));
    EXPECT_FALSE(gm.waiting_for_boss_spawn);
}

TEST(TierBonusPick, AnEchoReopensAnOfferOnceAndTheBossWaitsForTheSecondPick) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    // A certain echo, so the single reopening below comes from _tier_echo_active and not from
    // luck.
    rig.meta.echo_chance = 1.0;
    int chosen = 0, offers = 0, boss = 0;
    gm.tier_bonus_chosen.connect([&] { ++chosen; });
    gm.tier_bonus_choices.connect([&](const auto&) { ++offers; });
    gm.boss_spawn_needed.connect([&] { ++boss; });
    gm.waiting_for_tier_bonus = gm.waiting_for_boss_spawn = true;

    gm.apply_tier_bonus("damage", 0);
    EXPECT_TRUE(gm._tier_echo_active);
    EXPECT_EQ(offers, 0);  // at the end of the frame
    rig.frame();
    EXPECT_EQ(offers, 1);
    // The first pick leaves the offer open: neither its closing signal nor the boss may fire yet.
    EXPECT_EQ(chosen + boss, 0);
    EXPECT_TRUE(gm.waiting_for_tier_bonus);

    gm.apply_tier_bonus("damage", 0);
    // Gives a second deferred offer, if one were queued, the frame it needs to appear.
    rig.frame();
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(boss, 1);
    EXPECT_FALSE(gm._tier_echo_active);
    // Both picks count: 10 + 10.
    EXPECT_DOUBLE_EQ(gm._tier_damage_percent, 20);
}
