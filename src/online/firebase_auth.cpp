// The anonymous account: sign-up, the token refresh with its retry schedule, the auth record,
// the reset of the online state.
#include "engine/log.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "online/store_values.h"
#include "profile/save_manager.h"

namespace velk {

namespace {

// No answer, or the backend busy or failing: says nothing about the token itself.
bool is_transient(int code) {
    return code == 0 || code == 429 || code >= 500;
}

std::string first_of(const Json& obj, const char* a, const char* b) {
    std::string v = json_str(obj, a);
    return v.empty() ? json_str(obj, b) : v;
}

}  // namespace

// A refresh token as the token service issues them: printable, without blanks, of sane length.
// A token read from a save or a cloud copy is checked before it goes into a request.
bool Firebase::_is_plausible_refresh_token(const std::string& token) {
    if (token.empty() || token.size() > 4096) return false;
    for (unsigned char c : token)
        if (c <= 0x20 || c >= 0x7f) return false;
    return true;
}

void Firebase::_emit_profile_ready_once(bool ok) {
    if (_profile_ready_emitted) return;
    _profile_ready_emitted = true;
    profile_ready.emit(ok);
}

Json Firebase::_load_auth() {
    auto text = services_.data().read(AUTH_SAVE_PATH, ReadLimit::SETTINGS);
    if (!text) return Json::object();
    auto parsed = parse_json(*text);
    if (!parsed || !parsed.value->is_object()) return Json::object();
    return *parsed.value;
}

bool Firebase::_save_auth() {
    Json record = {{"user_id", user_id}, {"refresh_token", refresh_token}};
    WriteOptions opts;
    opts.owner_only = true;  // the desktop's protected storage: a file only its owner reads
    opts.durable = true;
    bool ok = services_.data().write(AUTH_SAVE_PATH, to_json_text(record), opts);
    if (!ok) _warn("écriture de l'enregistrement de connexion impossible");
    return ok;
}

void Firebase::_sign_in_anonymous() {
    Json auth = _load_auth();
    std::string token = json_str(auth, "refresh_token");
    if (token.empty() && IDENTITY_FOLLOWS_SAVE) token = save_.firebase_refresh_token;
    if (!token.empty() && !_is_plausible_refresh_token(token)) {
        _warn("jeton enregistré illisible: il n'est pas envoyé");
        token.clear();
    }
    if (!token.empty()) {
        _saved_refresh_token = token;
        _log("reconnexion avec un jeton enregistré");
        _refresh_auth(token);
    } else {
        _saved_refresh_token.clear();
        _send_sign_up();
        _log("création d'un nouveau compte anonyme");
    }
}

void Firebase::_send_sign_up() {
    std::string error;
    if (!_auth_http.request(
            _request(HttpMethod::Post, settings_.auth_url(), {"Content-Type: application/json"},
                     R"({"returnSecureToken":true})"),
            &error))
        _warn("inscription non envoyée: " + error);
}

void Firebase::_refresh_auth(const std::string& token) {
    services_.log().add_secret(token);
    // Form-encoded: a token read from a save or a cloud copy cannot add fields to the form.
    std::string error;
    if (!_auth_http.request(_request(HttpMethod::Post, settings_.token_url(),
                                     {"Content-Type: application/x-www-form-urlencoded"},
                                     "grant_type=refresh_token&refresh_token=" + url_encode(token)),
                            &error)) {
        _warn("rafraîchissement non envoyé: " + error);
        _is_refreshing_token = false;
    }
}

void Firebase::_restart_token_timer() {
    if (_token_timer) _token_timer->cancel();
    _token_timer.reset();
    SceneTree* tree = services_.tree();
    if (!tree) return;
    _token_timer = tree->create_timer(TOKEN_REFRESH_S, true);
    // Repeats: the next period starts at each tick, whatever the refresh's answer.
    _token_timer->timeout.connect(lifetime_, [this] {
        _restart_token_timer();
        _on_token_refresh_timer();
    });
}

void Firebase::_on_token_refresh_timer() {
    if (refresh_token.empty() || _adopting || _auth_http.busy()) return;
    _is_refreshing_token = true;
    _log("rafraîchissement périodique du jeton");
    _refresh_auth(refresh_token);
}

void Firebase::on_app_focus_in() {
    if (!is_authenticated || refresh_token.empty() || _adopting || _auth_http.busy()) return;
    _is_refreshing_token = true;
    _log("retour au premier plan: rafraîchissement du jeton");
    _refresh_auth(refresh_token);
}

void Firebase::_on_auth_completed(const HttpResponse& r) {
    const std::string code = std::to_string(r.code);
    if (r.code != 200) {
        if (_is_refreshing_token) {
            _warn("rafraîchissement du jeton en échec (code " + code + ")");
            _is_refreshing_token = false;
            return;
        }
        ++_auth_retries;
        if (!_saved_refresh_token.empty()) {
            if (_auth_retries > 4) {
                _saved_refresh_token.clear();
                _auth_retries = 0;
                // Only a token the service refused is given up for a new account: a network
                // or server failure would leave an orphan account behind for nothing.
                if (is_transient(r.code)) {
                    _warn("reconnexion impossible après 5 essais (code " + code +
                          "): hors ligne, le compte est gardé pour le prochain lancement");
                    _emit_profile_ready_once(false);
                    return;
                }
                _warn("jeton refusé 5 fois (code " + code + "): création d'un nouveau compte");
                _send_sign_up();
                return;
            }
            _warn("reconnexion en échec (code " + code + "), essai " +
                  std::to_string(_auth_retries) + "/4");
            std::string token = _saved_refresh_token;
            _after(2.0, [this, token] {
                if (!is_authenticated && _saved_refresh_token == token) _refresh_auth(token);
            });
            return;
        }
        if (_auth_retries > 2) {
            _warn("création de compte impossible (code " + code + "): hors ligne");
            _emit_profile_ready_once(false);
            return;
        }
        _warn("création de compte en échec (code " + code + "), nouvel essai");
        _send_sign_up();
        return;
    }

    Json answer = nullptr;
    if (auto parsed = parse_json(r.body); parsed && parsed.value->is_object())
        answer = *parsed.value;
    // The two services name their values apart: the sign-up's name first, the token's second.
    std::string uid = first_of(answer, "localId", "user_id");
    std::string new_id_token = first_of(answer, "idToken", "id_token");
    std::string new_refresh = first_of(answer, "refreshToken", "refresh_token");
    // An account id goes into document paths, so an answer without a usable one is unreadable.
    if (answer.is_null() || !store::is_valid_account_id(uid) || new_id_token.empty()) {
        _warn("réponse d'authentification illisible");
        if (_is_refreshing_token)
            _is_refreshing_token = false;
        else
            _emit_profile_ready_once(false);
        return;
    }
    if (_is_refreshing_token && !user_id.empty() && uid != user_id) {
        _log("réponse de rafraîchissement d'un compte quitté: ignorée");
        _is_refreshing_token = false;
        return;
    }
    if (new_refresh.empty())
        new_refresh = _is_refreshing_token ? refresh_token : _saved_refresh_token;
    services_.log().add_secret(new_id_token);
    services_.log().add_secret(new_refresh);
    id_token = new_id_token;
    user_id = uid;
    refresh_token = new_refresh;
    is_authenticated = true;
    _auth_retries = 0;
    _saved_refresh_token.clear();
    _save_auth();
    _restart_token_timer();

    if (_is_refreshing_token) {
        _is_refreshing_token = false;
        _log("jeton rafraîchi");
        if (_pending_ls_score > 0) submit_last_stand_score(_pending_ls_score);
        return;
    }
    _after_first_sign_in();
}

// The first sign-in of the account in this app run: the save carries the account from now on,
// then the online profile loads.
void Firebase::_after_first_sign_in() {
    _log("connecté: compte " + _short(user_id));
    if (_hand_over_identity()) return;
    _load_profile();
}

void Firebase::_reset_online_state() {
    id_token.clear();
    refresh_token.clear();
    _saved_refresh_token.clear();
    user_id.clear();
    is_authenticated = false;
    _is_refreshing_token = false;
    _previous_user_id.clear();

    pvp_tier = 1;
    player_name = std::string(NO_NAME);
    current_pool_id.clear();
    _pool_join_pending = false;
    _pool_score_exists = false;
    _resolving_yesterday = false;
    // A pool check still answering belongs to the state being left: it pays nothing now.
    ++_check_serial;

    _cached_pool_rankings.clear();
    _cached_pool_rankings_ready = false;
    _cached_pool_total = 0;
    _last_pool_rankings_fetch_ms = 0;

    _reset_yesterday_fields();

    _profile_loaded_ok = false;
    _profile_load_retries = 0;
    _remote_tiers = Json::object();

    _results_retry_done = false;
    _submit_retries = 0;
    _pending_ls_score = 0;
    _pending_ls_retries = 0;

    _last_global_date.clear();
    _cached_global_ready = false;
    _cached_global_rankings.clear();
    _cached_global_total = 0;
    _cached_global_my_entry = Json::object();

    _cached_ls_rankings.clear();
    _cached_ls_total = 0;
    _cached_ls_ready = false;
    _last_ls_fetch_ms = 0;
}

void Firebase::dev_reset_identity() {
    services_.data().remove(AUTH_SAVE_PATH);
    // Answers still on their way belong to the account being forgotten.
    _auth_http.cancel();
    _profile_http.cancel();
    _reset_online_state();
    _profile_ready_emitted = false;
    save_.firebase_user_id.clear();
    save_.firebase_refresh_token.clear();
    save_.player_name.clear();
    save_.yesterday_pool_data = Json::object();
    save_.save_data();
    if (online_enabled()) _sign_in_anonymous();
}

std::string Firebase::_get_score_id() const {
    return save_.ascension_active ? user_id + "_asc" : user_id;
}

std::string Firebase::_get_submission_name() const {
    return save_.ascension_active ? "★ " + player_name : player_name;
}

}  // namespace velk
