/*
 * Checks what loading does to a stored save that is old, incomplete or out of range. Each test
 * writes save_data.json into a fresh ProfileEnv and only then calls start(), since the load
 * happens there. It then looks at the fields of the save and, in places, at the log, the stored
 * file or the count of writes. The repairs covered include clamping, truncating, renaming,
 * resizing lists, and taking values from legacy keys or from the inactive profile.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/profile_env.h"

namespace velk {
namespace {

using test::ProfileEnv;

TEST(LoadMigrations, OldAndOutOfRangeValuesAreRepairedAtTheirKey) {
    // One stored save with the check of its result; the name goes into SCOPED_TRACE, so a failure
    // inside the lambda shows which case it belongs to.
    struct Case {
        const char* name;
        Json stored;
        std::function<void(const SaveManager&)> check;
    };
    const std::vector<std::string> eight_empty(8);
    // With both legacy flags set the harder one decides: very hard gives 2, hard alone gives 1,
    // and a stored hell_level overrules them. Fractions are cut off, not rounded: 55.9 loads as 55
    // and 12.7 as 12. An opacity out of range goes to the nearer end, yet a last_hell_picked of 0
    // becomes 13.
    const Case cases[] = {
        {"very hard mode without hell level",
         {{"very_hard_mode", true}, {"hard_mode", true}},
         [](auto& s) { EXPECT_EQ(s.hell_level, 2); }},
        {"hard mode without hell level",
         {{"hard_mode", true}},
         [](auto& s) { EXPECT_EQ(s.hell_level, 1); }},
        {"hell level wins over the legacy keys",
         {{"very_hard_mode", true}, {"hell_level", 5}},
         [](auto& s) { EXPECT_EQ(s.hell_level, 5); }},
        {"legacy unlocks",
         {{"very_hard_mode_unlocked", true}, {"hard_mode_unlocked", true}},
         [](auto& s) { EXPECT_EQ(s.hell_max_unlocked, 2); }},
        {"fx opacity above", {{"fx_opacity", 250}}, [](auto& s) { EXPECT_EQ(s.fx_opacity, 100); }},
        {"fx opacity below", {{"fx_opacity", -5}}, [](auto& s) { EXPECT_EQ(s.fx_opacity, 0); }},
        {"fx opacity fraction",
         {{"fx_opacity", 55.9}},
         [](auto& s) { EXPECT_EQ(s.fx_opacity, 55); }},
        {"last hell picked",
         {{"last_hell_picked", 0}},
         [](auto& s) { EXPECT_EQ(s.last_hell_picked, 13); }},
        {"three element slots",
         {{"equipped_element_ids", {"a", "b", "c"}}},
         [](auto& s) {
             // The list has eight slots after loading: a shorter one is filled up with empty ids
             // at the end, and ids past the eighth are dropped.
             EXPECT_EQ(s.equipped_element_ids,
                       (std::vector<std::string>{"a", "b", "c", "", "", "", "", ""}));
         }},
        {"ten element slots",
         {{"equipped_element_ids", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}}},
         [](auto& s) {
             EXPECT_EQ(s.equipped_element_ids.size(), 8u);
             EXPECT_EQ(s.equipped_element_ids[7], "8");
         }},
        {"negative endergy", {{"endergy", -10}}, [](auto& s) { EXPECT_EQ(s.endergy, 0.0); }},
        {"node with a type only",
         {{"absolute_nodes", {{{"type", "equip"}, {"extra", 1}}}}},
         [](auto& s) {
             ASSERT_EQ(s.absolute_nodes.size(), 1u);
             EXPECT_EQ(s.absolute_nodes[0], (AbsoluteNode{"equip", "", 0}));
         }},
        {"renamed elite",
         {{"ever_seen_elite_names", {"Col. Joe Crusher", "Lt. John Crusher", "Blob"}}},
         [](auto& s) {
             // Renaming works in place and does not merge, so the list keeps its length, its order
             // and the resulting duplicate.
             EXPECT_EQ(s.ever_seen_elite_names,
                       (std::vector<std::string>{"Lt. John Crusher", "Lt. John Crusher", "Blob"}));
         }},
        {"negative pending rewards",
         {{"metacoins", -3}, {"pending_metacoins", -1}, {"pending_absolute", -0.5}},
         [](auto& s) {
             EXPECT_EQ(s.metacoins, 0);
             EXPECT_EQ(s.pending_metacoins, 0);
             EXPECT_EQ(s.pending_absolute, 0.0);
         }},
        {"met hells as reals",
         {{"dev_hells_met", {6.0, 12.7}}},
         [](auto& s) {
             EXPECT_EQ(s.dev_hells_met, (std::vector<int64_t>{6, 12}));
         }},
        {"snapshot that is not a map",
         {{"dev_finish_snapshot", "oops"}},
         [](auto& s) { EXPECT_EQ(s.dev_finish_snapshot, Json::object()); }},
        {"reported achievements of other platforms",
         {{"achievements_reported", {{"gc", {"a", 3}}, {"steam", {"s"}}, {"bad", 5}}}},
         [](auto& s) {
             // The result holds exactly these three platforms: gp is added with an empty list,
             // "bad" is dropped, and the number 3 becomes text.
             std::map<std::string, std::vector<std::string>> want = {
                 {"gc", {"a", "3"}}, {"gp", {}}, {"steam", {"s"}}};
             EXPECT_EQ(s.achievements_reported, want);
         }},
        {"lists that are not lists",
         {{"achievements_unlocked", "x"}, {"speedrun_ledger", 4}},
         [](auto& s) {
             EXPECT_TRUE(s.achievements_unlocked.empty());
             EXPECT_EQ(s.speedrun_ledger, Json::object());
         }},
        {"play seconds",
         {{"play_seconds", -40}, {"saved_at", 12.9}},
         [](auto& s) {
             EXPECT_EQ(s.play_seconds, 0);
             EXPECT_EQ(s.saved_at, 12);
         }},
        {"token as text",
         {{"firebase_refresh_token", 123456789}},
         [](auto& s) { EXPECT_EQ(s.firebase_refresh_token, "123456789"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileEnv env;
        env.put_json("save_data.json", c.stored);
        auto save = env.start();
        c.check(*save);
    }
}

TEST(LoadMigrations, EndergyAboveTheCapLoadsAtTheCapWithTwoLogLines) {
    ProfileEnv env;
    env.put_json("save_data.json", Json{{"endergy", 5e11}});
    auto save = env.start();
    EXPECT_EQ(save->endergy, SaveManager::ENDERGY_MAX);
    auto log = env.text("endergy_log.txt");
    // The load first records the stored balance under its own hint. That uses the hint up, so the
    // cut to the cap follows as a second line with "?", and the log shows the 200000000000 taken
    // away.
    EXPECT_NE(log.find("| chargement_save | +500000000000 | 0 -> 500000000000\n"),
              std::string::npos);
    EXPECT_NE(log.find("| ? | -200000000000 | 500000000000 -> 300000000000\n"), std::string::npos);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
}

TEST(LoadMigrations, RealityLevelsRiseToTheSimulationCountAndSaveOnce) {
    ProfileEnv env;
    env.put_json("save_data.json",
                 Json{{"simulations_completed", 3},
                      {"collected_equipment_ids", {"item_a", "element_eternel_8bits", "item_c"}},
                      {"collected_matrix_ids", {"matrix_m"}},
                      {"equipment_reality_levels",
                       {{"item_a", 1}, {"element_eternel_8bits", 1}, {"item_c", 5}, {"gone", 0}}}});
    const int writes_before = env.files().writes;
    auto save = env.start();
    // Collected entries below 3 rise to 3, and matrix_m, which had no level, gets 3. item_c is
    // already higher, element_eternel_8bits keeps its 1 although collected, and "gone" is in
    // neither collected list.
    std::map<std::string, int64_t> want = {
        {"item_a", 3}, {"element_eternel_8bits", 1}, {"item_c", 5}, {"gone", 0}, {"matrix_m", 3}};
    EXPECT_EQ(save->equipment_reality_levels, want);
    EXPECT_EQ(env.files().writes - writes_before, 1);  // one save: its temporary file
    // Read from the stored file, since the levels in memory would be right even if nothing had
    // been saved.
    EXPECT_EQ(env.json("save_data.json")["equipment_reality_levels"]["item_a"], 3);

    // An up-to-date save is left as it is.
    const int writes_after = env.files().writes;
    save->load_data();
    EXPECT_EQ(env.files().writes, writes_after);
}

TEST(LoadMigrations, TheAscensionProfileReceivesTheCarriedPurchasesOfTheNormalOne) {
    ProfileEnv env;
    env.put_json("save_data.json",
                 Json{{"ascension_active", true},
                      {"endergy_purchases", {{"end_dps_meter", 0}}},
                      {"inactive_profile",
                       {{"endergy_purchases",
                         {{"end_fusion_slot", 1}, {"end_dps_meter", 2}, {"end_radar", 1}}}}}});
    auto save = env.start();
    // end_dps_meter rises from 0 to 1, not to the 2 of the normal profile, and end_radar is not
    // carried over.
    std::map<std::string, int64_t> want = {{"end_fusion_slot", 1}, {"end_dps_meter", 1}};
    EXPECT_EQ(save->endergy_purchases, want);

    // The normal profile never receives them back.
    ProfileEnv normal;
    normal.put_json("save_data.json",
                    Json{{"inactive_profile", {{"endergy_purchases", {{"end_fusion_slot", 1}}}}}});
    EXPECT_TRUE(normal.start()->endergy_purchases.empty());
}

}  // namespace
}  // namespace velk
