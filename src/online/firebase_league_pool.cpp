// League pool membership: today's pool found or created, the first score with its build, the
// member count with its fallbacks, and the cleanup of a ghost score.
#include <algorithm>
#include <cmath>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "online/league_records.h"
#include "online/store_values.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk {

namespace {

// The whole stats must fit a signed 64-bit integer.
constexpr double WHOLE_STAT_CAP = 9.2e18;

// Converting a double outside the int64 range is undefined behaviour, and a clamp lets NaN
// through, so both are handled before the cast. 12.9 gives 12, -12.9 gives -12, and 1e30 or
// infinity gives the cap, which lies just under 2^63.
int64_t whole_stat(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int64_t>(std::trunc(std::clamp(v, -WHOLE_STAT_CAP, WHOLE_STAT_CAP)));
}

// Empty ids are dropped, so positions are not kept: {"a", "", "b"} is stored as two values, and no
// empty slot can be told from the result.
Json text_list(const std::vector<std::string>& ids) {
    Json values = Json::array();
    for (const auto& id : ids)
        if (!id.empty()) values.push_back(store::string_value(id));
    return store::array_value(std::move(values));
}

}  // namespace

// Answers on these two channels come to these fixed handlers, not to a callback given with each
// request. The join depends on both: the first handles the pool search, the second the first
// score.
void Firebase::_start_league() {
    _pool_http.bind(http_, [this](const HttpResponse& r) { _on_pool_response(r); });
    _score_http.bind(http_, [this](const HttpResponse& r) { _on_score_sent(r); });
}

// The pool search filters on this key and pool creation stores it, so both must take it from here
// for a pool to be found again. Being UTC, it does not depend on the device's time zone.
std::string Firebase::_get_today_utc() const {
    return date_key_from_unix(services_.clock().unix_seconds());
}

// Without a text service the key itself is shown. The division is added only when positive: a name
// "X" with division 2 gives "X 2", and with division 0 just "X".
std::string Firebase::get_tier_name(int64_t tier) const {
    std::string key(league::tier_league_key(tier));
    const auto* text = services_.find<TextLookup>();
    std::string name = text ? text->t(key) : key;
    int64_t division = league::tier_division(tier);
    return division > 0 ? name + " " + std::to_string(division) : name;
}

// False means nothing was sent and the bound handler will not run, so the caller must end its own
// flow. `error` then gives the reason for the log.
bool Firebase::_channel_post(HttpChannel& channel, const std::string& path, const Json& body,
                             std::string* error) {
    return channel.request(
        _request(HttpMethod::Post, _document_url(path), _get_auth_headers(), to_json_text(body)),
        error);
}

// A pool id reaches document paths; one read from a profile document is checked first.
bool Firebase::_has_valid_pool() const {
    return !current_pool_id.empty() && store::is_valid_account_id(current_pool_id);
}

// A join goes through a search, then a creation if no pool is open, then the first score if one
// was asked for. Each step starts from the previous one's answer, and each way out must clear
// `_join_pool_write_score`'s companion `_pool_join_pending`, or rankings asked for without a pool
// would get no reply.
void Firebase::join_pool(bool write_score) {
    if (_speedrun_active()) return;
    if (!is_authenticated) {
        _log("join_pool: pas authentifié");
        return;
    }
    if (!_profile_loaded_ok) {
        _log("join_pool bloqué (profil pas encore chargé)");
        return;
    }
    // Set before the busy check below, so a second call during a search replaces the flag that the
    // answer will read.
    _join_pool_write_score = write_score;
    _pool_score_exists = false;
    _pool_join_pending = true;
    const int64_t group = get_pool_group(pvp_tier);
    // An open pool is of the same tier group, dated today, unresolved and below capacity. The
    // creation body must keep writing these four fields in the same types, or new pools would not
    // match this search.
    Json where = store::and_filter({
        store::field_filter("tier_group", "EQUAL", store::integer_value(group)),
        store::field_filter("date", "EQUAL", store::string_value(_get_today_utc())),
        store::field_filter("resolved", "EQUAL", store::bool_value(false)),
        store::field_filter("count", "LESS_THAN", store::integer_value(POOL_CAPACITY)),
    });
    if (_pool_http.busy()) return;  // the search in flight answers with this join's flag
    std::string error;
    if (!_channel_post(_pool_http, ":runQuery",
                       store::structured_query("pools", std::move(where), {}, 1), &error)) {
        _warn("recherche de pool non envoyée: " + error);
        _pool_join_pending = false;
        // Whoever waits for a ranking still gets a reply, an empty one, when the search cannot be
        // sent.
        _cache_and_emit_rankings({}, 0);
        return;
    }
    _log("recherche d'une pool: groupe " + std::to_string(group) + ", palier " +
         std::to_string(pvp_tier));
}

void Firebase::_on_pool_response(const HttpResponse& r) {
    // A failed search does not lead to a creation: only a successful answer without a usable pool
    // does. Otherwise each network error could open one more pool.
    if (r.code != 200) {
        _log("Erreur recherche pool: " + std::to_string(r.code) + " " + _loggable(r.body));
        _pool_join_pending = false;
        _cache_and_emit_rankings({}, 0);
        return;
    }
    std::vector<Json> docs = store::query_documents(league::body_json(r));
    std::string pool_id = docs.empty() ? "" : store::document_id(docs.front());
    // The id becomes part of later document paths, so one that fails the check is treated like no
    // pool found.
    if (pool_id.empty() || !store::is_valid_account_id(pool_id)) {
        _log("aucune pool ouverte aujourd'hui: création");
        _create_pool();
        return;
    }
    current_pool_id = pool_id;
    _last_pool_rankings_fetch_ms = 0;  // the cache holds the read of the pool left behind
    _log("pool rejointe: " + pool_id + " (" +
         std::to_string(store::read_integer(store::fields_of(docs.front()), "count", 0)) +
         " membres)");
    if (auto* ach = services_.find<LeagueAchievements>()) ach->on_pool_joined(true);
    // When a score is to be written the join is not over: it stays pending until the score is
    // answered or cannot be sent, and the profile is then updated by the score's handler.
    if (_join_pool_write_score) {
        const auto* gm = services_.find<GameManager>();
        _write_score_to_pool(gm ? gm->get_pvp_score() : 0.0);
        return;
    }
    // Cleared before the fetch, since the join ends here without a score.
    _pool_join_pending = false;
    _update_profile();
    fetch_current_pool_rankings();
}

// The pool stores the creator's tier as well as the group, but the search looks only at the group,
// so players of different tiers in one group can share a pool.
void Firebase::_create_pool() {
    const int64_t tier = pvp_tier;
    Json body = {{"fields",
                  {{"tier", store::integer_value(tier)},
                   {"tier_group", store::integer_value(get_pool_group(tier))},
                   {"date", store::string_value(_get_today_utc())},
                   {"resolved", store::bool_value(false)},
                   {"count", store::integer_value(1)}}}};
    // This emits directly and does not go through the cache, so the cached ranking stays as it
    // was. Its total of -1 sets it apart from the 0 emitted when a search fails.
    auto failed = [this](int code) {
        _log("Erreur création pool: " + std::to_string(code));
        _pool_join_pending = false;
        pool_rankings_received.emit({}, _get_score_id(), -1);
    };
    bool sent =
        _document_request(HttpMethod::Post, "pools", &body, [this, failed](const HttpResponse& r) {
            std::string pool_id =
                r.code == 200 ? store::document_id(league::body_json(r)) : std::string();
            // A 200 answer without a usable id also ends as a failure, logged with code 200.
            if (pool_id.empty() || !store::is_valid_account_id(pool_id)) return failed(r.code);
            current_pool_id = pool_id;
            _last_pool_rankings_fetch_ms = 0;  // as for a pool joined
            _log("pool créée: " + pool_id);
            if (auto* ach = services_.find<LeagueAchievements>()) ach->on_pool_joined(true);
            // Same choice as for a pool found: with a score the join goes on, without one it ends
            // here.
            if (_join_pool_write_score) {
                const auto* gm = services_.find<GameManager>();
                _write_score_to_pool(gm ? gm->get_pvp_score() : 0.0);
            } else {
                _pool_join_pending = false;
                fetch_current_pool_rankings();
            }
            _update_profile();
        });
    // There is no response to take a code from, so 0 is logged.
    if (!sent) failed(0);
}

// The build goes with each score written to a pool, first or updated. Equipment and the simulation
// count come from the save, the rest from the game manager; without one, the stats are 0 and the
// attack list is empty.
Json Firebase::_get_build_data() const {
    const auto* gm = services_.find<GameManager>();
    // Takes a pointer to a member, so each stat below names its field once and shares the null
    // check.
    auto stat = [&](double GameManager::*field, double fallback) {
        return gm ? gm->*field : fallback;
    };
    // Stats held as doubles but stored as integers must pass through `whole_stat`; the chances and
    // percentages keep their fraction and are stored as doubles.
    Json f = {
        {"noyau", store::string_value(save_.equipped_noyau_id)},
        {"coeur", store::string_value(save_.equipped_coeur_id)},
        {"elements", text_list(save_.equipped_element_ids)},
        {"matrix", store::string_value(save_.equipped_matrix_id)},
        {"attacks", text_list(gm ? gm->unlocked_attacks : std::vector<std::string>{})},
        {"atk", store::integer_value(whole_stat(stat(&GameManager::atk, 0)))},
        {"def", store::integer_value(whole_stat(stat(&GameManager::def_stat, 0)))},
        {"hp", store::integer_value(whole_stat(stat(&GameManager::hp_stat, 0)))},
        {"luck", store::integer_value(whole_stat(stat(&GameManager::luck, 0)))},
        {"crit_chance", store::double_value(stat(&GameManager::crit_chance, 0))},
        {"crit_damage", store::double_value(stat(&GameManager::crit_damage, 0))},
        {"move_speed", store::double_value(stat(&GameManager::move_speed_percent, 0))},
        {"attack_speed", store::double_value(stat(&GameManager::attack_speed_percent, 0))},
        {"damage_pct", store::double_value(stat(&GameManager::damage_percent, 0))},
        {"resilience", store::double_value(stat(&GameManager::resilience_percent, 0))},
        {"projectiles", store::integer_value(gm ? gm->projectile_count : 0)},
        {"reality", store::integer_value(save_.simulations_completed)},
    };
    return store::map_value(std::move(f));
}

// Creates the player's score under the current pool, with the score id as document id. If that
// document already exists the server answers 409, and the handler turns the creation into an
// update.
void Firebase::_write_score_to_pool(double level) {
    const std::string score_id = _get_score_id();
    if (!_has_valid_pool() || !store::is_valid_account_id(score_id)) {
        _pool_join_pending = false;
        _cache_and_emit_rankings({}, 0);
        return;
    }
    Json body = {{"fields",
                  {{"player_name", store::string_value(_get_submission_name())},
                   {"max_level", store::score_field(level)},
                   {"user_id", store::string_value(score_id)},
                   {"build", _get_build_data()}}}};
    std::string error;
    const std::string path = store::document_path({"pools", current_pool_id, "scores"}) +
                             "?documentId=" + url_encode(score_id);
    if (!_channel_post(_score_http, path, body, &error)) {
        // Nothing answers a score that was never sent: the join ends here.
        _warn("score non envoyé: " + error);
        _pool_join_pending = false;
        fetch_current_pool_rankings();
        return;
    }
    // Follows as soon as the pool score has been sent, without waiting for its answer.
    _write_global_ranking(level);
}

// The server itself adds 1, so joins made at the same moment all count: from 7, two together give
// 9. If the commit fails or cannot be sent, the count is read and written back instead.
void Firebase::_increment_pool_count_from_server() {
    if (!_has_valid_pool()) return;
    // The current pool may change before the answer, and the fallback must count in the pool that
    // was joined.
    const std::string pool_id = current_pool_id;
    Json body = {
        {"writes", Json::array({{{"transform",
                                  {{"document", settings_.document_name_prefix() +
                                                    store::document_path({"pools", pool_id})},
                                   {"fieldTransforms",
                                    Json::array({{{"fieldPath", "count"},
                                                  {"increment", store::integer_value(1)}}})}}}}})}};
    bool sent = _document_request(HttpMethod::Post, ":commit", &body,
                                  [this, pool_id](const HttpResponse& r) {
                                      if (r.code == 200) {
                                          _log("compteur de pool incrémenté");
                                          return;
                                      }
                                      _increment_pool_count_legacy(pool_id);
                                  });
    if (!sent) _increment_pool_count_legacy(pool_id);
}

// Reads the count and writes it back plus one: 7 becomes 8, and a missing field, read as 0,
// becomes 1. If the read fails, the count is left alone.
void Firebase::_increment_pool_count_legacy(const std::string& pool_id) {
    _document_request(HttpMethod::Get, store::document_path({"pools", pool_id}), nullptr,
                      [this, pool_id](const HttpResponse& r) {
                          if (r.code != 200) return;
                          Json fields = store::fields_of(league::body_json(r));
                          _increment_pool_count(pool_id,
                                                store::read_integer(fields, "count", 0) + 1);
                      });
}

// The mask limits the write to `count`, so the pool's tier, date and resolved state are kept. The
// answer is only logged.
void Firebase::_increment_pool_count(const std::string& pool_id, int64_t count) {
    Json body = {{"fields", {{"count", store::integer_value(count)}}}};
    _document_request(HttpMethod::Patch,
                      store::document_path({"pools", pool_id}) + store::update_mask({"count"}),
                      &body, [this, count](const HttpResponse& r) {
                          _log("compteur de pool -> " + std::to_string(count) + " (code " +
                               std::to_string(r.code) + ")");
                      });
}

// The account the device left through a successful adoption: its before-adopt record names
// it. The save alone can name any account, so nothing else is cleaned as a ghost.
bool Firebase::_is_proven_previous_account(const std::string& id) const {
    auto text = services_.data().read(AUTH_BEFORE_ADOPT_PATH, ReadLimit::SETTINGS);
    if (!text) return false;
    auto parsed = parse_json(*text);
    return parsed && parsed.value->is_object() && json_str(*parsed.value, "user_id") == id;
}

// Runs once the player's new score exists in the pool. It reads the score left there by the
// previous account, takes it over if it is higher, then deletes it.
void Firebase::_cleanup_ghost_entry() {
    if (_previous_user_id.empty() || current_pool_id.empty()) return;
    const std::string old_id = _previous_user_id;
    const std::string pool_id = current_pool_id;
    // Cleared before the checks and the request, so one previous id is handled once, even when a
    // check refuses it.
    _previous_user_id.clear();
    if (!store::is_valid_account_id(old_id) || !store::is_valid_account_id(pool_id)) return;
    if (!_is_proven_previous_account(old_id)) {
        _log("fantôme " + _short(old_id) + " non nettoyé: compte jamais quitté par cet appareil");
        return;
    }
    _document_request(HttpMethod::Get, store::document_path({"pools", pool_id, "scores", old_id}),
                      nullptr, [this, pool_id, old_id](const HttpResponse& r) {
                          if (r.code == 404) {
                              _log("pas de fantôme dans la pool");
                              return;
                          }
                          if (r.code != 200) {
                              _log("lecture du fantôme en échec: " + std::to_string(r.code));
                              return;
                          }
                          double ghost = store::score_of(store::fields_of(league::body_json(r)));
                          const auto* gm = services_.find<GameManager>();
                          double mine = gm ? gm->get_pvp_score() : 0.0;
                          // The update writes to whatever pool is current, so it is skipped if the
                          // player has changed pool since the read. In the same pool, a ghost at
                          // 120 against 95 raises the score to 120; an equal one changes nothing.
                          if (ghost > mine && current_pool_id == pool_id) {
                              _log("score fantôme plus haut repris: " + std::to_string(ghost));
                              _update_score(ghost);
                          }
                          // Goes to the pool the ghost was read from, even if the player has since
                          // moved to another.
                          _delete_ghost_score(pool_id, old_id);
                      });
}

void Firebase::_delete_ghost_score(const std::string& pool_id, const std::string& old_id) {
    _document_request(HttpMethod::Delete,
                      store::document_path({"pools", pool_id, "scores", old_id}), nullptr,
                      [this](const HttpResponse& r) {
                          if (r.code == 200)
                              _log("score fantôme supprimé");
                          else
                              _log("Erreur suppression fantôme: " + std::to_string(r.code));
                      });
}

}  // namespace velk
