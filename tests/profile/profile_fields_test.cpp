// The saved texts' bounds: a stored text that no id, date or name can be is dropped at the load
// as a value of the wrong type is, and so costs no later start or save.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "profile/profile_fields.h"
#include "profile/text_bound_cases.h"
#include "support/profile_env.h"

namespace velk {
namespace {

using test::ProfileEnv;
using test::TextBoundCase;
using test::written_holds;

TEST(ProfileFields, AStoredTextIsKeptUpToTheBoundOfItsKindAndDroppedPastIt) {
    struct Case {
        const char* key;
        TextKind kind;
        std::function<Json(const std::string&)> stored;
        // The loaded field, for a text that was kept or dropped.
        std::function<void(const SaveManager&, const std::string&, bool kept)> check;
    };
    const auto as_is = [](const std::string& t) { return Json(t); };
    const Case cases[] = {
        {"equipped_matrix_id", TextKind::ID, as_is,
         [](auto& s, auto& t, bool kept) { EXPECT_EQ(s.equipped_matrix_id, kept ? t : "matrix_base"); }},
        {"equipped_noyau_id", TextKind::ID, as_is,
         [](auto& s, auto& t, bool kept) { EXPECT_EQ(s.equipped_noyau_id, kept ? t : ""); }},
        {"firebase_user_id", TextKind::ID, as_is,
         [](auto& s, auto& t, bool kept) { EXPECT_EQ(s.firebase_user_id, kept ? t : ""); }},
        {"daily_best_date", TextKind::DATE, as_is,
         [](auto& s, auto& t, bool kept) { EXPECT_EQ(s.daily_best_date, kept ? t : ""); }},
        {"player_name", TextKind::NAME, as_is,
         [](auto& s, auto& t, bool kept) { EXPECT_EQ(s.player_name, kept ? t : ""); }},
        {"firebase_refresh_token", TextKind::TOKEN, as_is,
         [](auto& s, auto& t, bool kept) { EXPECT_EQ(s.firebase_refresh_token, kept ? t : ""); }},
        // A list of ids drops the entry and keeps the others.
        {"collected_equipment_ids", TextKind::ID,
         [](const std::string& t) { return Json::array({"noyau_a", t, "coeur_b"}); },
         [](auto& s, auto& t, bool kept) {
             const std::vector<std::string> want =
                 kept ? std::vector<std::string>{"noyau_a", t, "coeur_b"}
                      : std::vector<std::string>{"noyau_a", "coeur_b"};
             EXPECT_EQ(s.collected_equipment_ids, want);
         }},
        // Slots keep their places: the slot is left empty.
        {"equipped_element_ids", TextKind::SLOT_ID,
         [](const std::string& t) { return Json::array({"element_a", t, "element_b"}); },
         [](auto& s, auto& t, bool kept) {
             std::vector<std::string> want{"element_a", kept ? t : "", "element_b"};
             want.resize(8);
             EXPECT_EQ(s.equipped_element_ids, want);
         }},
        // A map drops the entry whose key is too long.
        {"endergy_purchases", TextKind::ID,
         [](const std::string& t) { return Json{{t, 3}, {"end_radar", 1}}; },
         [](auto& s, auto& t, bool kept) {
             EXPECT_EQ(s.endergy_purchases.count(t), kept ? 1u : 0u);
             EXPECT_EQ(s.endergy_purchases.at("end_radar"), 1);
         }},
        {"equipment_sets", TextKind::ID,
         [](const std::string& t) { return Json::array({Json{{"noyau", t}, {"coeur", "coeur_b"}}}); },
         [](auto& s, auto& t, bool kept) {
             ASSERT_EQ(s.equipment_sets.size(), 1u);
             EXPECT_EQ(s.equipment_sets[0].noyau, kept ? t : "");
             EXPECT_EQ(s.equipment_sets[0].coeur, "coeur_b");
         }},
        {"ever_seen_elite_names", TextKind::NAME,
         [](const std::string& t) { return Json::array({t, "Lt. John Crusher"}); },
         [](auto& s, auto& t, bool kept) {
             const std::vector<std::string> want =
                 kept ? std::vector<std::string>{t, "Lt. John Crusher"}
                      : std::vector<std::string>{"Lt. John Crusher"};
             EXPECT_EQ(s.ever_seen_elite_names, want);
         }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(find_profile_field(c.key)->text, c.kind) << c.key;
        const size_t bound = text_bound(c.kind);
        for (const bool kept : {true, false}) {
            SCOPED_TRACE(std::string(c.key) + (kept ? " at its bound" : " past its bound"));
            const std::string text(kept ? bound : bound + 1, 'x');
            ProfileEnv env;
            env.put_json("save_data.json", Json{{"gold", 5.0}, {c.key, c.stored(text)}});
            auto save = env.start();
            EXPECT_EQ(save->gold, 5.0) << "the rest of the save is read";
            c.check(*save, text, kept);
        }
    }
}

// Every text of every field, through the load and the next save: kept at its bound, gone one
// byte past it or at ten megabytes (the next save stays small), and the rest of the field and
// of the save kept.
TEST(ProfileFields, EveryTextOfEveryFieldIsKeptAtItsBoundAndGoneFromTheNextSavePastIt) {
    const std::vector<TextBoundCase> cases = test::text_bound_cases();
    for (const ProfileField& f : profile_fields()) {
        if (f.text == TextKind::NONE) continue;
        EXPECT_TRUE(std::any_of(cases.begin(), cases.end(),
                                [&](const TextBoundCase& c) { return c.key == f.key; }))
            << f.key << " holds text and has no case";
    }
    for (const TextBoundCase& c : cases) {
        ASSERT_EQ(find_profile_field(c.key)->text, c.kind) << c.key;
        // At the bound, one byte past, ten megabytes.
        for (const size_t bytes : {c.bytes, c.bytes + 1, size_t{10} << 20}) {
            const bool kept = bytes == c.bytes;
            SCOPED_TRACE(std::string(c.key) + " " + c.what + ", " + std::to_string(bytes) +
                         " bytes for " + std::to_string(c.bytes));
            const std::string t(bytes, 'x');
            ProfileEnv env;
            env.put_json("save_data.json", Json{{"gold", 5.0}, {c.key, c.stored(t)}});
            auto save = env.start();
            ASSERT_TRUE(save->save_data());
            if (!kept) {
                EXPECT_LE(env.text("save_data.json").size(), size_t{64} << 10);
            }
            const Json written = env.json("save_data.json");
            EXPECT_EQ(written["gold"], 5.0) << "the rest of the save is read";
            const std::string field = to_json_text(written[c.key]);
            EXPECT_EQ(written_holds(field, t), kept);
            if (to_json_text(c.stored("y")).find("kept_a") != std::string::npos) {
                EXPECT_NE(field.find("kept_a"), std::string::npos) << "the rest of the field";
            }
            if (c.key == std::string_view("inactive_profile")) {
                EXPECT_EQ(written[c.key]["gold"], 3.0) << "the rest of the other profile";
            }
        }
    }
}

TEST(ProfileFields, AHugeTextIsGoneFromTheNextSave) {
    ProfileEnv env;
    const std::string huge(10 << 20, 'x');
    env.put_json("save_data.json", Json{{"gold", 5.0},
                                        {"equipped_noyau_id", huge},
                                        {"daily_best_date", huge},
                                        {"firebase_user_id", huge}});
    auto save = env.start();
    ASSERT_TRUE(save->save_data());
    EXPECT_LT(env.text("save_data.json").size(), size_t{64} << 10);
    EXPECT_EQ(env.json("save_data.json")["gold"], 5.0);
}

// A ten-megabyte key or value in any of the four records, or in a field of the other profile:
// gone from the next save, and from its backup at the one after.
TEST(ProfileFields, AHugeKeyOrValueOfARecordIsGoneFromTheNextSaveAndItsBackup) {
    const std::string huge(10 << 20, 'x');
    for (const char* record :
         {"dev_finish_snapshot", "speedrun_ledger", "yesterday_pool_data", "inactive_profile"}) {
        for (const bool as_key : {true, false}) {
            SCOPED_TRACE(std::string(record) + (as_key ? ": a huge key" : ": a huge value"));
            Json value = {{"gold", 3.0}};
            if (as_key)
                value[huge] = 1;
            else
                value[record == std::string_view("inactive_profile") ? "daily_best_date" : "v"] = huge;
            ProfileEnv env;
            env.put_json("save_data.json", Json{{"gold", 5.0}, {record, value}});
            auto save = env.start();
            ASSERT_TRUE(save->save_data());
            EXPECT_LE(env.text("save_data.json").size(), size_t{64} << 10);
            const Json written = env.json("save_data.json");
            EXPECT_EQ(written["gold"], 5.0);
            EXPECT_EQ(written[record]["gold"], 3.0) << "the record's other entries are kept";
            ASSERT_TRUE(save->save_data());
            EXPECT_LE(env.text("save_data.json.bak").size(), size_t{64} << 10);
        }
    }
}

// A key the live profile gains (a quest's first progress of the day) takes a node kept for the
// kept records, made at the first copy, instead of a new one; a key they drop leaves its node
// for the next.
TEST(ProfileFields, AKeptRecordsNewMapKeyTakesAKeptNode) {
    // A thread of its own: its kept nodes are made at its first copy.
    std::thread([] {
        const ProfileField* f = find_profile_field("daily_quest_progress");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->copy);
        ProfileRecord live, kept;
        live.daily_quest_progress = {{"kill_enemies", 5}};
        f->copy(kept, live);
        const size_t left = spare_map_nodes_left();
        ASSERT_GE(left, 2u);
        live.daily_quest_progress["pickup_exploration"] = 1;
        live.daily_quest_progress["kill_bosses"] = 1;
        f->copy(kept, live);
        EXPECT_EQ(kept.daily_quest_progress, live.daily_quest_progress);
        EXPECT_EQ(spare_map_nodes_left(), left - 2) << "no node made";
        const int64_t* node = &kept.daily_quest_progress.at("kill_bosses");
        live.daily_quest_progress.erase("kill_bosses");
        f->copy(kept, live);
        EXPECT_EQ(kept.daily_quest_progress, live.daily_quest_progress);
        EXPECT_EQ(spare_map_nodes_left(), left - 1);
        live.daily_quest_progress["a_quest_key_longer_than_an_id_usually_is"] = 3;
        f->copy(kept, live);
        EXPECT_EQ(&kept.daily_quest_progress.at("a_quest_key_longer_than_an_id_usually_is"), node)
            << "the dropped key's node";
        EXPECT_EQ(kept.daily_quest_progress, live.daily_quest_progress);
    }).join();
}

}  // namespace
}  // namespace velk
