/*
 * Runs the profile store against a file system kept in memory, whose contents, times and failures
 * each test sets by hand, and checks what is then in the files, the fields and the captured log. A
 * test usually plants files, calls env.start() to build a SaveManager that loads them, changes
 * fields, saves and reads the files back. Order matters: files must be planted before start(),
 * because loading, recovery and migration happen there. Two tests build their own platform
 * instead, one to check real file permissions in a temporary directory and one to drive the play
 * clock through a scene tree.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/scene_tree.h"
#include "support/profile_env.h"
#include "support/temp_dir.h"

namespace velk {
namespace {

using test::ProfileEnv;

// A save with a value of each kind that differs from the default.
void fill_profile(SaveManager& s) {
    // A field left at its default would pass the round trip even if loading skipped it, so a new
    // saved field needs a value here that a fresh profile does not have.
    s.use_joystick = true;
    s.sfx_volume = 0.7;
    s.kb_layout = "azerty";
    s.language = "de";
    s.player_name = "Nova";
    s.hell_level = 7;
    s.last_hell_picked = 40;
    s.gold = 1.5e15;
    s.endergy_log_hint = "dev_cheat";
    s.endergy = 2.5e11;
    s.absolute = 12.25;
    // Nine billion does not fit in 32 bits (the unsigned limit is 4294967295), so a narrowing
    // anywhere between field and file changes the value.
    s.metacoins = 9000000000LL;
    s.metacoin_upgrades = {{"loot_link", 2}};
    s.collected_matrix_ids = {"matrix_base", "matrix_x"};
    s.equipped_noyau_id = "noyau_1";
    // The empty strings are empty slots and must survive: "c" has to come back in the third slot
    // and "h" in the eighth, not packed behind "a".
    s.equipped_element_ids = {"a", "", "c", "", "", "", "", "h"};
    s.equipment_reality_levels = {{"noyau_1", 3}, {"matrix_base", 2}, {"matrix_x", 2}};
    s.equipment_sets = {EquipmentSet{"noyau_1", "", {"a", "", "", "", "", "", "", ""}},
                        EquipmentSet{}};
    s.absolute_nodes = {AbsoluteNode{"overall", "dmg", 4}, AbsoluteNode{"attack", "0", 10}};
    s.dash_unlocked = true;
    // The second count is close to the top of a signed 64-bit integer, about 9.22e18, and has to
    // stay an integer through the JSON text.
    s.endergy_purchases = {{"end_radar", 1}, {"end_inf_dmg", 9000000000000000000LL}};
    s.simulations_completed = 2;
    s.daily_best_level = 8.5e18;
    s.yesterday_pool_data = Json{{"rank", 3}, {"seen", false}};
    s.firebase_user_id = "uid-123";
    s.firebase_refresh_token = "refresh-token-secret-value";
    s.daily_quest_collected = {{"kill_100", true}};
    s.dev_hells_met = {6, 12};
    s.dev_finish_snapshot = Json{{"hell", 20}};
    s.achievements_reported = {{"gc", {"a1"}}, {"gp", {}}, {"steam", {"x"}}};
    s.inactive_profile = Json{{"gold", 5.0}};
    s.speedrun_ledger = Json{{"shards", 0}, {"attempts", 2}};
    s.hide_rate_popup = true;
}

TEST(SaveFiles, FirstStartKeepsDefaultsAndDetectsTheLanguage) {
    struct Case {
        const char* locale;
        const char* language;
    };
    // The part before the underscore decides, whatever its case: "ZH_cn" gives "zh". A locale
    // outside the detected languages, such as "pt_BR", falls back to "en". Russian is not picked
    // by detection either, although a saved "ru" is kept, as the next test shows.
    for (Case c : {Case{"fr_FR.UTF-8", "fr"}, Case{"ru_RU", "en"}, Case{"ja", "ja"},
                   Case{"pt_BR", "en"}, Case{"ZH_cn", "zh"}}) {
        ProfileEnv env;
        env.platform.os.system_language = c.locale;
        auto save = env.start();
        EXPECT_EQ(save->language, c.language) << c.locale;
        // Zero stands for no earlier save, since there is neither a stored time nor a file to take
        // one from.
        EXPECT_EQ(save->launch_saved_at, 0);
        EXPECT_EQ(save->gold, 0.0);
        EXPECT_EQ(save->equipped_matrix_id, "matrix_base");
        EXPECT_EQ(save->equipped_element_ids.size(), 8u);
        // Detected, not written yet: the next save writes it.
        EXPECT_TRUE(env.files().files.empty());
    }
}

TEST(SaveFiles, StartUpKeepsASavedLanguageAndTakesTheFileTimeWithoutSavedAt) {
    ProfileEnv env;
    // A saved_at of 0 counts as no time at all, so the launch time comes from the file's
    // modification time set below.
    env.put_json("save_data.json", Json{{"language", "ru"}, {"saved_at", 0}});
    env.files().files["save_data.json"].mtime = 1700000000;
    auto save = env.start();
    EXPECT_EQ(save->language, "ru");
    EXPECT_EQ(save->launch_saved_at, 1700000000);

    // A migration that rewrites the save at start-up does not move the launch time.
    for (int64_t stored : {int64_t{0}, int64_t{1750000000}}) {
        ProfileEnv env2;
        env2.put_json("save_data.json", Json{{"saved_at", stored},
                                             {"simulations_completed", 2},
                                             {"collected_equipment_ids", {"item"}}});
        env2.files().files["save_data.json"].mtime = 1700000000;
        env2.files().now = 1800000000;
        auto s = env2.start();
        // The stored time wins when there is one: 1750000000 stays although the file says
        // 1700000000, and 0 gives 1700000000. Both must be taken before the migration writes,
        // because that save replaces saved_at.
        EXPECT_EQ(s->launch_saved_at, stored ? stored : 1700000000);
        EXPECT_EQ(s->saved_at, env2.clock().unix_seconds());  // the migration saved
    }
}

TEST(SaveFiles, SaveWritesEveryKeyAsOneFlatObjectWithTheWriteTimeExceptions) {
    ProfileEnv env;
    auto save = env.start();
    // Above the limit on purpose: the cap applies to the written number only, so the file gets
    // ENDERGY_MAX while the live field keeps twice that.
    save->endergy = SaveManager::ENDERGY_MAX * 2;
    save->cloud_pvp_tier = 5;
    save->cloud_pool_id = "pool-old";
    // A save moves whole seconds only: of 2.75, 2 go to play_seconds and 0.75 stays for the next
    // save, so frequent saves do not lose fractions of a second.
    save->_play_accum = 2.75;
    ASSERT_TRUE(save->save_data());

    Json obj = env.json("save_data.json");
    ASSERT_TRUE(obj.is_object());
    // Pins the set of saved keys. Adding or dropping a key changes this count, and the number has
    // to be updated along with it.
    EXPECT_EQ(obj.size(), 138u);
    EXPECT_FALSE(obj.contains("speedrun_date"));
    EXPECT_EQ(obj["endergy"].get<double>(), SaveManager::ENDERGY_MAX);
    EXPECT_EQ(save->endergy.value(), SaveManager::ENDERGY_MAX * 2);  // the field keeps its value
    EXPECT_EQ(obj["saved_at"].get<int64_t>(), env.clock().unix_seconds());
    EXPECT_EQ(obj["play_seconds"].get<int64_t>(), 2);
    EXPECT_DOUBLE_EQ(save->_play_accum, 0.75);
    EXPECT_EQ(env.text("save_data.json").find('\n'), std::string::npos);  // compact

    // The league fields follow the backend client only once its online profile is loaded.
    struct Case {
        bool signed_in, loaded;
        int64_t tier;
        int64_t want_tier;
        const char* want_pool;
    };
    // The client's tier can only raise the saved one: 9 replaces 5, but 2 leaves 5. The pool has
    // no such rule and follows the client in both of the last two cases. Without a sign-in or a
    // loaded profile, both keep the store's own values.
    for (Case c : {Case{false, true, 9, 5, "pool-old"}, Case{true, false, 9, 5, "pool-old"},
                   Case{true, true, 9, 9, "pool-new"}, Case{true, true, 2, 5, "pool-new"}}) {
        env.league.signed_in = c.signed_in;
        env.league.profile_loaded = c.loaded;
        env.league.tier = c.tier;
        env.league.pool = "pool-new";
        save->save_data();
        Json o = env.json("save_data.json");
        EXPECT_EQ(o["cloud_pvp_tier"].get<int64_t>(), c.want_tier);
        EXPECT_EQ(o["cloud_pool_id"].get<std::string>(), c.want_pool);
        // The client's tier goes into the written object, not into the field. That is why one
        // store can serve all four cases, each starting again from 5.
        EXPECT_EQ(save->cloud_pvp_tier, 5);
    }
}

TEST(SaveFiles, EveryFieldSurvivesASaveAndALoad) {
    ProfileEnv env;
    auto first = env.start();
    fill_profile(*first);
    ASSERT_TRUE(first->save_data());
    Json written = first->save_object();

    auto second = env.start();
    // Compares whole objects, so a key that is written but not read back shows up as a default
    // against the filled value.
    EXPECT_EQ(second->save_object(), written);
    // The comparison above would miss a value damaged on its way out, since both objects would
    // then hold the same wrong value. These checks go back to what was put in.
    EXPECT_EQ(second->metacoins, 9000000000LL);
    EXPECT_EQ(second->endergy_purchases.at("end_inf_dmg"), 9000000000000000000LL);
    EXPECT_EQ(second->absolute_nodes[1], (AbsoluteNode{"attack", "0", 10}));
}

TEST(SaveFiles, AtomicWriteRotatesTheBackupAndLeavesNoTemporary) {
    ProfileEnv env;
    auto save = env.start();
    const std::string a = R"({"version":"first"})", b = R"({"version":"second"})";
    EXPECT_TRUE(save->_atomic_write("ledger.json", a));
    EXPECT_EQ(env.text("ledger.json"), a);
    // The backup is the previous main file, so a first write has nothing to rotate.
    EXPECT_FALSE(env.has("ledger.json.bak"));
    EXPECT_TRUE(save->_atomic_write("ledger.json", b));
    EXPECT_EQ(env.text("ledger.json"), b);
    EXPECT_EQ(env.text("ledger.json.bak"), a);
    EXPECT_FALSE(env.has("ledger.json.tmp"));
}

TEST(SaveFiles, AtomicWriteFailuresLeaveTheFilesAndAnswerFalse) {
    ProfileEnv env;
    auto save = env.start();
    // These texts have twelve characters, enough for the length check that refuses nine below. Two
    // writes are needed to have both a main file and a backup to compare afterwards.
    save->_atomic_write("ledger.json", R"({"v":"one_"})");
    save->_atomic_write("ledger.json", R"({"v":"two_"})");

    // Nine characters: refused after the read-back; the temporary stays behind.
    EXPECT_FALSE(save->_atomic_write("ledger.json", "123456789"));
    EXPECT_TRUE(env.capture->contains("[Save] Tmp file too short, aborting save"));
    EXPECT_EQ(env.text("ledger.json"), R"({"v":"two_"})");
    EXPECT_EQ(env.text("ledger.json.bak"), R"({"v":"one_"})");
    EXPECT_EQ(env.text("ledger.json.tmp"), "123456789");

    env.files().fail_writes = true;
    EXPECT_FALSE(save->_atomic_write("ledger.json", R"({"v":"three"})"));
    EXPECT_TRUE(env.capture->contains("[Save] Cannot open tmp file: ledger.json.tmp"));
    env.files().fail_writes = false;

    // Here the temporary can be written but not moved into place. The failure has to reach the
    // caller of save_data() too, not only that of _atomic_write().
    env.files().fail_renames = true;
    EXPECT_FALSE(save->_atomic_write("ledger.json", R"({"v":"four_"})"));
    EXPECT_FALSE(save->save_data());
    env.files().fail_renames = false;
    EXPECT_EQ(env.text("ledger.json"), R"({"v":"two_"})");
}

TEST(SaveFiles, LoadRecoversFromTheTemporaryThenTheBackup) {
    // The gold tells which file was loaded: 111 is the temporary, 222 the backup and 333 the main
    // file.
    const Json good_tmp = {{"gold", 111}, {"saved_at", 5}};
    const Json good_bak = {{"gold", 222}, {"saved_at", 5}};
    const std::string missing = "<missing>";
    struct Case {
        std::string main;  // content, or <missing>
        bool tmp, bak;
        double gold;       // 0 = nothing loaded
        const char* line;  // expected log line, or ""
        // True only where the main file was missing: the recovered copy is then written back at
        // once. An unreadable main file is not overwritten during the load.
        bool main_rewritten;
        bool kept_aside = false;  // unreadable with no copy: renamed, not overwritten later
    };
    // The order is main, temporary, backup. A main file is rejected when it is too short, even as
    // a valid object like the seven-character {"a":1}, when it does not parse, or when it parses
    // to something other than an object, like the array. A readable main file wins even with both
    // copies present.
    const Case cases[] = {
        {missing, true, true, 111, "[Save] Main save missing, restored from tmp", true},
        {missing, false, true, 222, "[Save] Main save corrupted, restored from backup", true},
        {missing, false, false, 0, "", false},
        {"{\"a\":1}", false, true, 222, "[Save] Main save corrupted, restored from backup", false},
        {"not json at all", true, false, 111, "[Save] Main save missing, restored from tmp", false},
        {"[1, 2, 3, 4, 5, 6]", false, true, 222, "[Save] Main save corrupted", false},
        {"[1, 2, 3, 4, 5, 6]", false, false, 0, "", false, true},
        {R"({"gold": 333, "x": 1})", true, true, 333, "", false},
    };
    for (const Case& c : cases) {
        // A new environment for each case, so that neither files nor log lines of the case before
        // can satisfy a check.
        ProfileEnv env;
        if (c.main != missing) env.put("save_data.json", c.main);
        if (c.tmp) env.put_json("save_data.json.tmp", good_tmp);
        if (c.bak) env.put_json("save_data.json.bak", good_bak);
        auto save = env.start();
        SCOPED_TRACE(c.main + (c.tmp ? " tmp" : "") + (c.bak ? " bak" : ""));
        EXPECT_EQ(save->gold, c.gold);
        if (*c.line)
            EXPECT_TRUE(env.capture->contains(c.line));
        else
            EXPECT_EQ(env.count_lines("restored from"), 0);
        if (c.main_rewritten)
            EXPECT_EQ(env.json("save_data.json")["gold"].get<double>(), c.gold);
        else if (c.kept_aside)
            EXPECT_EQ(env.text("save_data.json.unreadable"), c.main);
        else if (c.main != missing)
            EXPECT_EQ(env.text("save_data.json"), c.main);
        else
            EXPECT_FALSE(env.has("save_data.json"));
    }
}

TEST(SaveFiles, ACorruptMainMovesToTheBackupOnTheNextSave) {
    ProfileEnv env;
    env.put("save_data.json", "garbage that is long");
    env.put_json("save_data.json.bak", Json{{"gold", 42}});
    auto save = env.start();
    EXPECT_EQ(save->gold, 42);
    EXPECT_EQ(env.text("save_data.json"), "garbage that is long");
    // The rotation moves the main file without looking at its content, so the garbage replaces the
    // good backup. The recovered gold is not lost by that, because the same save writes it into
    // the new main file.
    save->save_data();
    EXPECT_EQ(env.text("save_data.json.bak"), "garbage that is long");
    EXPECT_EQ(env.json("save_data.json")["gold"].get<double>(), 42);
}

TEST(SaveFiles, AReloadStartsFromTheDefaultsNotFromTheLiveProfile) {
    ProfileEnv env;
    auto save = env.start();
    save->gold = 500;
    save->achievements_unlocked = {"ach_1"};
    save->tentacle_unlocked = true;
    // The file names neither gold, achievements nor the tentacle, so each must fall back to its
    // default. Keeping the live values would mix two profiles.
    env.put_json("save_data.json", Json{{"hell_level", 3}, {"saved_at", 10}});
    ASSERT_TRUE(save->load_data());
    EXPECT_EQ(save->gold, 0.0);
    EXPECT_TRUE(save->achievements_unlocked.empty());
    EXPECT_FALSE(save->tentacle_unlocked);
    EXPECT_EQ(save->hell_level, 3);
    // Memory-only state is not part of the file.
    save->_play_accum = 0.5;
    save->load_data();
    EXPECT_DOUBLE_EQ(save->_play_accum, 0.5);
    // The language of a save that has none is detected again rather than left empty.
    save->language = "ja";
    env.platform.os.system_language = "it_IT";
    save->load_data();
    EXPECT_EQ(save->language, "it");
}

TEST(SaveFiles, TheRunCheckpointFollowsTheLiveProfileAndSurvivesACrashBetweenRenames) {
    ProfileEnv env;
    auto save = env.start();
    EXPECT_FALSE(save->has_run_save());
    EXPECT_EQ(save->load_run(), Json::object());

    ASSERT_TRUE(save->save_run(Json{{"tier", 4}, {"gold", 10}}));
    ASSERT_TRUE(save->save_run(Json{{"tier", 5}, {"gold", 20}}));
    EXPECT_TRUE(save->has_run_save());
    EXPECT_EQ(save->load_run()["tier"], 5);

    // Only the copies are left, as after a crash between the two renames.
    env.files().files.erase("run_save.json");
    env.put_json("run_save.json.tmp", Json{{"tier", 6}, {"gold", 30}});
    EXPECT_TRUE(save->has_run_save());
    EXPECT_EQ(save->load_run()["tier"], 6);
    EXPECT_TRUE(env.capture->contains("[Save] Run save missing, restored from tmp"));
    // Loading from the temporary also puts the main file back, so the next load finds it in its
    // usual place.
    EXPECT_EQ(env.json("run_save.json")["tier"], 6);

    // The copies have to go as well: has_run_save() accepts a copy alone, so a leftover one would
    // bring back a finished run.
    save->clear_run_save();
    EXPECT_FALSE(env.has("run_save.json"));
    EXPECT_FALSE(env.has("run_save.json.bak"));
    EXPECT_FALSE(env.has("run_save.json.tmp"));
    EXPECT_FALSE(save->has_run_save());

    // A checkpoint has no minimum length; an unreadable one gives {}.
    env.put("run_save.json", "{\"a\":1}");
    EXPECT_EQ(save->load_run(), (Json{{"a", 1}}));
    env.put("run_save.json", "[1,2]");
    // Only the presence of a file is tested here, not its content. A caller can therefore get true
    // and still receive an empty object from load_run().
    EXPECT_TRUE(save->has_run_save());
    EXPECT_EQ(save->load_run(), Json::object());

    // During a speedrun only the speedrun checkpoint counts.
    save->speedrun_active = true;
    EXPECT_FALSE(save->has_run_save());
    save->save_run(Json{{"tier", 9}});
    EXPECT_TRUE(env.has("speedrun_run_save.json"));
    // Clearing follows the same switch as saving, so the normal run's checkpoint must still be
    // there after a speedrun clears its own.
    save->clear_run_save();
    EXPECT_TRUE(env.has("run_save.json"));
}

TEST(SaveFiles, TheShardsFloorHoldsTheHighestCountSeen) {
    {
        ProfileEnv env;
        // A negative stored count reads as zero.
        env.put_json("speedrun_shards_floor.json", Json{{"shards", -5}});
        EXPECT_EQ(env.start()->shards_floor(), 0);
    }
    {
        ProfileEnv env;
        // The fraction is dropped, so 7.9 gives a floor of 7. The ledger's 3 lies below that and
        // is raised to 7 during the load, with a log line.
        env.put_json("speedrun_shards_floor.json", Json{{"shards", 7.9}});
        env.put_json("save_data.json", Json{{"speedrun_ledger", {{"shards", 3}}}});
        auto save = env.start();
        EXPECT_EQ(save->speedrun_ledger["shards"], 7);
        EXPECT_TRUE(env.capture->contains(
            "[Save] Fragments de puissance remis à 7 (sauvegarde chargée : 3)"));
    }
    {
        ProfileEnv env;
        env.put_json("speedrun_shards_floor.json", Json{{"shards", 7}});
        // The other direction: a ledger of 9 above the floor of 7 lifts the floor, and the new
        // value is written during start-up already.
        env.put_json("save_data.json", Json{{"speedrun_ledger", {{"shards", 9}}}});
        auto save = env.start();
        EXPECT_EQ(env.json("speedrun_shards_floor.json"), (Json{{"shards", 9}}));
        save->note_shards(4);  // below the floor: nothing
        EXPECT_EQ(save->shards_floor(), 9);
        save->note_shards(12);
        EXPECT_EQ(env.json("speedrun_shards_floor.json")["shards"], 12);
    }
}

TEST(SaveFiles, DevelopmentBuildsUseEditorTwinsAndOfferSlots) {
    ProfileEnv player;
    // Outside a development environment the slot calls answer false or an empty text, and setting
    // the floor writes no file.
    auto p = player.start();
    EXPECT_FALSE(p->dev_backup_slot(1));
    EXPECT_FALSE(p->dev_slot_exists(1));
    EXPECT_EQ(p->dev_read_slot(1), "");
    p->dev_set_shards_floor(50);
    EXPECT_FALSE(player.has("speedrun_shards_floor.json"));

    ProfileEnv dev;
    dev.platform.os.dev_environment = true;
    auto save = dev.start();
    save->gold = 77;
    save->save_data();
    save->save_run(Json{{"tier", 1}});
    EXPECT_TRUE(dev.has("save_data_editor.json"));
    EXPECT_TRUE(dev.has("run_save_editor.json"));
    EXPECT_FALSE(dev.has("save_data.json"));
    // Unlike note_shards(), this call may lower the floor, but not below zero: -4 is stored as 0.
    save->dev_set_shards_floor(-4);
    EXPECT_EQ(dev.json("speedrun_shards_floor_editor.json")["shards"], 0);

    ASSERT_TRUE(save->dev_backup_slot(2));
    EXPECT_TRUE(save->dev_slot_exists(2));
    EXPECT_EQ(parse_json(save->dev_read_slot(2)).value->at("gold"), 77);
    // Saves a different amount first, so the 77 after the restore can only come from the slot and
    // not from memory or the main file.
    save->gold = 1;
    save->save_data();
    ASSERT_TRUE(save->dev_restore_slot(2));
    EXPECT_EQ(save->gold, 77);
    EXPECT_FALSE(save->dev_restore_slot(3));
    // Slot 2 exists and worked a moment ago, so the speedrun flag alone makes both calls refuse.
    save->speedrun_active = true;
    EXPECT_FALSE(save->dev_backup_slot(2));
    EXPECT_FALSE(save->dev_restore_slot(2));
}

TEST(SaveFiles, AccountSecretsNeverReachTheLogAndTheirFilesAreOwnerOnly) {
    ProfileEnv env;
    env.platform.os.dev_environment = true;
    env.put_json("save_data_editor.json", Json{{"firebase_refresh_token", "tok-abcdef-123456"}});
    auto save = env.start();
    // The token was only read from the file, so loading must already have registered it with the
    // log; no save has happened yet.
    env.platform.log->info("Test", "token is tok-abcdef-123456");
    EXPECT_FALSE(env.capture->contains("tok-abcdef-123456"));

    save->dev_steam_key = "KEY-AAAA-BBBB";
    // A secret set while running becomes known to the log through the save, which is why the save
    // comes before the log line.
    save->save_data();
    env.platform.log->info("Test", "key KEY-AAAA-BBBB");
    EXPECT_FALSE(env.capture->contains("KEY-AAAA-BBBB"));
    save->dev_backup_slot(1);
    ASSERT_TRUE(save->enter_speedrun(true, "sim", "2026-01-05"));
    for (const char* name :
         {"save_data_editor.json", "dev_save_slot_1.json", "speedrun_save_editor.json"})
        EXPECT_TRUE(env.files().files[name].owner_only) << name;
}

TEST(SaveFiles, OnDiskTheSaveIsOwnerOnlyAndRecoversFromACrashBetweenRenames) {
    test::TempDir dir;
    Platform platform = Platform::for_tests();
    platform.data = std::make_unique<FsDataDir>(dir.path(), *platform.log);
    Services services(platform);
    SaveManager save(services);
    save.firebase_refresh_token = "refresh-abcdef";
    ASSERT_TRUE(save.save_data());
    // The second save rotates the first into the backup, so both files exist before the crash is
    // staged.
    ASSERT_TRUE(save.save_data());
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("save_data.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A crash between the renames of the next save: only its .tmp and the .bak are left.
    save.gold = 3;
    ASSERT_TRUE(platform.data->write("save_data.json.tmp", to_json_text(save.save_object())));
    // Stops after the first of the two renames: the old main file is now the backup and the new
    // profile with 3 gold exists only as the temporary.
    ASSERT_TRUE(platform.data->rename("save_data.json", "save_data.json.bak"));
    SaveManager reloaded(services);
    EXPECT_EQ(reloaded.gold, 3);
    EXPECT_EQ(reloaded.firebase_refresh_token, "refresh-abcdef");
    // The main file was put back by the recovery, not by an ordinary save, and the backup got its
    // name by a rename. Both must still be readable by the owner alone, since they hold the
    // refresh token.
    ASSERT_EQ(::stat(dir.file("save_data.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.file("save_data.json.bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SaveFiles, PlayTimeCountsFramesCappedAtOneSecondEvenWhilePaused) {
    Platform platform = Platform::for_tests();
    SceneTree tree;
    Services services(platform, &tree);
    {
        SaveManager save(services);
        // A frame of five seconds counts as one, so a long stall does not add to the play time.
        // The paused quarter second below still counts and makes 1.25.
        tree.step(5.0);
        EXPECT_DOUBLE_EQ(save._play_accum, 1.0);
        tree.set_paused(true);
        tree.step(0.25);
        EXPECT_DOUBLE_EQ(save._play_accum, 1.25);
        save.save_data();
        EXPECT_EQ(save.play_seconds, 1);
        EXPECT_DOUBLE_EQ(save._play_accum, 0.25);
    }
    // The clock leaves the tree with its store.
    EXPECT_EQ(tree.root()->child_count(), 0u);
}

}  // namespace
}  // namespace velk
