/*
 * Checks what finishing the storyteller's story leaves behind: the snapshot of the build, the
 * finish date and version in the save, and whether the cinematic starts. Each test drives a fresh
 * ArcRig through its GameManager and reads the result from the returned Json, a signal or the
 * save. The last test covers two small look-ups, the profile's key and the version string.
 */
#include <gtest/gtest.h>

#include "rules/run_arcs_rig.h"

using namespace velk;
using velk::test::ArcRig;

TEST(FinishSnapshot, ListsTheBuildAndTheEquippedIdsThatAreSet) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    SaveManager& s = *rig.save;
    s.hell_level = 21;
    s.equipped_matrix_id = "";
    s.equipped_noyau_id = "noyau_lithium";
    s.equipped_coeur_id = "coeur_fer";
    s.equipped_element_ids = {"", "elem_photon", "", "", "elem_neutron", "", "", ""};
    gm.unlocked_attacks = {"projectile", "orbit"};
    gm.atk = 123;
    gm.projectile_count = 7;
    const Json snap = gm.build_finish_snapshot();
    EXPECT_EQ(snap["hell"], 21);
    EXPECT_EQ(snap["attacks"], Json::array({"projectile", "orbit"}));
    // Empty slots leave no gap: the unset matrix is skipped and the elements follow in slot order.
    EXPECT_EQ(snap["equipment"],
              Json::array({"noyau_lithium", "coeur_fer", "elem_photon", "elem_neutron"}));
    ASSERT_EQ(snap["stats"].size(), 12u);
    EXPECT_EQ(snap["stats"]["atk"], 123.0);
    EXPECT_EQ(snap["stats"]["proj"], 7);
    // Json compares 7 and 7.0 as equal, so the integer type needs its own check.
    EXPECT_TRUE(snap["stats"]["proj"].is_number_integer());
    for (const char* key :
         {"hp", "def", "luck", "dmg", "cdmg", "res", "crit", "xp", "aspd", "size"})
        EXPECT_TRUE(snap["stats"].contains(key)) << key;
}

TEST(FinalDialogue, RecordsTheCompletionOnceAndPlaysTheCinematicOnlyWhenChained) {
    ArcRig rig;
    GameManager& gm = rig.gm();
    auto& clock = static_cast<ManualClock&>(rig.services.clock());
    // The base is 2026-01-01 00:00 UTC; the 60 minute offset set below turns 13:04:05 into the
    // local 14:04:05 that is saved.
    clock.set_unix_time(1767225600.0 + 3 * 86400 + 3600 * 13 + 60 * 4 + 5);  // Jan 4, 13:04:05
    clock.set_utc_offset_minutes(60);
    int cinematics = 0;
    gm.deus_cinematic_started.connect([&] { ++cinematics; });

    gm.complete_storyteller_final();  // closed with no boss kill chaining it
    EXPECT_TRUE(rig.save->dev_final_dialogue_seen);
    EXPECT_EQ(rig.save->dev_finish_date, "2026-01-04 14:04:05");
    EXPECT_EQ(rig.save->dev_finish_build, GameManager::get_game_version());
    EXPECT_FALSE(rig.save->dev_finish_snapshot.empty());
    EXPECT_EQ(cinematics, 0);

    clock.advance(86400);
    // With a marker as snapshot and the clock a day on, a second recording would show in either
    // field.
    rig.save->dev_finish_snapshot = Json{{"hell", 20}};
    gm._deus_cinematic_after_final = true;
    gm.complete_storyteller_final();
    EXPECT_EQ(rig.save->dev_finish_date, "2026-01-04 14:04:05");
    EXPECT_EQ(rig.save->dev_finish_snapshot, (Json{{"hell", 20}}));
    EXPECT_EQ(cinematics, 1);
    // The call uses the flag up, so one boss kill chains one cinematic.
    EXPECT_FALSE(gm._deus_cinematic_after_final);
}

TEST(StoreKey, IsOwnedWhenTheProfileHoldsOne) {
    ArcRig rig;
    EXPECT_FALSE(rig.gm().has_steam_key());
    rig.save->dev_steam_key = "KEY-1";
    EXPECT_TRUE(rig.gm().has_steam_key());
    EXPECT_EQ(GameManager::get_game_version(), VELK_VERSION);
}
