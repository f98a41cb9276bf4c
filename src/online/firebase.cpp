/*
 * Starts the backend client, builds its requests and runs those that need no long-lived channel.
 * Construction binds the sign-in and profile channels, starts the league and then signs in; with
 * disabled settings it stops early and leaves `http_` null, which later makes every one-shot fail
 * as offline. Document requests, function calls and the key request go through `_request` for
 * headers, time-out and size bound, then through `_one_shot`, which tracks the running id until
 * the answer arrives. Calls that need an account check the sign-in state and the token first.
 */
#include "online/firebase.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "online/league_records.h"
#include "online/store_values.h"
#include "profile/save_manager.h"

namespace velk {

Firebase::Firebase(Services& services)
    : Firebase(services,
               load_online_settings(services.data(), services.resources(), services.log())) {}

Firebase::Firebase(Services& services, OnlineSettings settings)
    : services_(services), save_(services.get<SaveManager>()), settings_(std::move(settings)) {
    // Comes before the enabled check, so yesterday's league data is loaded for an offline game
    // too.
    _load_yesterday_data();
    if (!settings_.enabled()) {
        _log("en ligne désactivé: le jeu reste hors ligne");
        _emit_profile_ready_once(false);
        return;
    }
    http_ = &shared_http_client(services_);
    _auth_http.bind(http_, [this](const HttpResponse& r) { _on_auth_completed(r); });
    _profile_http.bind(http_, [this](const HttpResponse& r) { _on_profile_loaded(r); });
    _start_league();
    _sign_in_anonymous();
}

Firebase::~Firebase() {
    if (_token_timer) _token_timer->cancel();
    // The callbacks capture `this`, so requests still running must not outlive the object. Offline
    // the set is empty, because `_one_shot` refuses before inserting, and the null `http_` is
    // never touched.
    for (HttpRequestId id : one_shots_) http_->cancel(id);
}

void Firebase::_log(const std::string& message) const {
    services_.log().info("Firebase", message);
}
void Firebase::_warn(const std::string& message) const {
    services_.log().warn("Firebase", message);
}

std::string Firebase::_loggable(const std::string& text) const {
    std::string out = text.substr(0, 300);
    if (user_id.empty()) return out;
    const std::string shown = _short(user_id);
    // The search resumes after the inserted text. An id of four characters or fewer is replaced by
    // itself, so searching again from the same place would never end.
    for (size_t at = out.find(user_id); at != std::string::npos;
         at = out.find(user_id, at + shown.size()))
        out.replace(at, user_id.size(), shown);
    return out;
}

void Firebase::_after(double seconds, std::function<void()> fn) {
    SceneTree* tree = services_.tree();
    // Without a scene tree `fn` is dropped and never runs, and the caller is not told.
    if (!tree) return;
    tree->create_timer(seconds, true)->timeout.connect(lifetime_, std::move(fn), CONNECT_ONE_SHOT);
}

void Firebase::_deferred(std::function<void()> fn) {
    SceneTree* tree = services_.tree();
    if (!tree) return;
    // The deferred call is not tied to `lifetime_` as a signal connection is, so it carries a weak
    // handle and checks it before `fn` can touch a destroyed object.
    tree->call_deferred([alive = lifetime_.weak(), fn = std::move(fn)] {
        if (!alive.expired()) fn();
    });
}

bool Firebase::_speedrun_active() const {
    return save_.speedrun_active;
}

void Firebase::set_league(int64_t tier, const std::string& pool_id) {
    pvp_tier = std::clamp<int64_t>(tier, 1, PVP_MAX_TIER);
    current_pool_id = pool_id;
}

// ---- Requests

std::string Firebase::_short(std::string_view id) {
    if (id.size() <= 4) return std::string(id);
    return std::string(id.substr(0, 4)) + "…";
}

std::vector<std::string> Firebase::_get_auth_headers() const {
    return {"Content-Type: application/json", "Authorization: Bearer " + id_token};
}

std::string Firebase::_document_url(const std::string& path) const {
    // A path that starts with ':' is a method on the base itself and takes no slash: ":runQuery"
    // gives base + ":runQuery", while "players/abc" gives base + "/players/abc".
    if (path.empty() || path[0] == ':') return settings_.firestore_url() + path;
    return settings_.firestore_url() + "/" + path;
}

HttpRequest Firebase::_request(HttpMethod method, std::string url, std::vector<std::string> headers,
                               std::string body, double timeout_s, size_t max_body) const {
    HttpRequest req;
    req.method = method;
    req.url = std::move(url);
    req.headers = std::move(headers);
    req.body = std::move(body);
    req.timeout_s = timeout_s > 0.0 ? timeout_s : settings_.request_timeout_s;
    req.extra_ca_file = settings_.ca_file;
    req.max_body_bytes = max_body;
    return req;
}

bool Firebase::_one_shot(HttpRequest request, HttpCallback done, std::string* error) {
    if (!http_) {
        if (error) *error = "hors ligne";
        return false;
    }
    if (request.max_body_bytes == 0) request.max_body_bytes = answer_limits::DOCUMENT;
    // Copied before the request is moved into the client, since the callback may still have to run
    // it.
    HttpDigest digest = request.digest;
    // The id is known only once started; the callback finds it through this cell.
    auto id_cell = std::make_shared<HttpRequestId>(0);
    HttpRequestId id = http_->start(
        std::move(request),
        [this, id_cell, digest = std::move(digest), done = std::move(done)](const HttpResponse& r) {
            // Forgotten before `done` runs, so the destructor cancels only requests that have not
            // answered yet.
            one_shots_.erase(*id_cell);
            // A client that runs no digests (a test's) leaves it to be run here.
            if (digest && r.answered && !r.digested) {
                // The response arrives const and a digest writes into it, so it works on a copy,
                // marked as digested to keep readers from telling the two cases apart.
                HttpResponse own = r;
                digest(own);
                own.digested = true;
                return done(own);
            }
            done(r);
        },
        error);
    if (id == 0) return false;
    *id_cell = id;
    one_shots_.insert(id);
    return true;
}

bool Firebase::_document_request(HttpMethod method, const std::string& path, const Json* body,
                                 HttpCallback done, size_t max_body, HttpDigest digest) {
    HttpRequest req = _request(method, _document_url(path), _get_auth_headers(),
                               body ? to_json_text(*body) : std::string(), 0.0, max_body);
    req.digest = std::move(digest);
    std::string error;
    if (_one_shot(std::move(req), std::move(done), &error)) return true;
    // Only the part before '?' is logged: "players/abc?x=1" gives "players/abc". Without a '?',
    // `find` returns npos and the whole path is kept.
    _warn("requête impossible (" + _loggable(path.substr(0, path.find('?'))) + "): " + error);
    return false;
}

namespace {
// The body as a JSON object, or null.
Json object_body(const HttpResponse& r) {
    auto parsed = parse_json(r.body);
    if (!parsed || !parsed.value->is_object()) return nullptr;
    return *parsed.value;
}
}  // namespace

void Firebase::call_function(const std::string& fn_name, const Json& payload, FunctionCallback cb,
                             double timeout_s) {
    if (!is_authenticated || id_token.empty()) {
        cb(false, Json::object());
        return;
    }
    // The size bound depends on the function: "speedrunBoard" may return 100 * 1024 + 16384 =
    // 118784 bytes, the others 65536.
    HttpRequest req =
        _request(HttpMethod::Post, settings_.functions_base_url + fn_name, _get_auth_headers(),
                 to_json_text(Json{{"data", payload}}), timeout_s,
                 answer_limits::function_answer(fn_name));
    req.digest = league::json_digest();
    // Shared because two places may need the callback: the answer handler, which is moved into the
    // request, and the branch below for a request that never started. Only one of them runs.
    auto shared_cb = std::make_shared<FunctionCallback>(std::move(cb));
    std::string error;
    bool started = _one_shot(
        std::move(req),
        [this, fn_name, shared_cb](const HttpResponse& r) {
            const Json* body = r.code == 200 ? league::digested_json(r) : nullptr;
            const Json* result =
                body && body->is_object() ? json_find(*body, "result") : nullptr;
            // A 200 answer whose "result" is missing or is not an object, such as a number or a
            // list, counts as a failure.
            if (result && result->is_object()) {
                (*shared_cb)(true, *result);
                return;
            }
            _warn("fonction " + fn_name + " en échec (code " + std::to_string(r.code) + ")");
            (*shared_cb)(false, Json::object());
        },
        &error);
    if (!started) {
        _warn("fonction " + fn_name + " impossible à lancer: " + error);
        (*shared_cb)(false, Json::object());
    }
}

void Firebase::request_steam_key() {
    // A key already in the save is answered at once, signed in or not, without a request.
    if (!save_.dev_steam_key.empty()) {
        steam_key_result.emit(save_.dev_steam_key);
        return;
    }
    // A second call while one is running emits nothing itself; the running request's signal serves
    // both callers.
    if (_claim_key_pending) return;
    if (!is_authenticated || id_token.empty()) {
        _log("demande de clé ignorée (pas authentifié)");
        steam_key_result.emit("");
        return;
    }
    _claim_key_pending = true;
    HttpRequest req = _request(HttpMethod::Post, settings_.claim_key_url(), _get_auth_headers(),
                               to_json_text(Json{{"data", Json::object()}}), 15.0);
    std::string error;
    bool started = _one_shot(
        std::move(req),
        [this](const HttpResponse& r) {
            // Cleared before the signal goes out, so a listener may ask again from its handler
            // after a failure.
            _claim_key_pending = false;
            std::string key;
            Json body = r.code == 200 ? object_body(r) : Json();
            if (const Json* result = body.is_object() ? json_find(body, "result") : nullptr;
                result && result->is_object())
                key = json_str(*result, "key");
            if (!key.empty()) {
                // The key is registered with the log as a secret before it is stored or handed to
                // listeners.
                services_.log().add_secret(key);
                save_.dev_steam_key = key;
                save_.save_data();
            } else {
                _warn("clé non reçue (code " + std::to_string(r.code) + ")");
            }
            // Emitted on failure too, with an empty string, so a waiting listener always gets an
            // answer.
            steam_key_result.emit(key);
        },
        &error);
    // The handler will never run here, so the pending flag must be cleared by hand; left set, it
    // would block later requests.
    if (!started) {
        _claim_key_pending = false;
        _warn("demande de clé impossible: " + error);
        steam_key_result.emit("");
    }
}

}  // namespace velk
