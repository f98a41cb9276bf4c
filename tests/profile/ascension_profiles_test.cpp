/*
 * Checks how one SaveManager holds a normal and an ascension profile and swaps them. The live
 * fields carry the active profile, while inactive_profile keeps the other as JSON under
 * PROFILE_KEYS; switch_ascension_mode exchanges the two, and fields outside those keys, such as
 * absolute and language, stay shared. Most tests fill the normal profile with play_normal, then
 * swap or reset and compare the live fields with the stored profile. While the league client is
 * signed in, a swap also reads the position from it and hands it the one of the profile being
 * entered.
 */
#include <gtest/gtest.h>

#include "support/profile_env.h"

namespace velk {
namespace {

using test::ProfileEnv;

// A normal profile with progress in profile and shared fields.
void play_normal(SaveManager& s) {
    s.gold = 1234;
    s.endergy = 5e5;
    s.hell_max_unlocked = 3;
    s.simulations_completed = 0;
    s.collected_equipment_ids = {"sword"};
    s.endergy_purchases = {{"end_overpowered", 1}, {"end_radar", 2}};
    s.absolute = 77;    // shared
    s.language = "fr";  // shared setting
    s.cloud_pvp_tier = 12;
    s.cloud_pool_id = "pool-n";
    // A stored run, so that the first-entry test can see the swap remove it.
    s.save_run(Json{{"tier", 3}});
    s.save_data();
}

TEST(AscensionProfiles, FirstEntryStartsAFreshProfileAndKeepsTheNormalOne) {
    ProfileEnv env;
    auto save = env.start();
    play_normal(*save);
    save->switch_ascension_mode();

    EXPECT_TRUE(save->ascension_active);
    EXPECT_EQ(save->gold, 0.0);
    EXPECT_EQ(save->endergy, 0.0);
    EXPECT_EQ(save->hell_max_unlocked, 0);
    EXPECT_TRUE(save->collected_equipment_ids.empty());
    // Of the two purchases made in the normal profile only end_overpowered is carried over;
    // end_radar stays behind with its two levels.
    EXPECT_EQ(save->endergy_purchases, (std::map<std::string, int64_t>{{"end_overpowered", 1}}));
    EXPECT_EQ(save->cloud_pvp_tier, 1);
    EXPECT_TRUE(save->ascension_tier_fixed);
    EXPECT_EQ(save->absolute, 77);
    EXPECT_EQ(save->language, "fr");
    EXPECT_EQ(save->equipped_element_ids.size(), 8u);
    EXPECT_EQ(save->inactive_profile.size(), SaveManager::PROFILE_KEYS.size());
    EXPECT_EQ(save->inactive_profile["gold"], 1234.0);
    EXPECT_EQ(save->inactive_profile["cloud_pvp_tier"], 12);
    EXPECT_FALSE(save->has_run_save());
    EXPECT_TRUE(env.json("save_data.json")["ascension_active"].get<bool>());
    // The swap changes the live endergy balance, so it is logged like any other movement: from
    // 500000 to 0 gives -500000.
    EXPECT_NE(env.text("endergy_log.txt").find("| switch_profil | -500000 | 500000 -> 0"),
              std::string::npos);
}

TEST(AscensionProfiles, LeavingRestoresTheNormalProfileExactlyAndCarriesNothingBack) {
    ProfileEnv env;
    auto save = env.start();
    play_normal(*save);
    Json normal_before = save->save_object();
    save->switch_ascension_mode();
    save->gold = 99;
    // Bought in ascension only. If it leaked back, the comparison of endergy_purchases over
    // PROFILE_KEYS would fail.
    save->endergy_purchases["end_fusion_slot"] = 1;
    save->hell_max_unlocked = 1;
    save->switch_ascension_mode();

    EXPECT_FALSE(save->ascension_active);
    Json normal_after = save->save_object();
    for (auto key : SaveManager::PROFILE_KEYS)
        EXPECT_EQ(normal_after[key], normal_before[key]) << key;
    EXPECT_EQ(save->inactive_profile["gold"], 99.0);

    // A second entry restores the ascension profile and gives it what the normal one bought.
    save->endergy_purchases["end_fusion_slot"] = 1;
    save->endergy_purchases["end_dps_meter"] = 3;
    save->switch_ascension_mode();
    EXPECT_EQ(save->gold, 99.0);
    // This 1 was reached during the first ascension visit, while the normal profile has 3, so the
    // value shows which profile came back.
    EXPECT_EQ(save->hell_max_unlocked, 1);
    EXPECT_EQ(save->endergy_purchases["end_fusion_slot"], 1);
    // The normal profile owns three levels, but ascension receives just one: carrying an upgrade
    // over does not copy its level.
    EXPECT_EQ(save->endergy_purchases["end_dps_meter"], 1);
    EXPECT_EQ(save->cloud_pvp_tier, 1);
}

TEST(AscensionProfiles, TheLeaguePositionTravelsWithEachProfileWhileSignedIn) {
    ProfileEnv env;
    auto save = env.start();
    play_normal(*save);

    // Signed out: the stored league fields stay with each profile, the client is untouched.
    save->switch_ascension_mode();
    save->cloud_pvp_tier = 4;
    save->switch_ascension_mode();
    EXPECT_EQ(save->cloud_pvp_tier, 12);
    EXPECT_EQ(env.league.set_calls, 0);

    env.league.signed_in = true;
    env.league.tier = 20;
    env.league.pool = "pool-live";
    save->switch_ascension_mode();
    // The stored value was 12, but the client's live 20 is what gets kept for the profile being
    // left. The client then receives the 4 that the ascension profile stored earlier.
    EXPECT_EQ(save->inactive_profile["cloud_pvp_tier"], 20);
    EXPECT_EQ(save->inactive_profile["cloud_pool_id"], "pool-live");
    EXPECT_EQ(env.league.tier, 4);
    EXPECT_EQ(env.league.pool, "");
    EXPECT_TRUE(
        env.capture->contains("[Ascension] Switch → mode=ASC pvp_tier=4 cloud_pvp_tier=4 pool="));
}

TEST(AscensionProfiles, TheSwapKeepsTheLeftProfileEvenWhenTheSaveCannotBeWritten) {
    ProfileEnv env;
    auto save = env.start();
    play_normal(*save);
    // With writes failing, memory holds the only up-to-date copy of the profile just left, so the
    // swap must not depend on the save succeeding.
    env.files().fail_writes = true;
    save->switch_ascension_mode();
    EXPECT_EQ(save->inactive_profile["gold"], 1234.0);
    EXPECT_EQ(save->inactive_profile["collected_equipment_ids"], Json({"sword"}));
}

TEST(AscensionProfiles, ResetAllClearsTheLiveProgressAndKeepsWhatThePlayerOwnsBeyondIt) {
    ProfileEnv env;
    auto save = env.start();
    play_normal(*save);
    save->switch_ascension_mode();
    save->gold = 50;
    save->metacoins = 8;
    save->light_lightning = true;
    save->sfx_volume = 0.9;
    save->player_name = "Kai";
    save->ever_looted_ids = {"sword"};
    save->achievements_unlocked = {"a"};
    save->dev_steam_key = "KEY-123456";
    save->_play_accum = 4.5;
    save->dev_force_elite = true;
    // Taken after the swap, so it holds the normal profile. The reset happens in ascension and
    // must leave this copy exactly as it is.
    Json normal_stored = save->inactive_profile;

    save->reset_all();
    EXPECT_EQ(save->gold, 0.0);
    EXPECT_EQ(save->metacoins, 0);
    EXPECT_TRUE(save->endergy_purchases.empty());  // carried upgrades included
    EXPECT_FALSE(save->light_lightning);
    EXPECT_TRUE(save->achievements_unlocked.empty());
    EXPECT_EQ(save->_play_accum, 0.0);
    EXPECT_FALSE(save->dev_force_elite);
    EXPECT_EQ(save->play_seconds, 0);
    EXPECT_EQ(save->saved_at, env.clock().unix_seconds());  // stamped by the save

    EXPECT_DOUBLE_EQ(save->sfx_volume, 0.9);
    EXPECT_EQ(save->player_name, "Kai");
    EXPECT_EQ(save->absolute, 77);
    EXPECT_EQ(save->ever_looted_ids, (std::vector<std::string>{"sword"}));
    EXPECT_EQ(save->dev_steam_key, "KEY-123456");
    EXPECT_TRUE(save->ascension_active);
    EXPECT_EQ(save->inactive_profile, normal_stored);
}

TEST(AscensionProfiles, TheDeveloperResetAlsoClearsAbsoluteStandsAndAscension) {
    ProfileEnv env;
    // Set before start(), because in the developer environment the profile lives in
    // save_data_editor.json, which is read at the end of this part.
    env.platform.os.dev_environment = true;
    auto save = env.start();
    play_normal(*save);
    save->switch_ascension_mode();
    save->controls_asked = true;
    save->last_stand_best_wave = 30;
    save->dev_full_reset();
    EXPECT_FALSE(save->controls_asked);
    EXPECT_EQ(save->absolute, 0.0);
    EXPECT_EQ(save->last_stand_best_wave, 0);
    EXPECT_FALSE(save->ascension_active);
    EXPECT_EQ(save->inactive_profile, Json::object());
    EXPECT_FALSE(env.json("save_data_editor.json")["ascension_active"].get<bool>());

    // The same call without the developer flag must change nothing, so absolute keeps its 5.
    ProfileEnv player;
    auto p = player.start();
    p->absolute = 5;
    p->dev_full_reset();
    EXPECT_EQ(p->absolute, 5);
}

TEST(AscensionProfiles, SwapAndResetAreRefusedDuringASpeedrun) {
    ProfileEnv env;
    auto save = env.start();
    save->gold = 10;
    save->speedrun_active = true;
    save->switch_ascension_mode();
    save->reset_all();
    EXPECT_FALSE(save->ascension_active);
    // A swap into a fresh profile and a reset would each set gold to 0, so the remaining 10 shows
    // that both were refused.
    EXPECT_EQ(save->gold, 10);
}

}  // namespace
}  // namespace velk
