/*
 * Checks the rules object over the in-memory rig: start-up, rebuilding the live collections from
 * the profile, scaling, item texts and loot. Most tests write profile fields or register services,
 * call start(), and then read what the rules object derived from them. Order matters, because
 * services that the constructor uses must be registered before start(), while changed ownership or
 * equipment shows up only after a _load_saved call. The cloud hook is a separate stage that runs
 * when the scene tree's deferred queue is flushed.
 */
#include "rules/game_manager.h"

#include <gtest/gtest.h>

#include "rules/game_manager_rig.h"

using namespace velk;
using velk::test::GameRig;

namespace {

// Owns the signal itself, so a test can count the connections to it and emit a load result by
// hand.
struct TestCloud : CloudLoadEvents {
    Signal<bool> completed;
    Signal<bool>& cloud_load_completed() override { return completed; }
};

// A null reference becomes an empty string rather than being skipped, so an empty slot keeps its
// position when the slots are compared.
std::vector<std::string> ids(const std::vector<EquipmentRef>& items) {
    std::vector<std::string> out;
    for (const auto& it : items) out.push_back(it ? it->item_id : "");
    return out;
}

}  // namespace

TEST(GameManager, StartsWithTheRegistryAndTheDefaultStatsDerived) {
    GameRig rig;
    GameManager& gm = rig.start();
    EXPECT_EQ(gm._all_matrices.size(), 6u);
    EXPECT_EQ(gm._all_equipment.size(), 11u);
    ASSERT_NE(gm._base_matrix, nullptr);
    EXPECT_EQ(gm._base_matrix->matrix_name, "Base");
    // Nothing is owned or equipped until the hub loads the profile.
    EXPECT_TRUE(gm.collected_matrices.empty());
    EXPECT_EQ(gm.equipped_matrix, nullptr);
    EXPECT_DOUBLE_EQ(gm.atk, 10);
    EXPECT_DOUBLE_EQ(gm.crit_chance, 5);
    EXPECT_DOUBLE_EQ(gm.crit_damage, 200);
    EXPECT_EQ(gm.projectile_count, 1);
    EXPECT_DOUBLE_EQ(gm.attack_delay, 0.55);
    EXPECT_DOUBLE_EQ(gm.player_max_hp, 100);
    EXPECT_EQ(gm.player_level, 1);
    EXPECT_EQ(gm.current_max_tier, 1);
    EXPECT_EQ(gm.special_event_rare_name, "8-bits");
    EXPECT_EQ(gm.stand_tier, 1);
    EXPECT_EQ(gm.hold_max_uses, 1);
    EXPECT_EQ(gm.element_slots_unlocked, 1);
    // The usable slot count is not the unlocked field itself: with 1 unlocked, the getter reports
    // 2.
    EXPECT_EQ(gm.get_element_slots(), 2);
    EXPECT_EQ(gm.chosen_path, Path::NONE);
    EXPECT_EQ(gm.kills_to_advance, 50);
    EXPECT_TRUE(rig.capture->contains("[Items] 6 matrices, 11 items registered"));
}

TEST(GameManager, StartUpDerivesWithTheEndergyUpgradesAndMigratesTheAbsoluteCaps) {
    GameRig rig;
    velk::test::TestEndergyTable table;
    table.pages = {{"end_atk_p1", "pct_atk", 10.0}};
    velk::test::TestAbsoluteTree tree;
    // Both services and the purchase must be in place before start(), because the constructor
    // derives the stats and migrates the caps; no later call in this test would pick them up.
    rig.services.add_ref<EndergyUpgradeTable>(table);
    rig.services.add_ref<AbsoluteTreeBonuses>(tree);
    rig.save->endergy_purchases["end_atk_p1"] = 3;
    GameManager& gm = rig.start();
    // Three purchases of a 10 percent record add 30 percent to the base attack of 10, which gives
    // 13.
    EXPECT_DOUBLE_EQ(gm.atk, 13);
    EXPECT_EQ(tree.migrations, 1);
}

TEST(GameManager, CloudHookConnectsAtTheEndOfTheStartUpFrameAndMigratesOnSuccessOnly) {
    GameRig rig;
    SceneTree tree;
    // With a tree set, the constructor queues the cloud hook for the end of the frame instead of
    // looking for the service at once.
    rig.services.set_tree(&tree);
    velk::test::TestAbsoluteTree abs;
    rig.services.add_ref<AbsoluteTreeBonuses>(abs);
    rig.start();
    // The sync service is created after the rules object.
    TestCloud cloud;
    rig.services.add_ref<CloudLoadEvents>(cloud);
    // Registering the service connects nothing by itself. The queued call looks it up at the
    // flush, which is why a service created after the rules object is still found.
    EXPECT_EQ(cloud.completed.connection_count(), 0u);
    tree.deferred_queue().flush();
    ASSERT_EQ(cloud.completed.connection_count(), 1u);
    // This one migration comes from start-up. A failed load leaves the count at 1 and a successful
    // one raises it to 2.
    EXPECT_EQ(abs.migrations, 1);
    cloud.completed.emit(false);
    EXPECT_EQ(abs.migrations, 1);
    cloud.completed.emit(true);
    EXPECT_EQ(abs.migrations, 2);
    // Gone with the rules object: a late report reaches nobody.
    rig.gm_ptr.reset();
    // The signal outlives the rules object here, so the connection has to end with that object;
    // otherwise this emit would call into freed memory.
    cloud.completed.emit(true);
    EXPECT_EQ(abs.migrations, 2);
}

TEST(GameManager, AStartUpFrameAfterTheRulesObjectIsGoneConnectsNothing) {
    GameRig rig;
    SceneTree tree;
    rig.services.set_tree(&tree);
    TestCloud cloud;
    // The service is registered before the flush, so a count of zero shows that the queued call
    // noticed the missing owner, not that it failed to find a service.
    rig.services.add_ref<CloudLoadEvents>(cloud);
    rig.start();
    rig.gm_ptr.reset();
    tree.deferred_queue().flush();
    EXPECT_EQ(cloud.completed.connection_count(), 0u);
}

TEST(GameManager, LootCheckpointIsWrittenBeforeAnyScreenHearsTheLoot) {
    GameRig rig;
    GameManager& gm = rig.start();
    std::vector<std::string> order;
    // The popups connect before the checkpoint writer is set, yet the checkpoint must still come
    // first. The order therefore cannot depend on when set_checkpoint_writer is called.
    gm.equipment_looted.connect([&](const EquipmentRef&) { order.push_back("popup"); });
    gm.matrix_looted.connect([&](const MatrixRef&) { order.push_back("popup"); });
    gm.equipment_duplicate_matter.connect(
        [&](const EquipmentRef&, const std::array<double, 2>&) { order.push_back("popup"); });
    // Without the checkpoint rules a loot writes nothing.
    gm.equipment_looted.emit(gm.get_equipment_by_id("elem_photon"));
    EXPECT_EQ(order, (std::vector<std::string>{"popup"}));
    order.clear();
    // From here each of the three loot signals, including the one for a duplicate turned into
    // matter, must write exactly one checkpoint ahead of its popup.
    gm.set_checkpoint_writer([&] { order.push_back("checkpoint"); });
    gm.equipment_looted.emit(gm.get_equipment_by_id("elem_photon"));
    gm.matrix_looted.emit(gm._all_matrices.get("matrix_adn"));
    gm.equipment_duplicate_matter.emit(gm.get_equipment_by_id("elem_photon"), {3.0, 4.0});
    EXPECT_EQ(order, (std::vector<std::string>{"checkpoint", "popup", "checkpoint", "popup",
                                               "checkpoint", "popup"}));
}

TEST(GameManager, OwnedMatricesRebuildWithTheBaseFirstAndOnlyKnownIds) {
    // The first two fields are written to the profile; the last two are the live state expected
    // after the rebuild.
    struct Case {
        std::vector<std::string> owned;
        std::string equipped;
        std::vector<std::string> collected;
        std::string live_equipped;
    };
    // The base matrix is present even when the profile owns nothing. In the second row it is
    // listed twice and after another matrix, and still comes out once and in front.
    const Case cases[] = {
        {{}, "matrix_base", {"matrix_base"}, "matrix_base"},
        {{"matrix_adn", "matrix_base", "matrix_base"},
         "matrix_adn",
         {"matrix_base", "matrix_adn"},
         "matrix_adn"},
        // Not owned, or unknown: the base matrix stays equipped.
        {{"matrix_adn"}, "shop_matrix_assault", {"matrix_base", "matrix_adn"}, "matrix_base"},
        {{"matrix_gone", "matrix_adn"},
         "matrix_gone",
         {"matrix_base", "matrix_adn"},
         "matrix_base"},
        {{"matrix_adn"}, "", {"matrix_base", "matrix_adn"}, "matrix_base"},
    };
    for (const auto& c : cases) {
        // A new rig for each case keeps one case's live collections from hiding a fault in the
        // next.
        GameRig rig;
        GameManager& gm = rig.start();
        rig.save->collected_matrix_ids = c.owned;
        rig.save->equipped_matrix_id = c.equipped;
        gm._load_saved_matrices();
        std::vector<std::string> got;
        for (const auto& m : gm.collected_matrices) got.push_back(m->matrix_id);
        EXPECT_EQ(got, c.collected) << c.equipped;
        EXPECT_EQ(gm.equipped_matrix->matrix_id, c.live_equipped) << c.equipped;
        // The profile is never changed by the rebuild.
        EXPECT_EQ(rig.save->collected_matrix_ids, c.owned);
        EXPECT_EQ(rig.save->equipped_matrix_id, c.equipped);
    }
}

TEST(GameManager, EquippedItemsNeedAKnownOwnedItemOfTheSlotKind) {
    GameRig rig;
    GameManager& gm = rig.start();
    // Only three slots are unlocked, yet the last case expects an item in the eighth. Loading
    // places ids by position and does not cut them off at the unlock count.
    rig.save->element_slots_unlocked = 3;
    rig.save->collected_equipment_ids = {"noyau_lithium", "elem_photon", "elem_gone", "coeur_fer",
                                         "elem_neutron"};
    // Saved ids come first, then the live result. The expected elements are written out for all
    // eight slots because the live array has a fixed size.
    struct Case {
        std::string noyau, coeur;
        std::vector<std::string> elements;
        std::string live_noyau, live_coeur;
        std::vector<std::string> live_elements;
    };
    const Case cases[] = {
        {"noyau_lithium",
         "coeur_fer",
         {"elem_photon", "", "elem_neutron"},
         "noyau_lithium",
         "coeur_fer",
         {"elem_photon", "", "elem_neutron", "", "", "", "", ""}},
        // Wrong kind in each slot.
        {"elem_photon",
         "noyau_lithium",
         {"coeur_fer", "noyau_lithium"},
         "",
         "",
         {"", "", "", "", "", "", "", ""}},
        // Known but not owned; unknown.
        {"noyau_elite_chaotic_univers",
         "coeur_gone",
         {"elem_positron", "elem_gone"},
         "",
         "",
         {"", "", "", "", "", "", "", ""}},
        // More than eight element ids: only the first eight count.
        {"",
         "",
         {"", "", "", "", "", "", "", "elem_photon", "elem_neutron"},
         "",
         "",
         {"", "", "", "", "", "", "", "elem_photon"}},
    };
    // The cases share one rig, so each load has to clear the slots it cannot fill. If it did not,
    // the lithium of the first case would still be equipped in the second, which expects nothing.
    for (const auto& c : cases) {
        rig.save->equipped_noyau_id = c.noyau;
        rig.save->equipped_coeur_id = c.coeur;
        rig.save->equipped_element_ids = c.elements;
        gm._load_saved_equipment();
        EXPECT_EQ(gm.equipped_noyau ? gm.equipped_noyau->item_id : "", c.live_noyau);
        EXPECT_EQ(gm.equipped_coeur ? gm.equipped_coeur->item_id : "", c.live_coeur);
        std::vector<EquipmentRef> slots(gm.equipped_elements.begin(), gm.equipped_elements.end());
        EXPECT_EQ(ids(slots), c.live_elements);
        // An id that could not be equipped stays in the profile as it was saved.
        EXPECT_EQ(rig.save->equipped_noyau_id, c.noyau);
    }
    // The live list keeps the profile's order and drops the unknown elem_gone without leaving a
    // gap.
    EXPECT_EQ(ids(gm.collected_equipment), (std::vector<std::string>{"noyau_lithium", "elem_photon",
                                                                     "coeur_fer", "elem_neutron"}));
    EXPECT_EQ(gm.element_slots_unlocked, 3);
    EXPECT_TRUE(gm.has_equipment("coeur_fer"));
    EXPECT_FALSE(gm.has_equipment("elem_gone"));
}

TEST(GameManager, ScalingReadsTheLiveProfileAndRun) {
    GameRig rig;
    GameManager& gm = rig.start();
    // No derive or load call stands between these assignments and the checks, so each getter must
    // compute from the current profile and run instead of a stored result.
    rig.save->simulations_completed = 4;
    rig.save->simulation_mode = true;
    // Inside a simulation the effective reality is one below the 4 completed, and matter pays 2^3
    // = 8. With the mode off, matter pays 2^4 = 16.
    EXPECT_EQ(gm.get_effective_reality(), 3);
    EXPECT_DOUBLE_EQ(gm.get_simulation_matter_mult(), 8);
    EXPECT_DOUBLE_EQ(gm.get_simulation_endergy_mult(), 16);
    EXPECT_DOUBLE_EQ(gm.get_loot_base_chance(), 0.02);
    rig.save->simulation_mode = false;
    EXPECT_DOUBLE_EQ(gm.get_simulation_matter_mult(), 16);
    EXPECT_DOUBLE_EQ(gm.get_loot_base_chance(), 0.01);

    rig.save->hell_level = 14;
    gm.player_level = 3;
    EXPECT_DOUBLE_EQ(gm.get_simulation_mob_hp_mult(), 9437184.0 * 9);
    EXPECT_DOUBLE_EQ(gm.get_pvp_score(), 3 * 4096);
    EXPECT_DOUBLE_EQ(gm.get_hell_resource_mult(), 8);

    rig.save->speedrun_active = true;
    rig.save->speedrun_variant = "hell";
    // In this speedrun variant the damage factor depends on the tier reached: 1 at tier 1, and
    // 16400 * 4 = 65600 at tier 20.
    gm.current_max_tier = 1;
    EXPECT_DOUBLE_EQ(gm.get_simulation_mob_dmg_mult(), 1);
    gm.current_max_tier = 20;
    EXPECT_DOUBLE_EQ(gm.get_simulation_mob_dmg_mult(), 16400.0 * 4);
    // The last stand takes precedence over the speedrun scaling that is still switched on: the
    // result is the plain health factor of stand tier 2.
    gm.in_last_stand = true;
    gm.stand_tier = 2;
    EXPECT_DOUBLE_EQ(gm.get_simulation_mob_hp_mult(), 55555);

    rig.save->speedrun_ledger = Json{{"shards", 27}};
    EXPECT_EQ(gm.speedrun_shards(), 27);
    EXPECT_DOUBLE_EQ(gm.speedrun_artifact_dmg(), 0);  // not during a speedrun
    rig.save->speedrun_active = false;
    EXPECT_DOUBLE_EQ(gm.speedrun_artifact_dmg(), 20);
}

TEST(GameManager, ItemTextsReadTheProfilesLevelsAndOwnership) {
    GameRig rig;
    GameManager& gm = rig.start();
    // Returns the key itself for a text it does not know, so a summary can be checked for a key
    // such as ABSOLUTE without a translation table.
    struct Texts : TextLookup {
        std::string t(const std::string& key) const override {
            return key == "ITEM_elem_eternel_colere" ? "Colere" : key;
        }
    } texts;
    rig.services.add_ref<TextLookup>(texts);
    EquipmentRef colere = gm.get_equipment_by_id("elem_eternel_colere");
    rig.save->sin_item_hell_levels["elem_eternel_colere"] = 4;
    // The saved level 4 is appended to the name as a Roman numeral.
    EXPECT_EQ(colere->get_display_name(gm), "\xE2\x98\x85 Colere IV");
    EXPECT_EQ(colere->get_stat_summary(gm), "+13 ATK\n+13% CRIT");
    EXPECT_EQ(gm.get_sin_hell_level("elem_eternel_colere"), 4);
    // An item without a saved level counts as level 1.
    EXPECT_EQ(gm.get_sin_hell_level("elem_photon"), 1);
    rig.save->sin_item_hell_levels["elem_eternel_envie"] = 6;
    // Level 6 gives 1.5 and the missing entry gives 1.0, which fits a step of 0.1 for each level
    // above the first: 1 + 0.1 * 5.
    EXPECT_DOUBLE_EQ(gm.get_sin_stat_mult("elem_eternel_envie"), 1.5);
    EXPECT_DOUBLE_EQ(gm.get_sin_stat_mult("elem_eternel_luxure"), 1.0);

    EquipmentRef lithium = gm.get_equipment_by_id("noyau_lithium");
    rig.save->equipment_reality_levels["noyau_lithium"] = 2;
    EXPECT_EQ(lithium->get_stat_summary(gm), "+14 ATK\n+40% ATK\n+4.5% CRIT");
    // The same item object words its summary differently during a last stand, because the text is
    // built from the run state at the time of the call.
    gm.in_last_stand = true;
    EXPECT_NE(gm.get_equipment_by_id("elem_deuterium")->get_stat_summary(gm).find("ABSOLUTE"),
              std::string::npos);

    // Elite synergy counts the sin item once it is owned.
    EXPECT_DOUBLE_EQ(gm.get_elite_item_synergy("noyau_elite_chaotic_univers").pct_atk, 0);
    rig.save->sin_item_hell_levels["noyau_eternel_orgueil"] = 2;
    // own() replaces the whole owned list and reloads the live collections; setting the profile
    // ids alone would not update them.
    rig.own({"noyau_eternel_orgueil"});
    EXPECT_DOUBLE_EQ(gm.get_elite_item_synergy("noyau_elite_chaotic_univers").pct_atk, 200);
}

TEST(GameManager, CreatureDefinitionsResolveLootThroughTheRegistry) {
    GameRig rig;
    GameManager& gm = rig.start();
    auto slime = gm.load_mob_data("resources/mobs/slime");
    ASSERT_TRUE(slime);
    // Compares pointers: the creature refers to the registry's own object, not to a copy with
    // equal fields.
    EXPECT_EQ(slime->loot_matrix, gm._all_matrices.get("matrix_adn"));
    EXPECT_EQ(slime->loot_equipment, gm.get_equipment_by_id("elem_photon"));
    EXPECT_FALSE(gm.load_mob_data("resources/mobs/none"));
}
