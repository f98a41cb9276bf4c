// Settling the speedrun's rewards into the normal profiles exactly once: the end of every
// attempt and the rank of every week, the ledger in the save, the paid file on the device, the
// reward screens for the hub, and the metacoin grants earned inside the speedrun profile.
#include <algorithm>
#include <cmath>
#include <set>

#include "engine/random.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "online/speedrun.h"
#include "online/speedrun_seams.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "rules/scaling.h"

namespace velk {

namespace {

// Exact string match. Entries that are not strings are skipped, and a value that is not an array
// counts as an empty list, so callers can pass a ledger key that has not been created yet.
bool contains(const Json& list, const std::string& value) {
    if (!list.is_array()) return false;
    return std::any_of(list.begin(), list.end(), [&](const Json& v) {
        return v.is_string() && v.get<std::string>() == value;
    });
}

// Appends `value` when absent and keeps the last `keep` entries.
void append_kept(Json& list, const std::string& value, size_t keep) {
    // A missing or malformed list is replaced by an empty array. Entries drop from the front, so
    // the oldest additions go first: adding "d" to [a, b, c] with `keep` 3 leaves [b, c, d]. A
    // value already present keeps its place and is not moved to the end.
    if (!list.is_array()) list = Json::array();
    if (!contains(list, value)) list.push_back(value);
    while (list.size() > keep) list.erase(list.begin());
}

}  // namespace

// Payments wait for this, because a cloud save adopted afterwards could replace the profile they
// went into. A running check or an open conflict blocks even when the check is marked done.
bool Speedrun::cloud_settled() const {
    const auto* cloud = services_.find<CloudSyncState>();
    if (!cloud) return true;
    if (cloud->is_startup_check_running() || cloud->has_pending_conflict()) return false;
    if (cloud->startup_check_done()) return true;
    // The service answers but its check is not finished, so there is no time limit on the wait.
    // Only a service that does not answer is given up on, once `_ms()` passes CLOUD_GRACE_MS.
    if (cloud->service_available()) return false;
    return _ms() > CLOUD_GRACE_MS;
}

// Ends are settled before ranks because settling an attempt is what adds its week to "played", and
// `_next_rank_week` looks only at that list.
void Speedrun::poll_rewards() {
    if (_speedrun_active() || !cloud_settled()) return;
    refresh_status(false);
    settle_ended_attempts();
    _rank_poll();
}

// ---- Ledger

Json Speedrun::_ledger() const {
    // Returns a copy. Changes to it reach the save only through `_store_ledger`, so a method that
    // returns early leaves the ledger as it was.
    return save_.speedrun_ledger.is_object() ? save_.speedrun_ledger : Json::object();
}

void Speedrun::_store_ledger(const Json& ledger) {
    save_.speedrun_ledger = ledger;
    save_.save_data();
}

// A file that is absent, unreadable or not an array reads as an empty list.
Json Speedrun::_read_array_file(const std::string& path) {
    // As it will be once the writes handed to the save writer are done.
    auto read = save_.read_json_value(path);
    return read && read->is_array() ? *read : Json::array();
}

// Both lists are guaranteed to be arrays in the result, so callers index "end" and "rank" without
// checking. This record lives outside the save: it still knows what was paid here when the profile
// is replaced by one with an older ledger.
Json Speedrun::_paid_file() {
    auto read = save_.read_json_value(paid_path());
    Json paid = read && read->is_object() ? *read : Json::object();
    for (const char* list : {"end", "rank"})
        if (!paid.contains(list) || !paid[list].is_array()) paid[list] = Json::array();
    return paid;
}

// Call it after the ledger has been stored. It rereads the whole file, adds one entry and queues
// the rewrite, so the other list is carried over unchanged.
void Speedrun::_add_paid(const std::string& list, const std::string& entry) {
    Json paid = _paid_file();
    append_kept(paid[list], entry, PAID_KEEP);
    save_.queue_json_file(paid_path(), paid);
}

void Speedrun::_emit_settled() {
    if (auto* game = services_.find<GameManager>()) game->endergy_changed.emit();
    rewards_changed.emit();
}

// ---- Ends of attempts

bool Speedrun::_end_done(const Json& ledger, const std::string& week, int64_t n) const {
    // "end_paid" is the latest week with a settled attempt, and weeks are compared as strings, so
    // their keys must sort in time order. It alone answers for attempt 1. Later attempts of that
    // same week need their own key in "ends", while those of any earlier week count as done.
    std::string last = json_str(ledger, "end_paid");
    if (n <= 1) return !last.empty() && week <= last;
    const Json* ends = json_find(ledger, "ends");
    return (!last.empty() && week < last) || (ends && contains(*ends, attempt_key(week, n)));
}

// Lists the attempts before `n` that are still unpaid. With `n` 3, "end_paid" equal to `week` and
// nothing in "ends", attempt 1 is done and the result is [2].
Json Speedrun::owed_before(const std::string& week, int64_t n) const {
    Json owed = Json::array();
    if (n <= 1 || _speedrun_active()) return owed;
    Json ledger = _ledger();
    for (int64_t k = 1; k < n; ++k)
        if (!_end_done(ledger, week, k)) owed.push_back(k);
    return owed;
}

void Speedrun::settle_ended_attempts() {
    // Nothing is paid while the speedrun profile is live, for a seeded run, or, outside developer
    // mode, for a run that `meta` does not mark as server-backed.
    if (_speedrun_active() || meta.empty() || json_str(meta, "week").empty() ||
        json_bool(meta, "seeded"))
        return;
    if (!(_dev() || json_bool(meta, "server"))) return;
    std::string week = json_str(meta, "week");
    // Owed attempts are already over, so they are paid without looking at "ends_at". If the
    // program stops before the emptied list is written, the next pass finds them done in the
    // ledger and pays nothing more.
    if (const Json* owed = json_find(meta, "owed"); owed && owed->is_array() && !owed->empty()) {
        std::vector<int64_t> ks;
        for (const auto& k : *owed)
            if (auto v = json_as_int(k)) ks.push_back(*v);
        // Ascending order matters: settling attempt 2 first would move "end_paid" up to this week,
        // and `_end_done` would then report attempt 1 as paid.
        std::sort(ks.begin(), ks.end());
        for (int64_t k : ks) _settle_attempt(week, k);
        meta["owed"] = Json::array();
        _write_meta();
    }
    // The current attempt is paid only once its time is up.
    if (now() < json_num(meta, "ends_at")) return;
    _settle_attempt(week, attempt_n());
}

// Pays one attempt at most once. The ledger is checked first, then the paid file, and both must
// lack the attempt before `_pay` runs.
void Speedrun::_settle_attempt(const std::string& week, int64_t n) {
    Json ledger = _ledger();
    if (_end_done(ledger, week, n)) return;
    std::string key = attempt_key(week, n);
    append_kept(ledger["played"], week, static_cast<size_t>(RANK_MAX_WEEKS));
    // Moves forward only, so settling an older week late cannot reopen newer ones.
    if (week > json_str(ledger, "end_paid")) ledger["end_paid"] = week;
    // Attempt 1 needs no key of its own, since "end_paid" covers it.
    if (n >= 2) append_kept(ledger["ends"], key, ENDS_KEEP);
    if (contains(_paid_file()["end"], key)) {
        _store_ledger(ledger);  // already paid on this device: bring the ledger up to date only
        return;
    }
    // `_pay` changes balances in memory. The `save_data` call inside `_store_ledger` then comes
    // after both the payment and the ledger entry, so one cannot be saved without the other.
    Payment paid = _pay(END_ENDERGY_PCT, END_ABSOLUTE_PCT, "speedrun_fin");
    Json screen = {{"id", "end_" + key},
                   {"kind", "end"},
                   {"week", week},
                   {"variant", json_str(meta, "variant")},
                   {"altered", json_bool(meta, "altered")},
                   {"level", json_num(meta, "best_level")},
                   {"attempt", n},
                   {"attempts_max", attempts_max()},
                   {"endergy_pct", END_ENDERGY_PCT},
                   {"absolute_pct", END_ABSOLUTE_PCT},
                   {"endergy", paid.endergy},
                   {"endergy_other", paid.endergy_other},
                   {"absolute", paid.absolute},
                   {"absolute_pending", paid.absolute_pending}};
    // The screen is stored in the ledger with the amounts really credited, so the hub can show it
    // later, even after a restart.
    _push_screen(ledger, screen);
    _store_ledger(ledger);
    _add_paid("end", key);
    _emit_settled();
}

// ---- Ranks

std::string Speedrun::_next_rank_week() const {
    // Returns the first played week whose rank is not settled and whose board should be out, or ""
    // when there is none.
    Json ledger = _ledger();
    const Json* played = json_find(ledger, "played");
    const Json* done = json_find(ledger, "rank_done");
    if (!played || !played->is_array()) return "";
    double t = now();
    for (const auto& w : *played) {
        if (!w.is_string()) continue;
        std::string week = w.get<std::string>();
        if (done && contains(*done, week)) continue;
        // A board is published when its week ends, one WEEK_S after the start. The week qualifies
        // from PUBLISH_MARGIN_S after that moment until RANK_MAX_WEEKS weeks after it; older weeks
        // are passed over for good.
        auto published = static_cast<double>(week_start_unix(week) + WEEK_S);
        if (t >= published + PUBLISH_MARGIN_S &&
            t - published <= static_cast<double>(RANK_MAX_WEEKS * WEEK_S))
            return week;
    }
    return "";
}

// True while a request is out or one could be made now. During the delay after a failed request it
// reads false, although a week may still be waiting.
bool Speedrun::rank_check_pending() const {
    return rank_in_flight_ || (now() >= rank_retry_at_ && !_next_rank_week().empty());
}

void Speedrun::_rank_poll() {
    if (rank_in_flight_ || now() < rank_retry_at_) return;
    std::string week = _next_rank_week();
    if (week.empty()) return;
    if (_simulated()) {
        // `_fake_board` writes into `board`, which may hold what a screen is showing, so the
        // current one is put back after settling.
        Json held = board;
        _fake_board(week);
        settle_rank(board);
        board = held;
        return;
    }
    // No retry delay is set here, so the next poll after sign-in asks at once.
    if (!_signed_in()) return;
    rank_in_flight_ = true;
    // Any answer other than "ok" leaves the ledger alone and only postpones the next request by
    // RANK_RETRY_S.
    _call("speedrunBoard", {{"week", week}}, [this](bool ok, const Json& reply) {
        rank_in_flight_ = false;
        if (!ok || json_str(reply, "status") != "ok") {
            rank_retry_at_ = now() + RANK_RETRY_S;
            return;
        }
        settle_rank(reply);
    });
}

// Reached from both `_rank_poll` and `fetch_board`, possibly long after the request was sent, so
// the speedrun and cloud conditions are tested again here.
void Speedrun::settle_rank(const Json& reply) {
    if (_speedrun_active() || json_str(reply, "status") != "ok" || !cloud_settled()) return;
    std::string week = json_str(reply, "week");
    Json ledger = _ledger();
    // A week is settled once, and only if an attempt of it was settled first. Looking at the board
    // of an unplayed week therefore pays nothing.
    if (week.empty() || contains(ledger["rank_done"], week) || !contains(ledger["played"], week))
        return;
    // The week is marked done even when the player is absent from the board, otherwise it would be
    // requested on every poll.
    append_kept(ledger["rank_done"], week, RANK_DONE_KEEP);
    // A week found in the paid file is only marked done in the ledger: no payment, no shards and
    // no screen.
    bool already_paid = contains(_paid_file()["rank"], week);
    const Json* me = json_find(reply, "me");
    if (!already_paid && me && me->is_object() && json_int(*me, "rank") > 0) {
        std::string band = json_str(*me, "band", "rest");
        auto [band_e, band_a] = band_pcts(band);
        // The reply's percentages are capped by the local table: 90 endergy for "top5" becomes 75.
        // A band id the table does not know has a cap of 0, so nothing is paid for it.
        double e = std::clamp(json_num(*me, "endergy_pct"), 0.0, band_e);
        double a = std::clamp(json_num(*me, "absolute_pct"), 0.0, band_a);
        Payment paid = _pay(e, a, "speedrun_classement");
        Json screen = {{"id", "rank_" + week},
                       {"kind", "rank"},
                       {"week", week},
                       {"variant", json_str(reply, "variant")},
                       {"altered", json_bool(reply, "altered")},
                       {"level", json_num(*me, "level")},
                       {"rank", json_int(*me, "rank")},
                       {"total", json_int(reply, "total")},
                       {"band", band},
                       {"endergy_pct", e},
                       {"absolute_pct", a},
                       {"endergy", paid.endergy},
                       {"endergy_other", paid.endergy_other},
                       {"absolute", paid.absolute},
                       {"absolute_pending", paid.absolute_pending}};
        int64_t gained = shards_for_band(band);
        if (gained > 0) {
            // Read before the total changes, so that the screen can compare artifacts before and
            // after. Holding 8 and gaining 5 gives a total of 13.
            int64_t before = speedrun_shards(ledger);
            ledger["shards"] = before + gained;
            screen.update({{"shards", gained},
                           {"shards_total", before + gained},
                           {"shards_per", SPEEDRUN_SHARDS_PER_ARTIFACT},
                           {"artifacts_before", speedrun_artifacts_for(before)},
                           {"artifacts_after", speedrun_artifacts_for(before + gained)},
                           {"artifact_pct", SPEEDRUN_ARTIFACT_DMG_PCT}});
        }
        _push_screen(ledger, screen);
    }
    _store_ledger(ledger);
    if (!already_paid) _add_paid("rank", week);
    save_.note_shards(speedrun_shards(ledger));
    _emit_settled();
}

// ---- Paying

Speedrun::Payment Speedrun::_pay(double endergy_pct, double absolute_pct, const std::string& hint) {
    Payment out;
    // Without the permanent-progress rules every base reads 0: the least endergy, no absolute.
    const auto* rules = services_.find<SpeedrunRewardRules>();
    // The share is rounded down but never below 1: 7.5% of 1000 pays 75, while 10% of 5 gives 0.5
    // and pays 1.
    if (endergy_pct > 0) {
        double cost = rules ? rules->endergy_page_cost() : 0.0;
        double e = std::max(1.0, std::floor(cost * endergy_pct / 100.0));
        double before = save_.endergy;
        save_.endergy_log_hint = hint;
        save_.endergy = std::min(SaveManager::ENDERGY_MAX, before + e);
        // Reports what the balance really gained, which is less than `e` when ENDERGY_MAX cuts it.
        out.endergy = static_cast<double>(save_.endergy) - before;
        // The profile not in use is paid too, from a page cost worked out from its own purchases,
        // so the two amounts can differ.
        if (save_.inactive_profile.is_object() && !save_.inactive_profile.empty()) {
            const Json* p = json_find(save_.inactive_profile, "endergy_purchases");
            Json purchases = p ? *p : Json::object();
            double other_cost = rules ? rules->endergy_page_cost_for(purchases) : 0.0;
            double e2 = std::max(1.0, std::floor(other_cost * endergy_pct / 100.0));
            double other_before = json_num(save_.inactive_profile, "endergy");
            double other_after = std::min(SaveManager::ENDERGY_MAX, other_before + e2);
            save_.inactive_profile["endergy"] = other_after;
            out.endergy_other = other_after - other_before;
        }
    }
    // Absolute is not rounded and has no minimum. While it is locked, the amount goes to
    // `pending_absolute` and `total_absolute_earned` stays as it is.
    if (absolute_pct > 0 && rules) {
        double a = rules->abs_node_cost() * absolute_pct / 100.0;
        out.absolute = a;
        if (rules->absolute_unlocked()) {
            save_.absolute += a;
            save_.total_absolute_earned += a;
        } else {
            save_.pending_absolute += a;
            out.absolute_pending = true;
        }
    }
    return out;
}

// ---- Reward screens

void Speedrun::_push_screen(Json& ledger, const Json& screen) {
    // Edits the caller's ledger in place and does not save it. A screen whose id is already queued
    // is ignored, and beyond SHOW_MAX the oldest are dropped unseen.
    Json& show = ledger["show"];
    if (!show.is_array()) show = Json::array();
    std::string id = json_str(screen, "id");
    for (const auto& s : show)
        if (json_str(s, "id") == id) return;
    show.push_back(screen);
    while (show.size() > SHOW_MAX) show.erase(show.begin());
}

Json Speedrun::pending_screens() const {
    const Json* show = json_find(save_.speedrun_ledger, "show");
    return show && show->is_array() ? *show : Json::array();
}

void Speedrun::mark_screen_seen(const std::string& id) {
    if (_speedrun_active()) return;
    Json ledger = _ledger();
    Json& show = ledger["show"];
    if (!show.is_array()) return;
    size_t before = show.size();
    Json kept = Json::array();
    for (const auto& s : show)
        if (json_str(s, "id") != id) kept.push_back(s);
    // An unknown or already removed id changes nothing, so no save is written.
    if (kept.size() == before) return;
    show = kept;
    _store_ledger(ledger);
}

// ---- Developer panel

void Speedrun::dev_forget_rewards() {
    // Clears the ledger and the paid file together, since either one alone would still block a new
    // payment. The shard total is kept.
    if (!_dev() || _speedrun_active()) return;
    save_.speedrun_ledger = {{"shards", speedrun_shards(_ledger())}};
    save_.save_data();
    services_.data().remove(paid_path());
    rewards_changed.emit();
}

void Speedrun::dev_set_shards(int64_t n) {
    if (!_dev() || _speedrun_active()) return;
    n = std::max<int64_t>(n, 0);
    Json ledger = _ledger();
    ledger["shards"] = n;
    save_.dev_set_shards_floor(n);
    _store_ledger(ledger);
    rewards_changed.emit();
}

// ---- Grants

void Speedrun::add_grant(const std::string& kind, int64_t amount, const Json& extra) {
    // Works while the speedrun profile is live because it only appends to the grants file. The
    // normal profile is credited later by `apply_grants`.
    if (amount <= 0) return;
    Json grants = _read_array_file(grants_path());
    std::string week = json_str(meta, "week");
    Random& ids = services_.random(RandomStream::IDS);
    // The id is what prevents a double payment, so it must be unique: the time alone could repeat
    // within a millisecond, hence the random part.
    Json grant = {{"id", kind + "_" + std::to_string(_ms() * 1000) + "_" +
                             std::to_string(ids.randi_range(0, UINT32_MAX))},
                  {"type", kind},
                  {"amount", amount},
                  {"week", week.empty() ? current_week() : week}};
    // Fields of `extra` replace base fields of the same name, including "id" and "amount".
    if (extra.is_object())
        for (const auto& [k, v] : extra.items()) grant[k] = v;
    grants.push_back(grant);
    save_.queue_json_file(grants_path(), grants);
}

void Speedrun::apply_grants() {
    if (_speedrun_active()) return;
    Json grants = _read_array_file(grants_path());
    if (grants.empty()) return;
    // The set gives quick lookups, while the vector in the save keeps the order that trimming
    // relies on. Both receive each new id, so an id repeated within the file is paid once.
    std::set<std::string> applied(save_.applied_grant_ids.begin(), save_.applied_grant_ids.end());
    bool any = false;
    for (const auto& g : grants) {
        std::string id = json_str(g, "id");
        if (id.empty() || applied.count(id)) continue;
        applied.insert(id);
        save_.applied_grant_ids.push_back(id);
        if (json_str(g, "type") == "metacoins") save_.metacoins += json_int(g, "amount");
        any = true;
    }
    // Ids whose grants still sit in the file keep their guard whatever the cut: the file is
    // rewritten after the profile is saved, and a failed rewrite must not pay them again.
    std::set<std::string> in_file;
    for (const auto& g : grants)
        if (std::string id = json_str(g, "id"); !id.empty()) in_file.insert(id);
    if (any) {
        auto& ids = save_.applied_grant_ids;
        // With 5 ids and room for 3, `cut` is 2: the first two go unless their grants are still in
        // the file. The list can therefore stay longer than APPLIED_GRANTS_KEEP for a while.
        size_t cut = ids.size() > APPLIED_GRANTS_KEEP ? ids.size() - APPLIED_GRANTS_KEEP : 0;
        std::vector<std::string> kept;
        for (size_t i = 0; i < ids.size(); ++i)
            if (i >= cut || in_file.count(ids[i])) kept.push_back(ids[i]);
        ids = std::move(kept);
        save_.save_data();
        if (auto* game = services_.find<GameManager>()) game->metacoins_changed.emit();
    }
    // Runs even when nothing new was applied, which finishes a file rewrite that failed earlier.
    // Grants without an id are never paid and stay in the file.
    Json left = Json::array();
    for (const auto& g : grants)
        if (std::string id = json_str(g, "id"); id.empty() || !applied.count(id)) left.push_back(g);
    if (left.empty())
        save_.queue_remove_file(grants_path());
    else
        save_.queue_json_file(grants_path(), left);
}

}  // namespace velk
