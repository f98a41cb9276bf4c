/*
 * Checks the attack catalogue, which attacks are offered, how fusions consume their parts, and the
 * daily overpowered fusion. Catalogue and rotation tests call plain functions; the others take a
 * GameManager from a CombatRig, set its public fields directly and then call one rule. Many
 * results are compared as whole lists, so the order of offers and of attack slots is part of what
 * is pinned, not just their contents.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "rules/combat_rig.h"

using namespace velk;
using velk::test::CombatRig;

// Of the 48 entries 28 are fusions, which leaves 20 plain attacks. A new attack must change these
// counts and carry text keys made from its id in upper case.
TEST(AttackCatalogue, HoldsFortyEightAttacksWithTheirKeysAndTwentyEightFusions) {
    const auto& all = all_attacks();
    ASSERT_EQ(all.size(), 48u);
    std::set<std::string> ids;
    int fusions = 0;
    for (const AttackEntry& e : all) {
        std::string upper = e.id;
        // The cast to unsigned char is needed because toupper is undefined for a negative char.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(e.record.name_key, "ATK_" + upper);
        EXPECT_EQ(e.record.desc_key, "ATK_" + upper + "_DESC");
        EXPECT_TRUE(ids.insert(e.id).second) << e.id;
        fusions += e.is_fusion;
        // The flag in the catalogue and the recipe table must agree in both directions: no fusion
        // without a recipe and no plain attack with one.
        EXPECT_EQ(e.is_fusion, find_fusion(e.id) != nullptr) << e.id;
    }
    EXPECT_EQ(fusions, 28);
    EXPECT_EQ(attack_fusions().size(), 28u);
    EXPECT_EQ(all.front().id, "projectile");
    EXPECT_EQ(all.back().id, "maelstrom");
    // Icons do not follow the ids: clone uses atkRebond while rebond uses atkNewRebond, so an icon
    // cannot be worked out from an id.
    EXPECT_EQ(find_attack("clone")->icon, "icon/atk/atkRebond");
    EXPECT_EQ(find_attack("rebond")->icon, "icon/atk/atkNewRebond");
    EXPECT_EQ(find_attack("alcoves")->dmg_pct, 0);
    EXPECT_EQ(find_attack("barriere")->dmg_pct, 0);
    EXPECT_EQ(find_attack("nope"), nullptr);
    // Every part of every recipe is an attack of the catalogue.
    for (const FusionRecipe& r : attack_fusions())
        for (const std::string& p : r.requires_) EXPECT_NE(find_attack(p), nullptr) << p;
}

TEST(AttackOffers, BlockThePartsOfOwnedFusionsThroughEveryLevel) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    // Owning citadelle blocks itself, bastion and the plain parts aura, cone, tail and wings. Of
    // the eight attacks offered at the start, four remain.
    gm.unlocked_attacks = {"citadelle"};
    const auto offered = gm.get_available_attack_choices();
    for (const char* id : {"bastion", "aura", "cone", "tail", "wings", "citadelle"})
        EXPECT_EQ(std::count(offered.begin(), offered.end(), id), 0) << id;
    EXPECT_EQ(offered, (std::vector<std::string>{"projectile", "clone", "orbit", "rapidfire"}));
}

TEST(AttackOffers, FirstChoiceExcludesFiveAndUnlockFlagsGateTwelve) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    const std::vector<std::string> always = {"projectile", "aura", "clone", "orbit",
                                             "cone",       "tail", "wings", "rapidfire"};
    EXPECT_EQ(gm.get_available_attack_choices(), always);
    // Passing true asks for the first choice, which leaves tail and wings out of the eight.
    EXPECT_EQ(
        gm.get_available_attack_choices(true),
        (std::vector<std::string>{"projectile", "aura", "clone", "orbit", "cone", "rapidfire"}));
    rig.save->stars_unlocked = true;
    rig.save->nef_unlocked = true;
    // One attack is owned in the normal list and one in the fusion slot, and both must vanish from
    // the offers. The first choice then admits nef but not stars, which appears only in the normal
    // offer.
    gm.unlocked_attacks = {"projectile"};
    gm.fusion_slot_attack = "aura";
    const auto now = gm.get_available_attack_choices(true);
    EXPECT_EQ(now, (std::vector<std::string>{"clone", "orbit", "cone", "rapidfire", "nef"}));
    EXPECT_EQ(gm.get_available_attack_choices().back(), "stars");
}

TEST(Fusions, NeedEveryPartAndEveryMajorStatAndCountTheFusionSlot) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    gm.unlocked_attacks = {"orbit"};
    // One part sits in the fusion slot, so finding eclat proves that the search covers both
    // places.
    gm.fusion_slot_attack = "projectile";
    EXPECT_TRUE(gm.get_available_fusions().empty());  // eclat needs the damage pickup
    gm.collected_major_stats = {"damage"};
    auto fusions = gm.get_available_fusions();
    ASSERT_EQ(fusions.size(), 1u);
    EXPECT_EQ(fusions[0].result, "eclat");
    int chosen = 0;
    gm.attack_chosen.connect([&] { ++chosen; });
    // Both parts are used up: the fusion slot is emptied, the result goes to the normal list, and
    // the choice is announced once.
    gm.apply_fusion(fusions[0]);
    EXPECT_EQ(gm.unlocked_attacks, std::vector<std::string>{"eclat"});
    EXPECT_EQ(gm.fusion_slot_attack, "");
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(gm.get_available_fusions().empty());
}

TEST(Fusions, TakeTheSlotOfTheEarliestPartAndDropThePartsTallies) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    // The parts of rafale stand at positions 1, 2 and 3, so it takes position 1 behind orbit. The
    // parts' entries leave all three tallies, and only orbit's stays.
    gm.unlocked_attacks = {"orbit", "vif", "projectile", "rapidfire"};
    gm.damage_tracked = {{"vif", 1}, {"orbit", 2}};
    gm.damage_tracked_base = {{"projectile", 1}};
    gm.damage_tracked_op = {{"rapidfire", 1}};
    gm.apply_fusion(*find_fusion("rafale"));
    EXPECT_EQ(gm.unlocked_attacks, (std::vector<std::string>{"orbit", "rafale"}));
    EXPECT_EQ(gm.damage_tracked.size(), 1u);
    EXPECT_TRUE(gm.damage_tracked_base.empty() && gm.damage_tracked_op.empty());
    EXPECT_EQ(rig.save->ever_fused_ids, std::vector<std::string>{"rafale"});
    EXPECT_EQ(rig.meta.quests["fuse_attack"], 1);
}

TEST(Fusions, SwitchTheFusionSlotOffOnceEverySlotHoldsAFusion) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    gm.has_fusion_slot = true;
    gm.max_attacks = 2;  // three usable slots
    // Fusing cone and tail leaves nova, astral, barre and wings. One plain attack is enough to
    // keep the fusion slot on.
    gm.unlocked_attacks = {"nova", "astral", "cone", "tail", "wings"};
    gm.apply_fusion(*find_fusion("barre"));
    EXPECT_TRUE(gm.fusion_slot_active);  // wings is no fusion
    // Without wings the three usable slots hold nova, astral and barre, all fusions, so the slot
    // switches itself off. The parts are also given in the other order, which must not matter.
    gm.unlocked_attacks = {"nova", "astral", "tail", "cone"};
    gm.apply_fusion(*find_fusion("barre"));
    EXPECT_EQ(gm.unlocked_attacks, (std::vector<std::string>{"nova", "astral", "barre"}));
    EXPECT_FALSE(gm.fusion_slot_active);
    EXPECT_FALSE(gm.can_fusion_slot_receive());
    gm.toggle_fusion_slot();
    EXPECT_TRUE(gm.can_fusion_slot_receive());
    // Without owning the slot, toggling leaves the flag as it was, and a flag that is on is still
    // not enough to receive an attack.
    gm.has_fusion_slot = false;
    gm.toggle_fusion_slot();
    EXPECT_TRUE(gm.fusion_slot_active);
    EXPECT_FALSE(gm.can_fusion_slot_receive());
}

TEST(UnlockAttack, NeverDuplicatesButAlwaysAnnounces) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    int chosen = 0;
    gm.attack_chosen.connect([&] { ++chosen; });
    gm.unlock_attack("aura");
    // The repeat leaves the list alone but still signals, so a listener waiting for the choice is
    // not left hanging and must accept a signal without a new attack.
    gm.unlock_attack("aura");
    EXPECT_EQ(gm.unlocked_attacks, std::vector<std::string>{"aura"});
    EXPECT_EQ(chosen, 2);
    EXPECT_TRUE(gm.has_attack("aura"));
}

TEST(OverpoweredFusion, EachCycleShowsEveryFusionOnceInAFixedOrder) {
    const auto rotation = overpowered_rotation();
    // The 28 fusions less barriere and barre.
    ASSERT_EQ(rotation.size(), 26u);
    EXPECT_EQ(std::count(rotation.begin(), rotation.end(), "barriere"), 0);
    EXPECT_EQ(std::count(rotation.begin(), rotation.end(), "barre"), 0);
    // A cycle is 26 days, so cycle 777 covers days 20202 to 20227. Seeing 26 different ids in 26
    // days means that none repeats within the cycle.
    for (int64_t cycle : {0, 1, 777}) {
        std::set<std::string> seen;
        for (int64_t d = cycle * 26; d < cycle * 26 + 26; ++d)
            seen.insert(overpowered_fusion_for_day(d));
        EXPECT_EQ(seen.size(), 26u) << cycle;
    }
    EXPECT_EQ(overpowered_fusion_for_day(20000), overpowered_fusion_for_day(20000));
    // Two cycles do not share an order.
    std::vector<std::string> c0, c1;
    for (int64_t d = 0; d < 26; ++d) {
        c0.push_back(overpowered_fusion_for_day(d));
        // Day d + 26 is the same position one cycle later, so equal lists would mean one order
        // repeated forever.
        c1.push_back(overpowered_fusion_for_day(d + 26));
    }
    EXPECT_NE(c0, c1);
}

TEST(OverpoweredFusion, FollowsTheUtcDayAndMultipliesOnlyWithThePurchase) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    auto& clock = static_cast<ManualClock&>(*rig.platform.clock);
    // The last second of day 20454; one second more is the start of day 20455, where the fusion
    // must change over.
    clock.set_unix_time(86400.0 * 20454 + 86399);
    EXPECT_EQ(gm.get_daily_overpowered_fusion(), overpowered_fusion_for_day(20454));
    clock.advance(1);
    const std::string today = gm.get_daily_overpowered_fusion();
    EXPECT_EQ(today, overpowered_fusion_for_day(20455));
    gm.unlocked_attacks = {today};
    // Owning today's fusion is not enough: the multiplier stays 1.0 until the purchase flag is
    // set.
    EXPECT_DOUBLE_EQ(gm.overpowered_mult_for_id(today), 1.0);
    gm.has_overpowered_attack = true;
    // The percentage is the whole multiplier, not an addition to 1: 600 gives 6.0 and 120 gives
    // 1.2.
    EXPECT_DOUBLE_EQ(gm.overpowered_mult_for_id(today), overpowered_bonus_pct(today) / 100.0);
    EXPECT_DOUBLE_EQ(gm.overpowered_mult_for_id("projectile"), 1.0);
    EXPECT_DOUBLE_EQ(overpowered_bonus_pct("knock"), 600);
    EXPECT_DOUBLE_EQ(overpowered_bonus_pct("bastion"), 150);
    EXPECT_DOUBLE_EQ(overpowered_bonus_pct("nova"), 120);
}
