/*
 * Supplies a table for tests of text length limits. A test picks a case, makes a `t` of `bytes` or
 * `bytes` + 1 characters, passes it to `stored` to get a JSON value for the field `key`, and can
 * then search the written result with written_holds. The limits come from text_bound, so the table
 * follows a changed limit without being edited. Shared lambdas build the common shapes, and fields
 * with a structure of their own bring their own lambda. Where a shape has room, `t` stands beside
 * short neighbours, so a test can tell losing `t` from losing the whole field.
 */
#pragma once
// A stored value for every text a save holds, built around one text `t`: the profile's load and
// the cloud copy's reading keep `t` when it is `bytes` long and drop it one byte past.
#include <functional>
#include <string>
#include <vector>

#include "profile/profile_fields.h"

namespace velk::test {

// A field can have several cases: achievements_reported has one for its key and one for its
// entries. A failure message therefore needs both `key` and `what` to point at one case.
struct TextBoundCase {
    const char* key;   // the field
    // Describes the whole field, not the place where `t` sits, so `bytes` need not be this kind's
    // own bound. The inactive_profile cases are all PROFILE, yet one of them allows only a date's
    // length.
    TextKind kind;     // the field's kind
    size_t bytes;      // the longest `t` kept
    // Outlives the function that fills the table. Lambdas that use another lambda, such as those
    // with `[list]`, must therefore capture it by value; a reference would dangle once the table
    // is returned.
    std::function<Json(const std::string& t)> stored;
    const char* what;  // which text of the field holds `t`
};

// Every text field and map of the profile, each of its texts (keys, entries, values).
inline std::vector<TextBoundCase> text_bound_cases() {
    // These bounds apply to the bare text, so no quotes are taken off as they are for the record
    // values below.
    const size_t id = text_bound(TextKind::ID), name = text_bound(TextKind::NAME),
                 date = text_bound(TextKind::DATE), token = text_bound(TextKind::TOKEN);
    // A record's value is measured on its text: a text's quotes count.
    const size_t record = text_bound(TextKind::RECORD) - 2,
                 results = text_bound(TextKind::POOL_RESULTS) - 2,
                 other = text_bound(TextKind::PROFILE) - 2;
    const auto text = [](const std::string& t) { return Json(t); };
    const auto list = [](const std::string& t) { return Json::array({"kept_a", t}); };
    // Two inner lists that each hold a string and a value make the JSON library build an object,
    // not an array. `t` must differ from "kept_a", or the two keys would fall together.
    const auto map_key = [](const std::string& t) { return Json{{"kept_a", 1}, {t, 1}}; };
    const auto record_key = [](const std::string& t) { return Json{{"kept_a", 1}, {t, 1}}; };
    // With a record bound of 100, for example, a `t` of 98 plain characters is written with its
    // quotes as 100 and stays, while 99 gives 101 and is dropped. This count holds only for
    // characters that JSON writes unescaped.
    const auto record_value = [](const std::string& t) {
        return Json{{"kept_a", 1}, {"value", t}};
    };
    // The rows are written out by hand and not derived from the profile's field list, so a new
    // text field is covered only once it gets a row here.
    std::vector<TextBoundCase> cases = {
        {"kb_layout", TextKind::ID, id, text, "text"},
        {"language", TextKind::ID, id, text, "text"},
        {"player_name", TextKind::NAME, name, text, "text"},
        {"equipped_matrix_id", TextKind::ID, id, text, "text"},
        {"equipped_noyau_id", TextKind::ID, id, text, "text"},
        {"equipped_coeur_id", TextKind::ID, id, text, "text"},
        {"daily_best_date", TextKind::DATE, date, text, "text"},
        {"cloud_pool_id", TextKind::ID, id, text, "text"},
        {"last_rewarded_pool_id", TextKind::ID, id, text, "text"},
        {"firebase_user_id", TextKind::ID, id, text, "text"},
        {"firebase_refresh_token", TextKind::TOKEN, token, text, "text"},
        {"daily_quest_date", TextKind::DATE, date, text, "text"},
        {"weekly_quest_date", TextKind::DATE, date, text, "text"},
        {"dev_steam_key", TextKind::TOKEN, token, text, "text"},
        {"dev_finish_date", TextKind::DATE, date, text, "text"},
        {"dev_finish_build", TextKind::NAME, name, text, "text"},
        {"collected_matrix_ids", TextKind::ID, id, list, "entry"},
        {"collected_equipment_ids", TextKind::ID, id, list, "entry"},
        {"equipped_element_ids", TextKind::SLOT_ID, id, list, "slot"},
        {"ever_looted_ids", TextKind::ID, id, list, "entry"},
        {"ever_fused_ids", TextKind::ID, id, list, "entry"},
        {"ever_seen_elite_names", TextKind::NAME, name, list, "entry"},
        {"ever_seen_tier99_names", TextKind::NAME, name, list, "entry"},
        {"ever_seen_hard_mode_names", TextKind::NAME, name, list, "entry"},
        {"cached_top_names", TextKind::NAME, name, list, "entry"},
        {"daily_quest_ids", TextKind::ID, id, list, "entry"},
        {"weekly_quest_ids", TextKind::ID, id, list, "entry"},
        {"achievements_unlocked", TextKind::ID, id, list, "entry"},
        {"bosses_defeated", TextKind::NAME, name, list, "entry"},
        {"applied_grant_ids", TextKind::ID, id, list, "entry"},
        {"metacoin_upgrades", TextKind::ID, id, map_key, "key"},
        {"equipment_reality_levels", TextKind::ID, id, map_key, "key"},
        {"sin_item_hell_levels", TextKind::ID, id, map_key, "key"},
        {"endergy_purchases", TextKind::ID, id, map_key, "key"},
        {"daily_quest_progress", TextKind::ID, id, map_key, "key"},
        {"daily_quest_collected", TextKind::ID, id, map_key, "key"},
        {"weekly_quest_progress", TextKind::ID, id, map_key, "key"},
        {"weekly_quest_collected", TextKind::ID, id, map_key, "key"},
        {"achievements_reported", TextKind::ID, id,
         [](const std::string& t) { return Json{{"gc", {"kept_a"}}, {t, Json::array()}}; }, "key"},
        {"achievements_reported", TextKind::ID, id,
         [](const std::string& t) { return Json{{"gc", {"kept_a", t}}}; }, "entry"},
        {"equipment_sets", TextKind::ID, id,
         [](const std::string& t) { return Json::array({Json{{"noyau", t}, {"coeur", "kept_a"}}}); },
         "slot"},
        {"inactive_bank_sets", TextKind::ID, id,
         [](const std::string& t) {
             // `t` sits in the inner list next to "kept_b", with "kept_a" in another slot of the
             // same set, so a test can see whether dropping one slot disturbs the others.
             return Json::array({Json{{"coeur", "kept_a"}, {"elements", {"kept_b", t}}}});
         },
         "slot"},
        {"absolute_nodes", TextKind::ID, id,
         [](const std::string& t) {
             // The two nodes carry levels 1 and 2, which tells them apart when only one survives.
             return Json::array({Json{{"type", "kept_a"}, {"choice", "x"}, {"level", 1}},
                                 Json{{"type", t}, {"choice", "x"}, {"level", 2}}});
         },
         "entry"},
        // The four records: every key an id, every value within the record's bound.
        {"dev_finish_snapshot", TextKind::RECORD, id, record_key, "key"},
        {"dev_finish_snapshot", TextKind::RECORD, record, record_value, "value"},
        {"speedrun_ledger", TextKind::RECORD, id, record_key, "key"},
        {"speedrun_ledger", TextKind::RECORD, record, record_value, "value"},
        {"yesterday_pool_data", TextKind::POOL_RESULTS, id, record_key, "key"},
        {"yesterday_pool_data", TextKind::POOL_RESULTS, results, record_value, "value"},
        // The other profile: its fields by their own bounds, another key as a record's value.
        {"inactive_profile", TextKind::PROFILE, id,
         [](const std::string& t) { return Json{{"gold", 3.0}, {t, 1}}; }, "key"},
        {"inactive_profile", TextKind::PROFILE, date,
         [](const std::string& t) { return Json{{"gold", 3.0}, {"daily_best_date", t}}; },
         "date"},
        {"inactive_profile", TextKind::PROFILE, id,
         [list](const std::string& t) {
             // A known list inside the other profile is still held to the id bound for each entry,
             // although the case's kind is PROFILE.
             return Json{{"gold", 3.0}, {"collected_equipment_ids", list(t)}};
         },
         "list entry"},
        {"inactive_profile", TextKind::PROFILE, results,
         [record_value](const std::string& t) {
             // Uses the pool results' bound because yesterday_pool_data is a known field here as
             // well. The unknown "an_older_key" below gets the PROFILE bound instead, also less
             // the two quotes.
             return Json{{"gold", 3.0}, {"yesterday_pool_data", record_value(t)}};
         },
         "record value"},
        {"inactive_profile", TextKind::PROFILE, other,
         [](const std::string& t) { return Json{{"gold", 3.0}, {"an_older_key", t}}; },
         "other key's value"},
    };
    return cases;
}

// `t` as it stands in a written value: quoted.
inline bool written_holds(const std::string& written, const std::string& t) {
    // The quotes make this a match on a whole text: searching for ab does not succeed on a written
    // "abc". `t` is compared as it is, so it must not contain characters that JSON escapes, such
    // as a quote or a backslash.
    return written.find('"' + t + '"') != std::string::npos;
}

}  // namespace velk::test
