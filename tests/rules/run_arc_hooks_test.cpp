// The kill, offer and pick rules reach the run's arcs only through the hooks GameManager
// installs for itself: one whole path from the kills of a tier to a rift and out of it.
#include <gtest/gtest.h>

#include "rules/run_arcs_rig.h"

using namespace velk;
using velk::test::ArcRig;

TEST(RunArcHooks, AQuotaOpensACheckpointedOfferWhosePickBringsAnEliteAndARift) {
    ArcRig rig;
    rig.save->simulations_completed = 4;
    rig.save->hell_level = 3;
    GameManager& gm = rig.gm();
    gm.reset();
    gm.unlock_attack("projectile");
    gm.chosen_path = Path::TERRE;
    gm.current_max_tier = 12;
    // The pick derives the stats again; the certain chance is set once more before its rolls.
    gm.tier_bonus_chosen.connect([&] { rig.event_chance(1.0); });
    std::vector<TierBonusOffer> open;
    gm.tier_bonus_choices.connect([&](const std::vector<TierBonusOffer>& o) { open = o; });
    auto pick_first = [&] {
        ASSERT_FALSE(open.empty());
        const TierBonusOffer choice = open.front();
        open.clear();
        gm.apply_tier_bonus(choice.id.str(), choice.rarity_or(0));
    };

    ASSERT_FALSE(rig.save->has_run_save());
    for (int i = 0; i < 70; ++i) gm.register_kill(12);
    ASSERT_EQ(gm.current_max_tier, 13);
    // The offer created the checkpoint, and holds it while it is open.
    ASSERT_TRUE(rig.save->has_run_save());
    EXPECT_EQ(json_int(rig.save->load_run(), "current_max_tier", 0), 13);
    EXPECT_FALSE(json_find(rig.save->load_run(), "_saved_tier_choices")->empty());

    pick_first();
    EXPECT_FALSE(gm.elite_pending_mobs.empty());
    EXPECT_FALSE(gm._elite_spawned_tiers.empty());
    ASSERT_TRUE(gm.in_special_event);
    ASSERT_TRUE(gm.is_faille_mode);
    // The pick rewrote the checkpoint before the rift began, with no offer in it.
    EXPECT_TRUE(json_find(rig.save->load_run(), "_saved_tier_choices")->empty());
    EXPECT_FALSE(json_bool(rig.save->load_run(), "is_faille_mode"));

    const int64_t needed = gm._get_current_event_kills_needed();
    int64_t kills = 0;
    while (gm.in_special_event && kills < 1000) {
        gm.register_kill(13);
        ++kills;
    }
    EXPECT_EQ(kills, needed);
    EXPECT_FALSE(gm.is_faille_mode);
    EXPECT_EQ(gm.current_max_tier, 13);
    EXPECT_FALSE(open.empty()) << "the rift's end offers a bonus";
    EXPECT_EQ(json_int(rig.save->load_run(), "total_kills", 0), 70 + kills);
}
