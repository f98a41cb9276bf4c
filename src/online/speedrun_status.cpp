// The backend's view of this week's attempt, account merges, and the tries record of the save.
#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "online/speedrun.h"
#include "profile/save_manager.h"

namespace velk {

// ---- Status

void Speedrun::refresh_status(bool force) {
    // Nothing is asked during a run, while another request is out, or before the account is
    // settled. `force` skips only the age test below, not these conditions.
    if (_simulated() || status_in_flight_ || _speedrun_active() || !is_unlocked() ||
        !_signed_in() || _identity_pending())
        return;
    std::string uid = _uid();
    auto ms = static_cast<int64_t>(_ms());
    // A recent answer is reused only for the account it was fetched for, so a change of account
    // asks again even inside the TTL.
    if (!force && status_seen_ && status_uid_ == uid &&
        ms - status_ms_ < static_cast<int64_t>(STATUS_TTL_MS))
        return;
    // The list is captured by the callback, so the tries counted on reply are those of the ids
    // really sent, even if the merge file changes meanwhile.
    std::vector<std::string> merges = merge_list(uid);
    Json data = Json::object();
    if (!merges.empty()) data["merge_from"] = merges;
    status_in_flight_ = true;
    _call("speedrunStatus", data, [this, uid, merges](bool ok, const Json& reply) {
        status_in_flight_ = false;
        if (!ok) {
            // A failure is stamped too, under the uid of the request. Back-dating the stamp by TTL
            // minus retry delay makes the age test above pass once the retry delay has run, rather
            // than after a full TTL.
            status_seen_ = true;
            status_uid_ = uid;
            // The next unforced request is allowed a retry delay from now.
            status_ms_ =
                static_cast<int64_t>(_ms()) - static_cast<int64_t>(STATUS_TTL_MS - STATUS_RETRY_MS);
            return;
        }
        // Only an answered request counts as a try; a failed call returned earlier and leaves "n"
        // alone. The counter limits how often an id the backend doesn't settle is sent again.
        if (!merges.empty() || reply.contains("merges")) {
            Json entries = merge_file();
            for (const auto& id : merges)
                if (entries.contains(id) && entries[id].is_object())
                    entries[id]["n"] = json_int(entries[id], "n") + 1;
            if (const Json* results = json_find(reply, "merges"); results && results->is_object())
                for (const auto& [id, result] : results->items()) {
                    std::string text = result.is_string() ? result.get<std::string>() : "";
                    _log("fusion " + Firebase::_short(id) + ": " + text);
                    // "merged" and "none" both end the matter for that id. With another text the
                    // entry stays and goes out again until "n" reaches MERGE_MAX_CALLS.
                    if (text == "merged" || text == "none") entries.erase(id);
                }
            _save_merge_file(entries);
        }
        // The merge results above are stored first because they hold whichever account is current.
        // The status belongs to the uid that asked, so it must not touch `meta` after a switch.
        if (_uid() != uid) return;  // the account changed meanwhile
        status_seen_ = true;
        status_uid_ = uid;
        status_ms_ = static_cast<int64_t>(_ms());
        _apply_status(reply);
    });
}

// Brings the local `meta` in line with the reply. A run in progress, a missing week or an unknown
// status leaves everything as it was. The order matters: `meta` is adopted first, then noted in
// the tries record, and seeding comes last, for when `meta` still covers no attempt of this week.
void Speedrun::_apply_status(const Json& reply) {
    std::string status = json_str(reply, "status");
    std::string week = json_str(reply, "week");
    if (_speedrun_active() || week.empty() ||
        (status != "none" && status != "running" && status != "finished"))
        return;
    if (status == "running") {
        if (state() != "running") {
            // Both sides are running, so the reply is used only if it is the same attempt,
            // recognised by its start. The reply's value is divided by 1000 to match `meta`:
            // 1000500 against a local 1001.9 gives a gap of 1.4, under 2, hence the same attempt.
            _adopt_running(reply);
        } else if (std::abs(json_num(meta, "started_at") - json_num(reply, "started_at") / 1000.0) <
                   2.0) {
            double best = json_num(reply, "best_level");
            // Taking the larger value means a reply that lags behind cannot lower a level already
            // reached here.
            meta["best_level"] = std::max(json_num(meta, "best_level"), best);
            meta["submitted_level"] = std::max(json_num(meta, "submitted_level"), best);
            meta["clock_offset"] = _offset_from(reply);
            _write_meta();
        }
    } else if (status == "finished" && state() != "running") {
        _adopt_finished(reply);
    }
    // A seeded `meta` was itself built from the tries record, so writing it back would add
    // nothing.
    if (json_str(meta, "week") == week && !json_bool(meta, "seeded"))
        note_tries(week, attempt_n(), json_num(meta, "best_level"), true);
    seed_from_tries();
    state_changed.emit();
}

// ---- Merges

Json Speedrun::merge_file() {
    auto read = save_._read_json_file(merge_path());
    return read ? *read : Json::object();
}

// Each save also prunes: entries of another week or with their tries used up are dropped. When
// none is left the file is removed, and `merge_file` then reads as an empty object.
void Speedrun::_save_merge_file(Json entries) {
    std::string week = current_week();
    Json kept = Json::object();
    for (const auto& [id, entry] : entries.items())
        if (entry.is_object() && json_str(entry, "week") == week &&
            json_int(entry, "n") < MERGE_MAX_CALLS)
            kept[id] = entry;
    if (kept.empty()) {
        services_.data().remove(merge_path());
        return;
    }
    save_._atomic_write(merge_path(), to_json_text(kept));
}

std::vector<std::string> Speedrun::merge_list(const std::string& uid) {
    std::vector<std::string> out;
    if (uid.empty()) return out;
    std::string week = current_week();
    const Json entries = merge_file();
    for (const auto& [id, entry] : entries.items()) {
        if (id == uid || !entry.is_object()) continue;
        std::string to = json_str(entry, "to");
        // "*" is the target written when the receiving account was not known; it matches whichever
        // account is signed in.
        if (json_str(entry, "week") == week && json_int(entry, "n") < MERGE_MAX_CALLS &&
            (to == uid || to == "*"))
            out.push_back(id);
    }
    return out;
}

void Speedrun::on_identity_changed(const std::string& former, const std::string& now_id) {
    board = Json::object();
    status_seen_ = false;
    if (!former.empty() && former != now_id) {
        Json entries = merge_file();
        // The account now in use must not be merged away. Going from A to B and back to A erases
        // A's entry and leaves only B to A.
        entries.erase(now_id);
        // Waiting entries follow the move. After A to B, then B to C, both A and B point to C, and
        // A keeps its count of tries.
        for (auto& [id, entry] : entries.items())
            if (entry.is_object() && json_str(entry, "to") == former) entry["to"] = now_id;
        entries[former] = {{"to", now_id}, {"week", current_week()}, {"n", 0}};
        _save_merge_file(entries);
        _log("fusion à demander: " + Firebase::_short(former) + " -> " + Firebase::_short(now_id));
    }
    refresh_status(true);
}

void Speedrun::_merge_migration() {
    // The marker is written before the work, so this runs once even when there turns out to be
    // nothing to merge.
    if (services_.data().exists(marker_path())) return;
    // Written directly: the atomic write refuses contents this short.
    services_.data().write(marker_path(), "1");
    auto before = save_._read_json_file("firebase_auth_before_adopt.json");
    std::string left = before ? json_str(*before, "user_id") : "";
    if (left.empty()) return;
    Json entries = merge_file();
    // An entry already there may name a precise target and a count, which "*" and 0 would
    // overwrite.
    if (entries.contains(left)) return;
    entries[left] = {{"to", "*"}, {"week", current_week()}, {"n", 0}};
    _save_merge_file(entries);
}

// ---- Tries record

bool Speedrun::tries_apply() const {
    return !json_bool(meta, "tester");
}

void Speedrun::reload_tries() {
    if (_speedrun_active()) return;
    const Json* t = json_find(save_.speedrun_ledger, "tries");
    tries_ = t && t->is_object() ? *t : Json::object();
}

int64_t Speedrun::tries_used(std::string_view week) const {
    // A record of another week counts as no tries, so a new week starts from 0 without the record
    // being cleared.
    if (json_str(tries_, "week") != week) return 0;
    return std::max<int64_t>(0, json_int(tries_, "used"));
}

double Speedrun::tries_best(std::string_view week) const {
    if (json_str(tries_, "week") != week) return 0.0;
    return std::max(0.0, json_num(tries_, "best"));
}

// Merges one observation into the week's record, field by field, so neither value goes down within
// a week. A record of 3 tries and best 40, given 2 and 55, becomes 3 and 55.
void Speedrun::note_tries(const std::string& week, int64_t used, double best, bool save_profile) {
    if (week.empty() || _speedrun_active()) return;
    if (!save_.speedrun_ledger.is_object()) save_.speedrun_ledger = Json::object();
    const Json* cur = json_find(save_.speedrun_ledger, "tries");
    Json record = cur && cur->is_object() ? *cur : Json::object();
    bool existed = !record.empty();
    // Weeks are compared as text, so their keys must sort in time order. A record of a later week
    // is kept as it is.
    if (existed && json_str(record, "week") > week) return;
    if (existed && json_str(record, "week") != week) {
        record = Json::object();
        existed = false;
    }
    int64_t old_used = json_int(record, "used");
    double old_best = json_num(record, "best");
    int64_t new_used = std::max(old_used, used);
    double new_best = std::max(old_best, best);
    // Without a change nothing is written, except for a week's first record, which is stored even
    // with zeros.
    if (existed && new_used == old_used && new_best == old_best) return;
    save_.speedrun_ledger["tries"] = {{"week", week}, {"used", new_used}, {"best", new_best}};
    tries_ = save_.speedrun_ledger["tries"];
    if (save_profile) save_.save_data();
}

void Speedrun::note_cloud_tries(const Json& parsed) {
    if (_speedrun_active() || !parsed.is_object()) return;
    const Json* ledger = json_find(parsed, "speedrun_ledger");
    const Json* t = ledger && ledger->is_object() ? json_find(*ledger, "tries") : nullptr;
    if (!t || !t->is_object() || json_str(*t, "week") != current_week()) return;
    note_tries(current_week(), json_int(*t, "used"), json_num(*t, "best"), true);
    seed_from_tries();
}

// Rebuilds an attempt's `meta` from the tries record when `meta` doesn't cover the current week,
// so that tries known only from the save still count.
void Speedrun::seed_from_tries() {
    std::string week = current_week();
    int64_t used = tries_used(week);
    if (_speedrun_active() || used == 0 || json_str(meta, "week") == week || state() == "running")
        return;
    int64_t max =
        std::clamp<int64_t>(json_int(meta, "attempts_max", ATTEMPTS_DEFAULT), 1, ATTEMPTS_HARD_MAX);
    // The old "clock_offset" is read while the new object is being built, before the assignment
    // replaces `meta`. With 2 tries used of 3, 1 is left; 5 used of 3 gives 0, not -2.
    meta = {{"week", week},
            {"variant", variant_for(week)},
            {"altered", altered_for(week)},
            {"started_at", 0.0},
            {"ends_at", 0.0},
            {"reached_s", 0.0},
            {"best_at", 0.0},
            {"best_level", tries_best(week)},
            {"time_up_emitted", true},
            {"server", false},
            {"seeded", true},
            {"clock_offset", json_num(meta, "clock_offset")},
            {"attempt", used},
            {"attempts_max", max},
            {"attempts_left", std::max<int64_t>(0, max - used)}};
    _write_meta();
    state_changed.emit();
}

}  // namespace velk
