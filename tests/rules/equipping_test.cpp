/*
 * Exercises how the game manager takes items into ownership, wears them, and keeps the saved
 * profile in step. Each test builds its own CombatRig, grants items with own, calls the manager,
 * then compares two views of the same state: the live equipped pointers and the ids in the
 * profile. An item has to be owned before it can be worn, and worn items belong to the active set
 * of the active bank, so switching either one replaces what is worn. The last tests cover an item
 * chain whose higher members replace lower ones, and the limits on bought slots.
 */
#include <gtest/gtest.h>

#include "rules/combat_rig.h"

using namespace velk;
using velk::test::CombatRig;

namespace {

// Makes an item with just an id and a kind, for tests that put their own entries into the
// manager's registry.
EquipmentRef make_item(const std::string& id, SlotType kind) {
    auto it = std::make_shared<EquipmentItem>();
    it->item_id = id;
    it->slot_type = kind;
    return it;
}

}  // namespace

TEST(Collecting, AddsNewItemsOnceWithTheirSignalAndRunRecord) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    rig.own({}, {});
    int items = 0, matrices = 0;
    gm.equipment_looted.connect([&](const EquipmentRef&) { ++items; });
    gm.matrix_looted.connect([&](const MatrixRef&) { ++matrices; });
    EquipmentRef photon = gm.get_equipment_by_id("elem_photon");
    MatrixRef adn = gm._all_matrices.get("matrix_adn");
    EXPECT_TRUE(gm.collect_equipment(photon));
    // The repeat returns false and must also leave the signal counts and the run record alone,
    // which the totals below check.
    EXPECT_FALSE(gm.collect_equipment(photon));
    EXPECT_TRUE(gm.collect_matrix(adn));
    EXPECT_FALSE(gm.collect_matrix(adn));
    EXPECT_FALSE(gm.collect_matrix(gm._base_matrix));  // always owned
    EXPECT_EQ(items, 1);
    EXPECT_EQ(matrices, 1);
    EXPECT_EQ(gm.run_items_gained.size(), 2u);
    // Comparing the whole list also catches an id saved twice.
    EXPECT_EQ(rig.save->collected_equipment_ids, std::vector<std::string>{"elem_photon"});
    EXPECT_TRUE(rig.save->has_matrix("matrix_adn"));
}

TEST(Equipping, RefusesItemsNotOwnedOfTheWrongKindOrBeyondTheSlots) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    rig.own({"elem_photon", "elem_neutron", "noyau_lithium", "coeur_fer"});
    // The usable slots are one more than the stored number, so 3 allows indexes 0 to 3.
    rig.save->element_slots_unlocked = 3;  // four usable element slots
    // The manager holds its own slot count beside the profile's, so the profile is read in again
    // before slot 3 is used.
    gm._load_saved_equipment();
    EquipmentRef photon = gm.get_equipment_by_id("elem_photon");
    EquipmentRef lithium = gm.get_equipment_by_id("noyau_lithium");
    EquipmentRef fer = gm.get_equipment_by_id("coeur_fer");
    EquipmentRef positron = gm.get_equipment_by_id("elem_positron");  // not owned

    // Each of these six calls breaks one rule: wrong kind, not owned, or an index outside the
    // slots. Their refusal is checked through the state, which must stay empty both in the manager
    // and in the profile.
    gm.equip_noyau(fer);
    gm.equip_coeur(lithium);
    gm.equip_element(lithium, 0);
    gm.equip_element(positron, 0);
    gm.equip_element(photon, 7);
    gm.equip_element(photon, -1);
    EXPECT_EQ(gm.equipped_noyau, nullptr);
    EXPECT_EQ(gm.equipped_coeur, nullptr);
    for (const auto& e : gm.equipped_elements) EXPECT_EQ(e, nullptr);
    EXPECT_EQ(rig.save->equipped_noyau_id, "");

    gm.equip_noyau(lithium);
    gm.equip_coeur(fer);
    // Index 3 is the last usable one, so this is the accepted side of the range check.
    gm.equip_element(photon, 3);
    EXPECT_EQ(gm.equipped_noyau, lithium);
    EXPECT_EQ(rig.save->equipped_coeur_id, "coeur_fer");
    EXPECT_EQ(rig.save->equipped_element_ids[3], "elem_photon");
    // Wearing an item also writes it into the active set; otherwise switching away and back would
    // lose it.
    EXPECT_EQ(rig.save->equipment_sets[static_cast<size_t>(rig.save->active_set)].noyau,
              "noyau_lithium");
}

TEST(Equipping, AnElementAlreadyWornSwapsWithTheTargetSlot) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    rig.own({"elem_photon", "elem_neutron"});
    EquipmentRef photon = gm.get_equipment_by_id("elem_photon");
    EquipmentRef neutron = gm.get_equipment_by_id("elem_neutron");
    gm.element_slots_unlocked = 3;
    gm.equip_element(neutron, 0);
    gm.equip_element(photon, 2);
    // Photon moves from slot 2 to slot 0 and neutron takes the slot it left. Without the swap,
    // photon would be worn twice or neutron would drop off.
    gm.equip_element(photon, 0);
    EXPECT_EQ(gm.equipped_elements[0], photon);
    EXPECT_EQ(gm.equipped_elements[2], neutron);
    EXPECT_EQ(rig.save->equipped_element_ids[2], "elem_neutron");
    gm.unequip_element(2);
    EXPECT_EQ(gm.equipped_elements[2], nullptr);
    // An empty slot is a null pointer in the manager but an empty string in the profile.
    EXPECT_EQ(rig.save->equipped_element_ids[2], "");
}

TEST(Equipping, MatricesAndSetSwitchesGoThroughTheProfile) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    rig.own({"elem_photon"}, {"matrix_adn"});
    MatrixRef adn = gm._all_matrices.get("matrix_adn");
    gm.equip_matrix(gm._all_matrices.get("matrix_pvp_planetaire"));  // not owned
    // A refused matrix leaves the base matrix on, so the slot does not become null.
    EXPECT_EQ(gm.equipped_matrix, gm._base_matrix);
    gm.equip_matrix(adn);
    EXPECT_EQ(gm.equipped_matrix, adn);
    EXPECT_EQ(rig.save->equipped_matrix_id, "matrix_adn");

    gm.equip_element(gm.get_equipment_by_id("elem_photon"), 0);
    gm.switch_equipment_set(1);
    // Set 1 has never been filled, so the switch must clear the slot instead of carrying photon
    // over.
    EXPECT_EQ(gm.equipped_elements[0], nullptr);
    gm.switch_equipment_set(0);
    EXPECT_EQ(gm.equipped_elements[0], gm.get_equipment_by_id("elem_photon"));
    gm.switch_equipment_set(99);  // out of range: ignored
    EXPECT_EQ(gm.equipped_elements[0], gm.get_equipment_by_id("elem_photon"));
    EXPECT_EQ(gm.get_collected_by_slot(SlotType::ELEMENT).size(), 1u);
    EXPECT_TRUE(gm.get_collected_by_slot(SlotType::NOYAU).empty());

    // The last-stand bank keeps its own sets; each switch rebuilds what is worn.
    const EquipmentRef photon = gm.get_equipment_by_id("elem_photon");
    gm.switch_set_bank(true);  // dual sets not unlocked yet: nothing
    EXPECT_FALSE(rig.save->stand_sets_active);
    // With these two profile values in place, the call that did nothing above now takes effect.
    rig.save->simulations_completed = 4;
    rig.save->last_stand_ever_played = true;
    gm.switch_set_bank(true);
    EXPECT_TRUE(rig.save->stand_sets_active);
    EXPECT_EQ(gm.equipped_elements[0], photon);  // a fresh bank starts with what was worn
    // Changes the last-stand bank only: the normal bank still wears photon after the switch back.
    gm.unequip_element(0);
    gm.switch_set_bank(false);
    EXPECT_EQ(gm.equipped_elements[0], photon);
    gm.switch_set_bank(true);
    // The copy of worn items happens on the first entry only. Copying again here would bring
    // photon back and undo the edit.
    EXPECT_EQ(gm.equipped_elements[0], nullptr);
}

TEST(EndDeusChain, AHigherDropReplacesTheLowerItemWithItsRealityLevel) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    for (const char* id : {"noyau_end_deus", "noyau_end_deus_hell", "noyau_end_deus_hell_x"})
        gm._all_equipment.put(id, make_item(id, SlotType::NOYAU));
    rig.own({"noyau_end_deus"});
    gm.equip_noyau(gm.get_equipment_by_id("noyau_end_deus"));
    rig.save->equipment_reality_levels["noyau_end_deus"] = 3;
    EquipmentRef hell = gm.get_equipment_by_id("noyau_end_deus_hell");

    // An empty answer means there is nothing to replace: first for an item outside the chain, then
    // for a chain item while no other member is owned.
    EXPECT_EQ(gm.try_upgrade_end_deus(gm.get_equipment_by_id("elem_photon")), "");
    EXPECT_EQ(gm.try_upgrade_end_deus(gm.get_equipment_by_id("noyau_end_deus")), "");
    // The answer is the id of the item given up, and the lower item leaves the collection in the
    // same call.
    EXPECT_EQ(gm.try_upgrade_end_deus(hell), "noyau_end_deus");
    EXPECT_FALSE(gm.has_equipment("noyau_end_deus"));
    // The upgrade removes the old id without adding the new one, so collect_equipment and
    // equip_noyau have to follow, as they do below.
    EXPECT_TRUE(rig.save->collected_equipment_ids.empty());
    EXPECT_EQ(rig.save->equipped_noyau_id, "noyau_end_deus_hell");
    EXPECT_EQ(gm.equipped_noyau, nullptr);  // the drop equips the new item itself
    // Uses count, because reading a map with [] would create the entry whose absence is being
    // checked.
    EXPECT_EQ(rig.save->equipment_reality_levels.count("noyau_end_deus"), 0u);
    EXPECT_EQ(rig.save->equipment_reality_levels["noyau_end_deus_hell"], 3);
    gm.collect_equipment(hell);
    gm.equip_noyau(hell);
    EXPECT_EQ(gm.equipped_noyau, hell);

    gm.collect_equipment(gm.get_equipment_by_id("noyau_end_deus_hell_x"));
    EXPECT_EQ(gm.try_upgrade_end_deus(gm.get_equipment_by_id("noyau_end_deus")), "blocked");
    // Owning hell itself makes no difference: once a higher member is owned, each lower one
    // answers "blocked".
    EXPECT_EQ(gm.try_upgrade_end_deus(hell), "blocked");
}

TEST(BoughtSlots, StopAtSevenElementAndFiveAttackSlots) {
    CombatRig rig;
    GameManager& gm = rig.gm();
    EXPECT_EQ(gm.get_element_slots(), 2);
    EXPECT_EQ(gm.get_max_attacks(), 3);
    // Ten purchases of each kind run past both limits, so the surplus calls must change nothing.
    for (int i = 0; i < 10; ++i) {
        gm.unlock_element_slot();
        gm.unlock_attack_slot();
    }
    EXPECT_EQ(gm.element_slots_unlocked, 7);
    // One above the stored 7, the same offset that makes the attack slots 6 for a stored 5.
    EXPECT_EQ(gm.get_element_slots(), 8);
    EXPECT_EQ(rig.save->element_slots_unlocked, 7);
    EXPECT_EQ(gm.max_attacks, 5);
    EXPECT_EQ(gm.get_max_attacks(), 6);
    EXPECT_EQ(rig.save->attack_slots_unlocked, 5);
}
