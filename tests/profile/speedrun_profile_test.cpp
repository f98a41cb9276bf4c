/*
 * Moves a save manager between a real profile and a speedrun profile, and checks that neither
 * leaks into the other. Most tests start by filling and saving a real profile with play_real, then
 * enter a speedrun, change something, leave, and compare both the live fields and the files on the
 * test environment. The order matters: the real profile has to be on disk before entering, because
 * entering replaces the live fields and leaving brings the real ones back. The environment can
 * also make writes or renames fail, which exercises the refusals.
 */
#include <gtest/gtest.h>

#include "support/profile_env.h"

namespace velk {
namespace {

using test::ProfileEnv;

// Gives the real profile values that a fresh speedrun profile does not share, such as 5e6 gold
// against 0, so both a leak into the speedrun and a loss on return show up. The few fields that
// are carried over, such as the language, are set here too. The closing save puts it all on disk.
void play_real(SaveManager& s) {
    s.gold = 5e6;
    s.simulations_completed = 9;
    s.hell_max_unlocked = 30;
    s.metacoins = 400;
    s.metacoin_upgrades = {{"loot_link", 2}};
    s.dev_hells_met = {6, 12};
    s.absolute = 1000;
    s.ascension_unlocked = true;
    s.quests_unlocked = true;
    s.language = "de";
    s.music_volume = 0.6;
    s.player_name = "Real";
    s.firebase_user_id = "uid-real";
    s.endergy_purchases = {{"end_radar", 1}, {"end_overpowered", 1}};
    s.play_seconds = 1000;
    s.save_data();
}

TEST(SpeedrunProfile, EnteringBuildsTheVariantsFreshProfileAndLeavingRestoresTheRealOne) {
    ProfileEnv env;
    auto save = env.start();
    play_real(*save);
    // The normal run gets a checkpoint before entering. It must be out of sight during the
    // speedrun and back afterwards, which shows that the two profiles keep separate checkpoints.
    save->save_run(Json{{"tier", 12}});
    ASSERT_TRUE(save->enter_speedrun(true, "hell", "2026-01-05"));

    EXPECT_TRUE(save->speedrun_active);
    EXPECT_EQ(save->speedrun_date, "2026-01-05");
    EXPECT_EQ(save->speedrun_variant, "hell");
    // The variant decides the starting reality: "hell" begins with 4 completed simulations at hell
    // level 1, while "sim" begins with 3, as the next test shows. The real 9 and 30 must not come
    // through.
    EXPECT_EQ(save->simulations_completed, 4);
    EXPECT_EQ(save->hell_level, 1);
    EXPECT_EQ(save->hell_max_unlocked, 1);
    EXPECT_EQ(save->last_hell_picked, 13);
    EXPECT_EQ(save->gold, 0.0);
    EXPECT_EQ(save->metacoins, 0);
    EXPECT_EQ(save->absolute, 0.0);
    EXPECT_FALSE(save->ascension_unlocked);
    EXPECT_FALSE(save->quests_unlocked);
    EXPECT_TRUE(save->dash_unlocked);
    EXPECT_TRUE(save->has_seen_deus_cinematic);
    EXPECT_TRUE(save->hide_rate_popup);
    // The purchases are replaced by the given list, not merged with it, so the real
    // end_overpowered is gone here and both real purchases return on leaving.
    EXPECT_EQ(save->endergy_purchases.size(), SaveManager::SPEEDRUN_GIVEN_PURCHASES.size());
    EXPECT_EQ(save->endergy_purchases.count("end_overpowered"), 0u);
    EXPECT_EQ(save->language, "de");
    EXPECT_EQ(save->firebase_user_id, "uid-real");
    // The collection time starts at the clock's present second, so no waiting time has built up
    // when the speedrun begins.
    EXPECT_EQ(save->last_endergy_collection, env.clock().unix_time());
    EXPECT_EQ(save->speedrun_wallet,
              (Json{{"metacoin_upgrades", {{"loot_link", 2}}}, {"dev_hells_met", {6, 12}}}));
    EXPECT_FALSE(save->has_run_save());
    Json sr = env.json("speedrun_save.json");
    EXPECT_EQ(sr["speedrun_date"], "2026-01-05");
    // Pins the number of top-level keys in the written file. A saved field that is added or
    // removed changes it, and this number has to follow.
    EXPECT_EQ(sr.size(), 140u);

    // Progress in the speedrun stays in its file; carried settings come back.
    save->gold = 77;
    save->language = "ja";
    save->music_volume = 0.1;
    // The speedrun profile starts from the real 1000 seconds. Adding 30.2 gives 1030 in its file,
    // without the fraction, while the real profile comes back with 1000.
    save->_play_accum = 30.2;
    save->save_data();
    EXPECT_EQ(env.json("save_data.json")["gold"], 5e6);
    save->exit_speedrun();

    EXPECT_FALSE(save->speedrun_active);
    EXPECT_EQ(save->speedrun_date, "");
    EXPECT_EQ(save->speedrun_wallet, Json::object());
    EXPECT_EQ(save->gold, 5e6);
    EXPECT_EQ(save->language, "ja");
    EXPECT_DOUBLE_EQ(save->music_volume, 0.1);
    EXPECT_EQ(save->play_seconds, 1000);
    EXPECT_EQ(save->endergy_purchases.size(), 2u);
    // Carried settings must reach the real file on leaving, not just the live fields, or the next
    // start would load the old language.
    EXPECT_EQ(env.json("save_data.json")["language"], "ja");
    EXPECT_EQ(env.json("speedrun_save.json")["play_seconds"], 1030);
    EXPECT_TRUE(save->has_run_save());  // the normal checkpoint is visible again
}

TEST(SpeedrunProfile, TheSameAttemptContinuesAndANewOneStartsOver) {
    ProfileEnv env;
    auto save = env.start();
    play_real(*save);
    ASSERT_TRUE(save->enter_speedrun(true, "sim", "2026-01-05"));
    save->gold = 300;
    save->save_run(Json{{"tier", 8}});
    save->exit_speedrun();

    // With fresh false and both variant and date equal to the stored attempt, the gold and the
    // checkpoint come back.
    ASSERT_TRUE(save->enter_speedrun(false, "sim", "2026-01-05"));
    EXPECT_EQ(save->gold, 300);
    EXPECT_EQ(save->simulations_completed, 3);
    EXPECT_EQ(save->load_run()["tier"], 8);
    EXPECT_TRUE(save->enter_speedrun(true, "world", "x"));  // already live: nothing changes
    EXPECT_EQ(save->speedrun_variant, "sim");
    save->exit_speedrun();

    // Each row differs from the stored attempt in one thing: the date, the variant or the fresh
    // flag. Any one of them alone must discard the 300 gold and the tier 8 checkpoint.
    for (auto [fresh, variant, date] :
         {std::tuple{false, "sim", "2026-01-05#2"}, std::tuple{false, "world", "2026-01-05"},
          std::tuple{true, "sim", "2026-01-05"}}) {
        // Builds the stored attempt again on each pass, since the previous pass ended by clearing
        // the speedrun files.
        save->enter_speedrun(false, "sim", "2026-01-05");
        save->gold = 300;
        save->save_run(Json{{"tier", 8}});
        save->exit_speedrun();
        ASSERT_TRUE(save->enter_speedrun(fresh, variant, date)) << variant << date;
        EXPECT_EQ(save->gold, 0.0);
        EXPECT_FALSE(save->has_run_save());
        save->exit_speedrun();
        save->clear_speedrun_files();
    }
}

TEST(SpeedrunProfile, AnUnknownVariantOrAFailedWriteIsRefused) {
    ProfileEnv env;
    auto save = env.start();
    play_real(*save);
    // Counted after the real save, so an equal count later proves that an unknown variant is
    // turned down before anything is written.
    const int writes = env.files().writes;
    EXPECT_FALSE(save->enter_speedrun(true, "chaos", "2026-01-05"));
    EXPECT_EQ(env.files().writes, writes);
    EXPECT_FALSE(save->speedrun_active);

    env.files().fail_writes = true;
    EXPECT_FALSE(save->enter_speedrun(true, "sim", "2026-01-05"));
    EXPECT_FALSE(save->speedrun_active);
    EXPECT_EQ(save->gold, 5e6);

    // The real progress cannot reach the disk: refused, the speedrun files untouched.
    env.files().fail_writes = false;
    // Marker text that a successful entry would overwrite. Finding it intact shows that the real
    // progress is saved first and the speedrun file is touched only after that succeeds.
    env.put("speedrun_save.json", "{\"keep\": \"this file\"}");
    env.files().fail_renames = true;
    EXPECT_FALSE(save->enter_speedrun(true, "sim", "2026-01-05"));
    EXPECT_EQ(env.text("speedrun_save.json"), "{\"keep\": \"this file\"}");
}

TEST(SpeedrunProfile, LeavingWithAnUnreadableRealSaveKeepsTheRealProgress) {
    ProfileEnv env;
    auto save = env.start();
    play_real(*save);
    ASSERT_TRUE(save->enter_speedrun(true, "world", "2026-01-05"));
    save->gold = 12;
    save->language = "ko";
    // The backup and the temporary file go too, so none of the three can supply the 5e6 gold
    // expected below. Leaving must also write a readable real save again.
    for (const char* name : {"save_data.json", "save_data.json.bak", "save_data.json.tmp"})
        env.files().files.erase(name);
    env.put("save_data.json", "corrupted!!");
    save->exit_speedrun();

    EXPECT_FALSE(save->speedrun_active);
    EXPECT_EQ(save->gold, 5e6);
    EXPECT_EQ(save->simulations_completed, 9);
    EXPECT_EQ(save->language, "ko");
    EXPECT_EQ(env.json("save_data.json")["gold"], 5e6);
}

TEST(SpeedrunProfile, SpeedrunFilesAreClearedOnlyWhenNoSpeedrunIsLive) {
    ProfileEnv env;
    auto save = env.start();
    play_real(*save);
    ASSERT_TRUE(save->enter_speedrun(true, "sim", "d1"));
    save->save_run(Json{{"tier", 2}});
    save->save_data();
    // Must do nothing here, because the live speedrun still saves to these files.
    save->clear_speedrun_files();
    EXPECT_TRUE(env.has("speedrun_save.json"));
    EXPECT_EQ(save->speedrun_save_info(), (Json{{"date", "d1"}, {"variant", "sim"}}));
    save->exit_speedrun();
    save->clear_speedrun_files();
    for (const char* name : {"speedrun_save.json", "speedrun_save.json.bak",
                             "speedrun_run_save.json", "speedrun_run_save.json.bak"})
        EXPECT_FALSE(env.has(name)) << name;
    EXPECT_EQ(save->speedrun_save_info(), Json::object());
    EXPECT_TRUE(env.has("save_data.json"));
}

TEST(SpeedrunProfile, TheShardsFloorIsNotAppliedToTheSpeedrunProfile) {
    ProfileEnv env;
    // The save holds 2 shards and the floor file 40, so loading raises the ledger to 40. The
    // speedrun's ledger must stay empty instead of being raised the same way, and the 40 returns
    // on leaving.
    env.put_json("speedrun_shards_floor.json", Json{{"shards", 40}});
    env.put_json("save_data.json", Json{{"gold", 1}, {"speedrun_ledger", {{"shards", 2}}}});
    auto save = env.start();
    EXPECT_EQ(save->speedrun_ledger["shards"], 40);
    ASSERT_TRUE(save->enter_speedrun(true, "sim", "d1"));
    EXPECT_EQ(save->speedrun_ledger, Json::object());
    save->exit_speedrun();
    EXPECT_EQ(save->speedrun_ledger["shards"], 40);
}

}  // namespace
}  // namespace velk
