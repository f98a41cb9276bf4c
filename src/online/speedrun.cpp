// The speedrun's start-up, transport and attempts: launch requests, adopting what the backend
// describes, entering, resuming and leaving the speedrun profile, and the per-frame work.
#include "online/speedrun.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/media/display.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/step_node.h"
#include "online/firebase.h"
#include "online/speedrun_seams.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "rules/run_seams.h"
#include "text/tr.h"

namespace velk {

namespace {

bool is_variant(const std::string& v) {
    return std::find(Speedrun::VARIANTS.begin(), Speedrun::VARIANTS.end(), v) !=
           Speedrun::VARIANTS.end();
}

// The backend counted fewer attempts than this device knows of: the attempt becomes `n` and
// each attempt skipped is one fewer left. Returns `n`.
int64_t renumber(Json& counters, int64_t n) {
    // With attempt 1 and 2 left from the backend, n = 3 skips two and leaves 0. `n` must not be
    // below the backend's number, or the attempts left would grow.
    int64_t skipped = n - counters["attempt"].get<int64_t>();
    counters["attempts_left"] =
        std::max<int64_t>(0, counters["attempts_left"].get<int64_t>() - skipped);
    counters["attempt"] = n;
    return n;
}

}  // namespace

// Neighbours fetched with `find` are optional: when one is missing, its signal is simply not
// connected. The record is loaded before the signals are connected, and the closing steps run in
// order: tries read, stale files cleared, migration merged, record seeded, and last any waiting
// level sent.
Speedrun::Speedrun(Services& services) : services_(services), save_(services.get<SaveManager>()) {
    if (SceneTree* tree = services_.tree())
        frame_node_ =
            tree->root()->add<StepNode>("SpeedrunFrame", [this](double dt) { _process(dt); });
    _load_meta();
    if (auto* game = services_.find<GameManager>())
        game->level_up.connect(lifetime_, [this] { on_level_up(); });
    if (auto* account = services_.find<AccountSwitch>())
        account->identity_changed().connect(
            lifetime_, [this](const std::string& former, const std::string& now_id) {
                on_identity_changed(former, now_id);
            });
    if (auto* cloud = services_.find<CloudLoadEvents>())
        cloud->cloud_load_completed().connect(lifetime_, [this](bool applied) {
            // A cloud load that was not applied gives no reason to read the tries again.
            if (!applied) return;
            reload_tries();
            seed_from_tries();
        });
    if (auto* display = services_.find<Display>()) {
        // Pause and loss of focus are treated alike, because the app may be ended in the
        // background without the destructor running.
        display->paused_changed.connect(lifetime_, [this](bool paused) {
            if (paused) on_app_paused();
        });
        display->focus_changed.connect(lifetime_, [this](bool focused) {
            if (!focused) on_app_paused();
        });
    }
    reload_tries();
    // The profile's files are kept only for a running attempt, the one state `resume()` accepts.
    if (state() != "running") save_.clear_speedrun_files();
    _merge_migration();
    seed_from_tries();
    flush_submit();
}

Speedrun::~Speedrun() {
    if (dirty_) _write_meta();  // the app is closing: keep the best level of the last seconds
    *alive_ = false;
    // The node's step lambda holds `this`, so it must leave the tree before this object is gone.
    // The node or its parent may already have vanished, hence both tests.
    if (Node* node = frame_node_.get(); node && node->parent()) node->parent()->remove_child(node);
}

// ---- Neighbours

bool Speedrun::_dev() const {
    return services_.os().dev_environment;
}
// `dev_offline` has no effect outside the developer environment.
bool Speedrun::_simulated() const {
    return _dev() && dev_offline;
}
bool Speedrun::_signed_in() const {
    const auto* fb = services_.find<Firebase>();
    return fb && fb->is_authenticated;
}
std::string Speedrun::_uid() const {
    const auto* fb = services_.find<Firebase>();
    return fb ? fb->user_id : "";
}
bool Speedrun::_identity_pending() const {
    const auto* account = services_.find<AccountSwitch>();
    return account && account->identity_pending();
}
bool Speedrun::_speedrun_active() const {
    return save_.speedrun_active;
}
uint64_t Speedrun::_ms() const {
    return services_.clock().ticks_msec();
}
double Speedrun::_device_now() const {
    return services_.clock().unix_time();
}
std::string Speedrun::_t(const std::string& key) const {
    const auto* text = services_.find<TextLookup>();
    return text ? text->t(key) : key;
}
void Speedrun::_log(const std::string& line) const {
    services_.log().info("Speedrun", line);
}

// The developer environment has file names of its own for this and the four paths below, so trial
// attempts do not overwrite a player's records.
std::string Speedrun::meta_path() const {
    return _dev() ? "speedrun_meta_editor.json" : "speedrun_meta.json";
}
std::string Speedrun::merge_path() const {
    return _dev() ? "speedrun_merge_editor.json" : "speedrun_merge.json";
}
std::string Speedrun::marker_path() const {
    return _dev() ? "speedrun_merge_160_editor.flag" : "speedrun_merge_160.flag";
}
std::string Speedrun::paid_path() const {
    return _dev() ? "speedrun_paid_editor.json" : "speedrun_paid.json";
}
std::string Speedrun::grants_path() const {
    return _dev() ? "speedrun_grants_editor.json" : "speedrun_grants.json";
}

// Calls a backend function, through the `call_server` hook when one is set, else through Firebase.
// `done` gets a JSON object in every case, empty on failure or when the result is no object, so
// callers can read members directly. Without Firebase `done` runs before this returns, so state it
// relies on must be set before the call.
void Speedrun::_call(const std::string& fn, const Json& data,
                     std::function<void(bool, const Json&)> done) {
    std::weak_ptr<bool> alive = alive_;
    auto guarded = [alive, done = std::move(done)](bool ok, const Json& result) {
        // The callbacks hold `this`; once this object is destroyed the lock fails and a late reply
        // is dropped.
        if (alive.lock()) done(ok, ok && result.is_object() ? result : Json::object());
    };
    if (call_server) {
        call_server(fn, data, guarded);
        return;
    }
    auto* fb = services_.find<Firebase>();
    if (!fb) {
        guarded(false, Json::object());
        return;
    }
    fb->call_function(fn, data, guarded);
}

// ---- The record

void Speedrun::_load_meta() {
    auto read = save_._read_json_file(meta_path());
    meta = read ? *read : Json::object();
    // A record without a week is treated as no record, and an empty `meta` makes `_process` do
    // nothing.
    if (json_str(meta, "week").empty()) meta = Json::object();
}

void Speedrun::_write_meta() {
    // Writes made outside the frame loop also clear the flag and the timer, so `_process` does not
    // write the same record again.
    dirty_ = false;
    dirty_accum_ = 0.0;
    save_._atomic_write(meta_path(), to_json_text(meta));
}

// Runs after each switch into or out of the speedrun profile, so the level and tier bonuses of one
// profile do not carry into the other.
void Speedrun::_reset_run_state() {
    if (auto* game = services_.find<GameManager>()) {
        game->player_level = 1;
        game->_tier_overall_dmg = 0;
        game->_tier_overall_res = 0;
        game->_tier_overall_vie = 0;
    }
}

// The seconds to add to the device clock to get the backend's time: a `server_now` of 5,000,000 ms
// with the device at 4,990 s gives 10. A reply without it keeps the offset on record, so this must
// be read before `meta` is replaced.
double Speedrun::_offset_from(const Json& reply) const {
    const Json* server_now = json_find(reply, "server_now");
    if (server_now && server_now->is_number())
        return server_now->get<double>() / 1000.0 - _device_now();
    return json_num(meta, "clock_offset");
}

// An attempt without a real end time would be over at the first `_process`. The negated comparison
// also refuses NaN.
bool Speedrun::_reject_entry(const Json& reply) const {
    return json_str(reply, "week").empty() || !is_variant(json_str(reply, "variant")) ||
           !(json_num(reply, "ends_at") / 1000.0 > 0.0);
}

// ---- Launch request

void Speedrun::request_start(StartCallback callback, bool retry, std::weak_ptr<void> owner) {
    // An owner was given when it shares ownership with something (expired or not).
    const std::weak_ptr<void> none;
    // `expired()` is true for a weak_ptr that was never given an owner as well, and would silence
    // callers that passed none. The ownership order tells the two apart.
    bool owned = owner.owner_before(none) || none.owner_before(owner);
    auto answer = [callback, owner, owned](const std::string& status) {
        if (!callback) return;
        if (owned && owner.expired()) return;  // the screen that asked is gone
        callback(status);
    };
    // The checks run from local to remote: lock, state, blockers, tries and pending work are
    // settled on the device before the backend is asked. "sync" means something must finish first
    // and the player may ask again.
    if (!is_unlocked() || _speedrun_active()) return answer("locked");
    if (retry) {
        if (!can_retry())
            return answer(state() == "closed" || launches_closed() ? "closed" : "finished");
    } else {
        std::string s = state();
        if (s == "closed") return answer("closed");
        if (s != "available") return answer("locked");
    }
    if (!start_blocker().empty()) return answer("sync");
    // The tries known to the device can end the week without a call; the record is then seeded
    // from them so the state agrees with the answer.
    if (!_dev() && tries_apply() && tries_used(current_week()) >= attempts_max()) {
        seed_from_tries();
        return answer("finished");
    }
    // A pending merge holds the launch back, but at most MERGE_MAX_WAITS times, so one that does
    // not finish cannot block it for good.
    if (!_simulated() && _signed_in() && merge_waits_ < MERGE_MAX_WAITS &&
        !merge_list(_uid()).empty()) {
        ++merge_waits_;
        refresh_status(true);
        return answer("sync");
    }
    if (retry) {
        // The ended attempt's level must be sent before a new attempt takes over the record, so
        // this request sends it and asks the player to try again.
        if (submit_in_flight_ || submission_needed()) {
            flush_submit();
            return answer("sync");
        }
        if (cloud_settled()) settle_ended_attempts();
    }
    if (_simulated()) return answer(start(false, retry) ? "started" : "disabled");
    // A second request during the wait gets no answer of its own; the first callback brings the
    // outcome.
    if (start_in_flight_) return;
    // Set before the call, because the reply can arrive inside `_call` and clear it again.
    start_in_flight_ = true;
    Json data = {{"app_version", std::string(VELK_VERSION)}};
    if (const auto* fb = services_.find<Firebase>()) data["name"] = fb->player_name;
    if (retry) data["retry"] = true;
    _call("speedrunStart", data, [this, answer, owner, owned](bool ok, const Json& reply) {
        start_in_flight_ = false;
        if (!ok) return answer("offline");
        std::string status = json_str(reply, "status");
        if (status == "started" || status == "running") {
            // Tested again because time has passed since the request: the screen may be gone, the
            // profile entered, or the save busy.
            if ((owned && owner.expired()) || _speedrun_active() || !entry_blocker().empty())
                return answer("sync");
            return answer(_adopt_entry(reply, status == "started") ? status : "disabled");
        }
        if (status == "finished") {
            _adopt_finished(reply);
            return answer("finished");
        }
        answer(status == "closed" ? "closed" : "disabled");
    });
}

// Enters the profile for an attempt the backend opened or still has running, and makes the reply
// the record. The device's own knowledge wins where it is ahead: a higher attempt number, or a
// better level of the same attempt. `meta` is replaced only after `enter_speedrun` succeeds, so a
// refusal leaves the former record in place.
bool Speedrun::_adopt_entry(const Json& reply, bool fresh) {
    if (_reject_entry(reply)) return false;
    Json counters = _reply_counters(reply);
    int64_t n = counters["attempt"];
    std::string week = json_str(reply, "week");
    double started = json_num(reply, "started_at") / 1000.0;
    // A seeded record does not count as an attempt made here.
    bool record_this_week = json_str(meta, "week") == week && !json_bool(meta, "seeded");
    // The start time identifies the attempt, with a tolerance under two seconds: starts at 1000.0
    // and 1001.5 are the same attempt, 1000.0 and 1002.0 are not.
    bool same = record_this_week && json_str(reply, "status") == "running" &&
                std::abs(json_num(meta, "started_at") - started) < 2.0;
    if (same) {
        n = attempt_n();
    } else if (!counters["tester"].get<bool>()) {
        // If the backend says attempt 1 and this device knows of 2, the new one becomes 3 and two
        // fewer are left. Testers keep the backend's numbers.
        int64_t known = record_this_week ? attempt_n() : 0;
        // Tries count only for a fresh start: a running attempt was perhaps noted there already
        // and would be pushed past itself.
        if (fresh && tries_apply()) known = std::max(known, tries_used(week));
        if (n <= known) n = renumber(counters, known + 1);
    }
    // `renumber` writes the number back itself, but the branch for the same attempt does not.
    counters["attempt"] = n;
    double server_best = json_num(reply, "best_level");
    // A level from another attempt must not be credited to this one.
    double local_best = same ? json_num(meta, "best_level") : 0.0;
    // Worked out while `meta` still describes the former attempt.
    Json owed = owed_before(week, n);
    note_tries(week, n, std::max(server_best, local_best), false);
    std::string variant = json_str(reply, "variant");
    if (!save_.enter_speedrun(fresh, variant, attempt_key(week, n))) return false;
    const Json* alt = json_find(reply, "altered");
    // `submitted_level` takes the backend's best alone, so a better local level still shows as
    // unsent for the flush below. `reached_s` follows whichever best wins.
    Json record = {{"week", week},
                   {"variant", variant},
                   {"altered", alt && alt->is_boolean() ? alt->get<bool>() : altered_for(week)},
                   {"started_at", started},
                   {"ends_at", json_num(reply, "ends_at") / 1000.0},
                   {"best_level", std::max(server_best, local_best)},
                   {"reached_s", same && local_best > server_best ? json_num(meta, "reached_s")
                                                                  : json_num(reply, "reached_s")},
                   {"best_at", same ? json_num(meta, "best_at") : 0.0},
                   {"time_up_emitted", false},
                   {"server", true},
                   {"clock_offset", _offset_from(reply)},
                   {"submitted_level", server_best},
                   {"owed", owed}};
    record.update(counters);
    meta = record;
    _write_meta();
    _reset_run_state();
    flush_submit();
    state_changed.emit();
    return true;
}

// Records a week whose attempts are used up, without entering the profile. The record starts with
// `time_up_emitted` set, so `_process` does not announce the end of an attempt that was already
// over.
void Speedrun::_adopt_finished(const Json& reply) {
    std::string week = json_str(reply, "week");
    if (week.empty()) week = current_week();
    bool had = json_str(meta, "week") == week;
    Json counters = _reply_counters(reply);
    // Only a real record of the same week has a number to compare; anything else counts as 0. With
    // 3 here and 2 from the backend, the attempt becomes 3 and one fewer is left.
    int64_t local_n = !had || json_bool(meta, "seeded") ? 0 : json_int(meta, "attempt");
    if (!counters["tester"].get<bool>() && local_n > counters["attempt"].get<int64_t>())
        renumber(counters, local_n);
    std::string variant = json_str(reply, "variant");
    const Json* alt = json_find(reply, "altered");
    double best = std::max(json_num(reply, "best_level"), had ? json_num(meta, "best_level") : 0);
    Json record = {{"week", week},
                   {"variant", variant.empty() ? variant_for(week) : variant},
                   {"altered", alt && alt->is_boolean() ? alt->get<bool>() : altered_for(week)},
                   {"started_at", json_num(reply, "started_at") / 1000.0},
                   {"ends_at", json_num(reply, "ends_at") / 1000.0},
                   {"best_level", best},
                   {"reached_s", json_num(reply, "reached_s")},
                   {"best_at", 0.0},
                   {"time_up_emitted", true},
                   {"server", true},
                   {"clock_offset", _offset_from(reply)},
                   {"submitted_level", json_num(reply, "best_level")}};
    record.update(counters);
    // What earlier attempts are owed survives the replacement, as long as it belongs to this week.
    if (had && meta.contains("owed")) record["owed"] = meta["owed"];
    meta = record;
    _write_meta();
    note_tries(week, record["attempt"].get<int64_t>(), best, true);
    state_changed.emit();
}

// Takes over an attempt the backend reports as running without entering it; the profile is entered
// later, through `resume()` or a launch. Its best counts as already submitted, so there is nothing
// to send back.
void Speedrun::_adopt_running(const Json& reply) {
    if (_reject_entry(reply)) return;
    Json counters = _reply_counters(reply);
    int64_t n = counters["attempt"];
    std::string week = json_str(reply, "week");
    // An equal number is taken for a different attempt: 2 on record and 2 from the backend gives
    // 3. A caller must therefore not pass the attempt already on record.
    if (json_str(meta, "week") == week && !json_bool(meta, "seeded") &&
        !counters["tester"].get<bool>() && attempt_n() >= n)
        n = renumber(counters, attempt_n() + 1);
    counters["attempt"] = n;
    const Json* alt = json_find(reply, "altered");
    double best = json_num(reply, "best_level");
    Json owed = owed_before(week, n);
    Json record = {{"week", week},
                   {"variant", json_str(reply, "variant")},
                   {"altered", alt && alt->is_boolean() ? alt->get<bool>() : altered_for(week)},
                   {"started_at", json_num(reply, "started_at") / 1000.0},
                   {"ends_at", json_num(reply, "ends_at") / 1000.0},
                   {"best_level", best},
                   {"submitted_level", best},
                   {"reached_s", json_num(reply, "reached_s")},
                   {"best_at", 0.0},
                   {"time_up_emitted", false},
                   {"server", true},
                   {"clock_offset", _offset_from(reply)},
                   {"owed", owed}};
    record.update(counters);
    meta = record;
    _write_meta();
    note_tries(week, n, best, true);
}

// ---- Local start, resume and leave

bool Speedrun::start(bool dev_force, bool retry) {
    // Attempts without the backend exist only in the developer environment, either simulated or
    // forced; elsewhere `request_start` must ask for one.
    if (!_simulated() && !(_dev() && dev_force)) return false;  // a purely local attempt
    std::string s = state();
    // A forced start opens a closed week too, and a retry needs `can_retry()`.
    bool open =
        s == "available" || (_dev() && dev_force && s == "closed") || (retry && can_retry());
    if (!is_unlocked() || !open || _speedrun_active()) return false;
    std::string week = current_week();
    double t = now();
    double duration =
        _dev() && dev_duration_s > 0 ? static_cast<double>(dev_duration_s) : DURATION_S;
    int64_t n = 1;
    Json prev = Json::object();
    Json owed = Json::array();
    // A retry in the same week keeps the best level and its times, so the record stays the week's
    // best. On a first attempt `prev` is empty and these start at zero.
    if (retry && json_str(meta, "week") == week) {
        n = next_attempt();
        prev = meta;
        owed = owed_before(week, n);
    }
    note_tries(week, n, json_num(prev, "best_level"), false);
    std::string variant = variant_for(week);
    if (!save_.enter_speedrun(true, variant, attempt_key(week, n))) return false;
    // Assigned after the profile was entered, so a refused entry keeps the former record. `server`
    // is false because no backend knows this attempt.
    meta = {{"week", week},
            {"variant", variant},
            {"started_at", t},
            {"ends_at", t + duration},
            {"best_level", json_num(prev, "best_level")},
            {"reached_s", json_num(prev, "reached_s")},
            {"best_at", json_num(prev, "best_at")},
            {"time_up_emitted", false},
            {"server", false},
            {"altered", altered_for(week)},
            {"attempt", n},
            {"attempts_max", ATTEMPTS_DEFAULT},
            {"attempts_left", std::max<int64_t>(0, ATTEMPTS_DEFAULT - n)},
            {"owed", owed}};
    _write_meta();
    _reset_run_state();
    state_changed.emit();
    return true;
}

// Goes back into the attempt on record. The key is built from the same week and number as at
// entry, and the false argument asks for its existing state, not a fresh one.
bool Speedrun::resume() {
    if (state() != "running" || _speedrun_active() || !entry_blocker().empty()) return false;
    if (!save_.enter_speedrun(false, json_str(meta, "variant"),
                              attempt_key(json_str(meta, "week"), attempt_n())))
        return false;
    _reset_run_state();
    state_changed.emit();
    return true;
}

// The record is written and its level sent while the speedrun profile is still active. The tries
// are read again only once `exit_speedrun` has run, and listeners hear of the change last, when
// everything is back in place.
void Speedrun::leave() {
    if (!_speedrun_active()) return;
    _write_meta();
    flush_submit();
    save_.exit_speedrun();
    reload_tries();
    _reset_run_state();
    if (auto* account = services_.find<AccountSwitch>()) account->on_speedrun_left();
    state_changed.emit();
}

// ---- Developer panel

void Speedrun::dev_reset() {
    if (!_dev() || _speedrun_active()) return;
    meta = Json::object();
    // A flag left set would make the destructor write the removed file back.
    dirty_ = false;
    services_.data().remove(meta_path());
    save_.clear_speedrun_files();
    // The tries are erased from the ledger first and then reloaded, so the copy in memory matches
    // what `save_data` writes.
    if (save_.speedrun_ledger.is_object()) save_.speedrun_ledger.erase("tries");
    reload_tries();
    save_.save_data();
    state_changed.emit();
}

// Starts a forced local attempt with the given variant, leaving a current one first since `start`
// refuses while the profile is active. Returns "" on success, else the text to show.
std::string Speedrun::dev_try(const std::string& variant, bool altered) {
    if (!_dev() || !is_variant(variant)) return "éditeur seulement";
    if (_speedrun_active()) leave();
    dev_offline = true;
    board = Json::object();
    dev_variant = variant;
    dev_altered = altered ? 1 : 0;
    // Tested before the reset, so a busy save does not cost the record on disk. The simulation
    // settings above stay set even then.
    if (!entry_blocker().empty())
        return "sauvegarde occupée (PvP ou cloud), réessaie dans quelques secondes";
    dev_reset();
    save_.speedrun_unlocked = true;
    save_.save_data();
    if (!start(true)) return "lancement refusé (état : " + state() + ")";
    return "";
}

// ---- Per frame

void Speedrun::on_level_up() {
    if (!_speedrun_active() || state() != "running") return;
    auto* game = services_.find<GameManager>();
    if (!game) return;
    auto lvl = static_cast<double>(game->player_level);
    // Reaching the same level again keeps the earlier time, which is the better one.
    if (lvl <= json_num(meta, "best_level")) return;
    double started = json_num(meta, "started_at");
    meta["best_level"] = lvl;
    meta["reached_s"] = started > 0 ? now() - started : 0.0;
    meta["best_at"] = now();
    // Only marked here; `_process` writes it, so a burst of levels costs one write instead of
    // many.
    dirty_ = true;
}

void Speedrun::_process(double delta) {
    if (meta.empty()) return;
    if (dirty_) {
        // The timer runs only while something is unwritten, so at most about SAVE_EVERY_S seconds
        // of progress wait in memory.
        dirty_accum_ += delta;
        if (dirty_accum_ >= SAVE_EVERY_S) _write_meta();
    }
    // One submission at a time: while one is in flight the wait does not advance.
    if (!submit_in_flight_ && submission_needed()) {
        submit_accum_ += delta;
        if (submit_accum_ >= submit_wait_) _submit();
    }
    if (!json_bool(meta, "time_up_emitted") && now() >= json_num(meta, "ends_at")) {
        // The flag is set and written before the signals, so the end is announced once, even if a
        // listener causes another frame or the app restarts.
        meta["time_up_emitted"] = true;
        _write_meta();
        flush_submit();
        time_up.emit();
        state_changed.emit();
    }
}

// The record is written first, so the level is kept on the device even if the submission does not
// get through.
void Speedrun::on_app_paused() {
    if (dirty_) _write_meta();
    flush_submit();
}

}  // namespace velk
