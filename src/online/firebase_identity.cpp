// The account that follows the save: reconciling the signed-in account with the save, following
// the account of a cloud copy, adopting another account (its probe, the cleanup of the account
// left, the carry-over of the last-stand records), the retry schedule and the diagnostic line.
#include <algorithm>

#include "engine/log.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "online/store_values.h"
#include "profile/save_manager.h"

namespace velk {

namespace {
// Keeps the signed-in account, the account named in the save and the one named by a cloud copy in
// agreement, switching accounts when they differ and a switch is allowed. A switch starts in
// adopt_identity, waits for league work, tests the new token with a probe, and ends in either
// _adopt_take or _adopt_failed. Until then the old account stays signed in and _adopting blocks a
// second switch. An account from a cloud copy is held in _cloud_identity, and _unify_with_cloud
// retries it until it is adopted, refused or no longer relevant.
constexpr const char* HUB_SCENE = "scenes/title_screen";
constexpr double ADOPT_PROBE_TIMEOUT_S = 15.0;
constexpr double LEAGUE_WAIT_MAX_S = 10.0;

bool is_transient_code(int code) {
    return code == 0 || code == 429 || code >= 500;
}

std::string first_of(const Json& obj, const char* a, const char* b, const std::string& fallback) {
    std::string v = json_str(obj, a);
    if (v.empty()) v = json_str(obj, b);
    return v.empty() ? fallback : v;
}

// Replaces the placeholders from left to right, two characters each, so %s and %d are treated
// alike and numbers must come as text. Spare values are ignored, and placeholders without a value
// stay in the text.
std::string fill(std::string pattern, std::initializer_list<std::string> values) {
    for (const std::string& v : values) {
        size_t at = pattern.find('%');
        if (at == std::string::npos) break;
        pattern.replace(at, 2, v);
    }
    return pattern;
}
}  // namespace

// What one switch carries through its callbacks. The old_ fields are kept because the online state
// is reset for the new account, while the cleanup still has to address the old one.
struct Firebase::Adoption {
    std::string uid;
    std::string token;
    std::function<void(const std::string&)> done;
    std::string old_uid;
    std::vector<std::string> old_headers;
    std::string old_pool;
};

void Firebase::_stamp_identity() {
    save_.firebase_user_id = user_id;
    save_.firebase_refresh_token = refresh_token;
}

// Without a scene tree or a current scene there is no game to interrupt, so that counts as the
// title screen.
bool Firebase::_on_title_screen() const {
    SceneTree* tree = services_.tree();
    if (!tree) return true;
    const std::string& path = tree->current_scene_path();
    return path.empty() || path == HUB_SCENE;
}

// Returns true when a switch of account takes over, which tells _after_first_sign_in not to load
// the profile of the account being left.
bool Firebase::_hand_over_identity() {
    const std::string saved_id = save_.firebase_user_id;
    const std::string saved_token = save_.firebase_refresh_token;
    if (reconcile_identity_with_save()) return true;
    // Reconciling may have stamped the save with the signed-in account; the file is written only
    // if that changed something.
    if (save_.firebase_user_id != saved_id || save_.firebase_refresh_token != saved_token)
        save_.save_data();
    if (_cloud_identity_differs()) {
        _unify_with_cloud();
        return true;
    }
    // No other account is being followed at this point, so this call only clears a followed
    // account that matches the signed-in one, along with the pending flag.
    if (!_speedrun_active()) _unify_with_cloud();
    return false;
}

// Returns true only when it has started adopting the save's account. Otherwise the device's
// account stays and is stamped into the save, so the two agree afterwards.
bool Firebase::reconcile_identity_with_save() {
    if (!is_authenticated || user_id.empty() || _adopting) return false;
    const std::string save_id = save_.firebase_user_id;
    if (save_id == user_id) {
        // Same account, but its refresh token may have been renewed since the save was written, so
        // the save takes the current one.
        _stamp_identity();
        return false;
    }
    const bool valid = store::is_valid_account_id(save_id);
    // A token already known as refused is not tried again, which would end in the same refusal.
    const bool refused =
        !_refused_refresh_token.empty() && save_.firebase_refresh_token == _refused_refresh_token;
    if (refused) _log("la sauvegarde porte le jeton refusé du compte " + _short(save_id));
    if (valid && !refused && _is_plausible_refresh_token(save_.firebase_refresh_token) &&
        !_speedrun_active()) {
        adopt_identity(save_id, save_.firebase_refresh_token);
        return true;
    }
    if (!save_id.empty()) {
        _log("la sauvegarde nomme le compte " + _short(save_id) + ": compte de l'appareil " +
             _short(user_id) + " gardé");
        // An id that is not well formed is not remembered.
        if (valid) _previous_user_id = save_id;
    }
    _stamp_identity();
    return false;
}

// Every outcome reaches done as a word: "skipped" at once from here, or later "ok", "transient" or
// "refused". A skipped call has changed nothing.
void Firebase::adopt_identity(const std::string& uid, const std::string& token,
                              std::function<void(const std::string&)> done) {
    // Calling an empty std::function throws, so a missing callback becomes one that does nothing
    // and the later steps can call it unchecked.
    if (!done) done = [](const std::string&) {};
    if (_adopting || uid.empty() || token.empty() || uid == user_id || !IDENTITY_FOLLOWS_SAVE ||
        _speedrun_active() || !store::is_valid_account_id(uid) ||
        !_is_plausible_refresh_token(token) || !online_enabled()) {
        done("skipped");
        return;
    }
    // Set before anything is cancelled or awaited. While it is set, the periodic refresh, the
    // refresh on focus and reconciling all stand back, so the old account's credentials stay in
    // place for the cleanup.
    _adopting = true;
    services_.log().add_secret(token);
    auto a = std::make_shared<Adoption>();
    a->uid = uid;
    a->token = token;
    a->done = std::move(done);
    a->old_uid = user_id;
    _log("bascule du compte " + _short(user_id) + " vers " + _short(uid));
    _auth_http.cancel();
    _profile_http.cancel();
    _is_refreshing_token = false;
    _profile_loaded_ok = false;
    _adopt_wait_league(a, 0.0);
}

// Checks every half second whether the pool join and yesterday's result have settled. If they
// never do, the switch goes on after twenty waits, when waited reaches 10.0.
void Firebase::_adopt_wait_league(const std::shared_ptr<Adoption>& a, double waited) {
    if ((_resolving_yesterday || _pool_join_pending) && waited < LEAGUE_WAIT_MAX_S) {
        _after(0.5, [this, a, waited] { _adopt_wait_league(a, waited + 0.5); });
        return;
    }
    // Taken after the wait, since a join that has just finished may have changed the pool whose
    // score must be removed.
    a->old_headers = _get_auth_headers();
    a->old_pool = current_pool_id;
    _adopt_probe(a);
}

// Trades the new token for a sign-in through a separate request and leaves the current account
// untouched, so a failure needs no rollback of the online state.
void Firebase::_adopt_probe(const std::shared_ptr<Adoption>& a) {
    HttpRequest req;
    req.method = HttpMethod::Post;
    req.url = settings_.token_url();
    req.headers = {"Content-Type: application/x-www-form-urlencoded"};
    req.body = "grant_type=refresh_token&refresh_token=" + url_encode(a->token);
    req.timeout_s = ADOPT_PROBE_TIMEOUT_S;
    bool started = _one_shot(std::move(req), [this, a](const HttpResponse& r) {
        Json answer = nullptr;
        if (auto parsed = parse_json(r.body); parsed && parsed.value->is_object())
            answer = *parsed.value;
        // The token must belong to the very account that was asked for; a valid answer for another
        // id is not taken.
        if (r.code == 200 && answer.is_object() &&
            first_of(answer, "user_id", "localId", "") == a->uid)
            return _adopt_take(a, answer);
        // An answer for another account, or one that does not parse, is a refusal.
        _adopt_failed(a, r.code == 200 ? 400 : r.code);
    });
    // Code 0 counts as transient, so a request that could not start is treated like a lost network
    // and the account is not given up.
    if (!started) _adopt_failed(a, 0);
}

void Firebase::_adopt_failed(const std::shared_ptr<Adoption>& a, int code) {
    const bool transient = is_transient_code(code);
    _warn("bascule vers " + _short(a->uid) + " en échec (code " + std::to_string(code) + ")");
    // Cleared before the steps below, which refresh and load for the account that stays.
    _adopting = false;
    if (!transient) {
        // The save no longer names the refused account.
        _stamp_identity();
        save_.save_data();
    }
    // Only an account followed from a cloud copy is retried here. A failed switch that came from
    // the save alone sets no timer.
    if (_cloud_identity && _cloud_identity->uid == a->uid) {
        if (transient) {
            ++_identity_retry_n;
            _identity_last = fill("bascule vers %s reportée (réseau, essai %d)",
                                  {_short(a->uid), std::to_string(_identity_retry_n)});
            // The first failure uses entry 0 of the schedule, the second entry 1, and once the
            // table runs out its last delay repeats.
            const size_t index =
                std::min<size_t>(_identity_retry_n - 1, IDENTITY_RETRY_S.size() - 1);
            const double wait = IDENTITY_RETRY_S[index];
            services_.log().info("[Firebase][Identité] nouvel essai dans " +
                                 std::to_string(static_cast<int>(wait)) + " s");
            _retry_unify(wait);
        } else {
            _identity_last =
                fill("jeton du compte %s refusé : compte de l'appareil gardé", {_short(a->uid)});
            // A refused token will not become valid by waiting, so the account is no longer
            // followed.
            _cloud_identity.reset();
            _identity_pending = false;
        }
    }
    // The cancellations at the start of the adoption dropped both.
    _is_refreshing_token = true;
    _refresh_auth(refresh_token);
    _load_profile();
    a->done(transient ? "transient" : "refused");
}

void Firebase::_adopt_take(const std::shared_ptr<Adoption>& a, const Json& answer) {
    // Holds the answer by value: it may run after the cleanup request, when the probe's response
    // no longer exists.
    auto finish = [this, a, answer] {
        _pool_http.cancel();
        _score_http.cancel();
        // Must come before the assignments below, as it clears the tokens, the id and the
        // signed-in flag. It also sets the tier and the name to defaults, which are then restored
        // from the save.
        _reset_online_state();
        id_token = first_of(answer, "id_token", "idToken", "");
        user_id = a->uid;
        refresh_token = first_of(answer, "refresh_token", "refreshToken", a->token);
        is_authenticated = true;
        services_.log().add_secret(id_token);
        services_.log().add_secret(refresh_token);
        _save_auth();
        _stamp_identity();

        // The reset above emptied the held league result; the save's record is the one the
        // hub shows from now on (a cloud copy may have brought another one).
        _load_yesterday_data();
        // The save's tier is forced into the valid range, so a zero from an empty save becomes 1.
        pvp_tier = std::clamp<int64_t>(save_.cloud_pvp_tier, 1, PVP_MAX_TIER);
        if (!save_.player_name.empty()) player_name = save_.player_name;

        const bool asc = save_.ascension_active;
        // Needs the new user_id and player_name already in place, since both go into the record.
        // The active profile and the inactive one each have their own score id, one of them with
        // _asc.
        _carry_ls_record(asc, _stand_record(save_.last_stand_best_wave, save_.final_stand_best_wave,
                                            save_.ultimate_stand_best_wave));
        const Json& other = save_.inactive_profile;
        _carry_ls_record(!asc, _stand_record(json_int(other, "last_stand_best_wave"),
                                             json_int(other, "final_stand_best_wave"),
                                             json_int(other, "ultimate_stand_best_wave")));

        save_.save_data();
        _restart_token_timer();
        // Cleared before the profile load and the signal, so listeners see the switch as finished.
        _adopting = false;
        _log("compte adopté: " + _short(user_id));
        _identity_last = fill("bascule vers %s", {_short(a->uid)});
        _identity_retry_n = 0;
        if (_cloud_identity && _cloud_identity->uid == a->uid) {
            _cloud_identity.reset();
            _identity_pending = false;
        }
        _load_profile();
        if (!a->old_uid.empty()) identity_changed.emit(a->old_uid, a->uid);
        a->done("ok");
    };
    // With no usable old account there is nothing to mark or delete, so the switch completes at
    // once.
    if (a->old_uid.empty() || !store::is_valid_account_id(a->old_uid)) return finish();

    const std::string old = a->old_uid;
    Json mark = {{"fields", {{"merged_into", store::string_value(a->uid)}}}};
    // The old account is marked first and the switch completes in the callback, whatever the
    // answer was: a failed cleanup must not block it. The deletions are sent but not waited for.
    _old_account_request(
        HttpMethod::Patch,
        store::document_path({"players", old}) + store::update_mask({"merged_into"}),
        a->old_headers, &mark, [this, a, old, finish] {
            // Both score ids are cleaned, because the old account may have entries from normal
            // play and from ascension.
            for (const std::string& id : {old, old + "_asc"}) {
                std::vector<std::string> paths = {store::document_path({"global_rankings", id}),
                                                  store::document_path({"ls_scores", id})};
                if (!a->old_pool.empty())
                    paths.push_back(store::document_path({"pools", a->old_pool, "scores", id}));
                for (const std::string& path : paths)
                    _old_account_request(HttpMethod::Delete, path, a->old_headers, nullptr, [] {});
            }
            // Only the id: nothing reads the token of the account left, so it is not kept.
            WriteOptions opts;
            opts.owner_only = true;
            opts.durable = true;
            if (!services_.data().write(AUTH_BEFORE_ADOPT_PATH,
                                        to_json_text(Json{{"user_id", old}}), opts))
                _warn("écriture de l'ancien compte impossible");
            finish();
        });
}

// Uses the headers passed in, not the current ones, which may belong to the new account by the
// time the request is built. done runs once the request has ended, or at once if it could not
// start.
void Firebase::_old_account_request(HttpMethod method, const std::string& path,
                                    const std::vector<std::string>& headers, const Json* body,
                                    std::function<void()> done) {
    HttpRequest req;
    req.method = method;
    req.url = _document_url(path);
    req.headers = headers;
    if (body) req.body = to_json_text(*body);
    req.timeout_s = 15.0;
    // The document's last segment names the account left: the log shows its first characters.
    std::string doc = path.substr(0, path.find('?'));
    // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole text is then
    // treated as the last segment.
    const size_t last = doc.rfind('/') + 1;
    doc = doc.substr(0, last) + _short(std::string_view(doc).substr(last));
    // Shared because both the answer callback and the branch for a request that did not start need
    // to call it.
    auto shared_done = std::make_shared<std::function<void()>>(std::move(done));
    bool started = _one_shot(std::move(req), [this, doc, shared_done](const HttpResponse& r) {
        // A missing document is what the cleanup wants, so 404 raises no warning.
        if (r.code != 200 && r.code != 404)
            _warn("nettoyage de l'ancien compte: code " + std::to_string(r.code) + " pour " + doc);
        (*shared_done)();
    });
    if (!started) (*shared_done)();
}

// Brings the three modes to one scale and keeps the best, without adding them up. Waves 30, 8 and
// 2 give 30, 40 and 50, so the record is 50.
int64_t Firebase::_stand_record(int64_t last_wave, int64_t final_wave, int64_t ultimate_wave) {
    return std::max({last_wave, 5 * final_wave, 25 * ultimate_wave});
}

void Firebase::_carry_ls_record(bool asc, int64_t wave) {
    if (wave <= 0) return;
    const std::string score_id = user_id + (asc ? "_asc" : "");
    if (!store::is_valid_account_id(score_id)) return;
    const std::string path = store::document_path({"ls_scores", score_id});
    const std::string name = asc ? "★ " + player_name : player_name;
    // The new account may hold a better record already: it is read before it is written.
    _document_request(HttpMethod::Get, path, nullptr, [=, this](const HttpResponse& r) {
        // Without a clear answer the better record could be on the server, so nothing is written.
        // A 404 means there is none yet.
        if (r.code != 200 && r.code != 404) return;
        if (r.code == 200) {
            auto parsed = parse_json(r.body);
            Json fields = parsed ? store::fields_of(*parsed.value) : Json::object();
            if (store::read_integer(fields, "max_wave", 0) >= wave) return;
        }
        Json body = {{"fields",
                      {{"player_name", store::string_value(name)},
                       {"max_wave", store::integer_value(wave)},
                       {"user_id", store::string_value(score_id)}}}};
        _document_request(
            HttpMethod::Patch, path + store::update_mask({"player_name", "max_wave", "user_id"}),
            &body, [this, score_id, wave](const HttpResponse& w) {
                if (w.code == 200)
                    _log("record LS repris: " + _short(score_id) + " vague " +
                         std::to_string(wave));
            });
    });
}

void Firebase::note_cloud_identity(const std::string& uid, const std::string& token,
                                   const std::string& source) {
    if (!IDENTITY_FOLLOWS_SAVE || !IDENTITY_FROM_CLOUD) return;
    // A copy that names an account but brings no token cannot be adopted. At most the diagnostic
    // line changes, and an account already followed stays followed.
    if (uid.empty() || token.empty()) {
        if (!uid.empty() && uid != user_id) {
            _identity_last = fill("copie %s sans jeton (compte %s) : compte de l'appareil gardé",
                                  {source, _short(uid)});
            services_.log().info("[Firebase][Identité] la copie " + source +
                                 " vient d'une version qui ne gardait pas le jeton");
        }
        return;
    }
    if (!store::is_valid_account_id(uid) || !_is_plausible_refresh_token(token)) {
        services_.log().info("[Firebase][Identité] copie " + source +
                             ": compte ou jeton illisible, ignoré");
        return;
    }
    // Before sign-in user_id is empty, so the id in the auth record stands for the device's
    // account.
    std::string device = user_id;
    if (device.empty()) device = json_str(_load_auth(), "user_id");
    if (uid == device) {
        _identity_last = fill("copie %s : même compte", {source});
        // During a switch the followed account is left alone, since _adopt_take and _adopt_failed
        // still compare against it.
        if (!_adopting) {
            _cloud_identity.reset();
            _identity_pending = false;
        }
        return;
    }
    services_.log().add_secret(token);
    _cloud_identity = FollowedAccount{uid, token, source};
    // A newly noted account starts the retry schedule from its first delay.
    _identity_retry_n = 0;
    _unify_with_cloud();
}

bool Firebase::_cloud_identity_differs() const {
    return _cloud_identity && _cloud_identity->uid != user_id && !_speedrun_active();
}

void Firebase::_unify_with_cloud() {
    if (!_cloud_identity) {
        _identity_pending = false;
        return;
    }
    // The account stays pending, and _hand_over_identity takes it up after the first sign-in.
    if (!is_authenticated || user_id.empty()) {
        _identity_pending = true;
        return;
    }
    if (_cloud_identity->uid == user_id) {
        _cloud_identity.reset();
        _identity_pending = false;
        return;
    }
    _identity_pending = true;
    // No timer is needed here: on_speedrun_left starts the switch once the run is over.
    if (_speedrun_active()) return;
    if (_adopting) return _retry_unify(2.0);
    // A switch cancels the score and pool requests and replaces the online state, so it waits
    // until the player is on the title screen and neither is busy.
    if (!_on_title_screen() || _http_busy(_score_http) || _http_busy(_pool_http))
        return _retry_unify(5.0);
    // A copy, because the switch may clear _cloud_identity while these values are still needed.
    const FollowedAccount followed = *_cloud_identity;
    services_.log().info("[Firebase][Identité] copie " + followed.source + ": bascule de " +
                         _short(user_id) + " vers " + _short(followed.uid));
    adopt_identity(followed.uid, followed.token, [this](const std::string& result) {
        // The other results need nothing more: _adopt_take and _adopt_failed have already loaded
        // the profile and set any retry. After a skip, the profile is loaded here if it has not
        // been.
        if (result != "skipped" || _speedrun_active()) return;
        if (_adopting)
            _retry_unify(2.0);
        else if (!_profile_loaded_ok)
            _load_profile();
    });
}

void Firebase::_retry_unify(double delay) {
    // One timer at a time: while one is armed, further calls are dropped, even those asking for a
    // shorter delay.
    if (_identity_timer_armed) return;
    _identity_timer_armed = true;
    _after(delay, [this] {
        // Cleared first, so that _unify_with_cloud can arm the next timer.
        _identity_timer_armed = false;
        _unify_with_cloud();
    });
}

// The cloud now holds this device's copy, so an account known only from the earlier copy is
// dropped. It stays if the upload carries that same account, or if a switch is already running.
void Firebase::on_cloud_upload_done(const std::string& uploaded_uid) {
    if (!_cloud_identity || _adopting || uploaded_uid.empty()) return;
    if (_cloud_identity->uid == uploaded_uid) return;
    services_.log().info("[Firebase][Identité] la copie du cloud est celle de l'appareil: compte " +
                         _short(_cloud_identity->uid) + " plus suivi");
    _identity_last = "copie précédente remplacée par l'envoi de l'appareil";
    _cloud_identity.reset();
    _identity_pending = false;
}

void Firebase::on_speedrun_left() {
    // Takes priority over the reload, since the switch loads a profile itself; loading the old
    // account's profile first would be wasted.
    if (_cloud_identity_differs() && is_authenticated && !_adopting) {
        _profile_reload_after_speedrun = false;
        _unify_with_cloud();
        return;
    }
    // A refresh updates the auth record but not the save, so the save may hold an older token by
    // now. It is written only when something differs.
    if (is_authenticated &&
        (save_.firebase_user_id != user_id || save_.firebase_refresh_token != refresh_token)) {
        _stamp_identity();
        save_.save_data();
    }
    if (_profile_reload_after_speedrun) {
        _profile_reload_after_speedrun = false;
        if (is_authenticated) {
            _log("profil mis de côté pendant le speedrun: rechargement");
            _load_profile();
        }
    }
}

// Shows account ids in short form, or a dash where there is none. The values must keep the order
// of the placeholders, as fill goes by position.
std::string Firebase::identity_diag_text() const {
    auto shown = [](const std::string& id) { return id.empty() ? std::string("-") : _short(id); };
    return fill(
        "compte multi : appareil %s, sauvegarde %s, copie cloud suivie %s, en attente %s | %s",
        {shown(user_id), shown(save_.firebase_user_id),
         _cloud_identity ? shown(_cloud_identity->uid) : "-", identity_pending() ? "oui" : "non",
         _identity_last});
}

}  // namespace velk
