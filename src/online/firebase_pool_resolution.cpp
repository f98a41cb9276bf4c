// Yesterday's pool: the first client resolves it into one results document, every client pays
// its own player from that document, and the outcome is kept as the yesterday record.
#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "online/league_records.h"
#include "online/store_values.h"
#include "profile/save_manager.h"
#include "rules/endergy_economy.h"
#include "rules/game_manager.h"

namespace velk {

// What one check started with; answers of an older check find it outdated.
struct Firebase::PoolCheck {
    // Taken from _check_serial by incrementing it, so a later check has a higher serial and an
    // answer can tell that its own check was replaced.
    uint64_t serial = 0;
    // The mode at the start of the check. Pool, tier and yesterday record belong to one mode, so a
    // switch in the meantime makes the check outdated.
    bool asc = false;
    // A copy, because current_pool_id can be cleared or replaced while a request is on its way.
    std::string pool_id;
};

namespace {

// Used both for the page size asked of the store and for the size limit of the answer, so the two
// stay in step.
constexpr int SCORES_PAGE_SIZE = 300;
// A client-written result pays a percent of the reward base; above this it is an absolute
// amount, which only documents written by the backend itself carry.
constexpr int64_t MAX_REWARD_PERCENT = 50;

// A listed score with its document's id, which orders equal scores.
struct ListedScore {
    std::string document_id;
    RankingEntry entry;
};

// One page of a pool's score listing as its digest reads it.
struct ScorePage {
    std::vector<ListedScore> entries;
    // Empty on the last page, which is what ends the listing.
    std::string next_token;
};

// A page of 200 whose body is an object; any other answer leaves `parsed` empty.
void digest_score_page(HttpResponse& r) {
    if (r.code != 200) return;
    auto page = parse_json(r.body);
    if (!page || !page.value->is_object()) return;
    ScorePage out;
    if (const Json* docs = json_find(*page.value, "documents"); docs && docs->is_array())
        for (const Json& d : *docs)
            if (d.is_object())
                out.entries.push_back({store::document_id(d), league::pool_score_entry(d)});
    out.next_token = json_str(*page.value, "nextPageToken");
    r.parsed = std::move(out);
}

// The stored results of a pool as their digest reads them: a 200 whose body is an object.
struct StoredResults {
    Json rows = Json::array();
    // Decides how far the rows are believed: when true, _apply_my_rewards takes the rank from a
    // row and works out the percent and the promotion itself.
    bool client_written = false;
};

// Unwraps the store's typed values, from `rankings` to `mapValue` to `fields`, into plain rows, so
// that _apply_my_rewards reads the same shape here as from rows this client has just built.
void digest_stored_results(HttpResponse& r) {
    if (r.code != 200) return;
    auto doc = parse_json(r.body);
    if (!doc || !doc.value->is_object()) return;
    Json fields = store::fields_of(*doc.value);
    StoredResults out;
    for (const Json& v : store::read_array(fields, "rankings")) {
        const Json* map = json_find(v, "mapValue");
        const Json* f = map ? json_find(*map, "fields") : nullptr;
        // A value without a usable map still gives a row, built from an empty object: the number
        // of rows is the player count that rank_tier receives, so dropping one would shift the
        // bands.
        out.rows.push_back(league::result_from_map(f && f->is_object() ? *f : Json::object()));
    }
    // _write_results_and_resolve puts the resolver's account id in this field, so a non-empty
    // value marks a document written by a client.
    out.client_written = !store::read_string(fields, "resolved_by").empty();
    r.parsed = std::move(out);
}

// The paged listing of a pool's score documents; `done(ok, entries)` runs once.
struct ScoreListing {
    std::vector<ListedScore> entries;
    std::function<void(bool, std::vector<ListedScore>)> done;
    // Asks for the page of the given token, empty for the first one. It is kept in the listing so
    // that the answer to one page can ask for the next.
    std::function<void(const std::string&)> fetch;
};

}  // namespace

// Asked again when answers arrive, before the save or the profile changes: a newer check, a mode
// switch or a speedrun started since then each make the check outdated.
bool Firebase::_check_is_current(const PoolCheck& check) const {
    return check.serial == _check_serial && check.asc == save_.ascension_active &&
           !_speedrun_active();
}

// Ends a check; an outdated one leaves the flag to the check that replaced it.
void Firebase::_end_check(const PoolCheck& check) {
    // With _check_serial at 5, the end of check 4 changes nothing and check 5 keeps its flag.
    if (check.serial == _check_serial) _resolving_yesterday = false;
}

// Gives the pool up without a reward and looks for a new one. An outdated check must not do this,
// since current_pool_id may by then belong to the other mode.
void Firebase::_abandon_pool(const PoolCheck& check) {
    _results_retry_done = false;
    if (!_check_is_current(check)) return _end_check(check);
    // Cleared before the update, because _update_profile writes current_pool_id as it stands and
    // would otherwise store the abandoned pool again.
    current_pool_id.clear();
    _update_profile();
    _resolving_yesterday = false;
    join_pool(false);
}

// Works through local guards first, then reads the pool document. A resolved pool goes to
// _read_results, an unresolved one of an earlier day to _resolve_pool, and both paths meet in
// _apply_my_rewards.
void Firebase::check_yesterday_pool() {
    if (_speedrun_active()) return;
    // The fields still hold the other mode's record. They are reset before the load because
    // _load_yesterday_data returns early on an empty record and would leave the old values
    // standing.
    if (_yesterday_is_asc != save_.ascension_active) {
        _reset_yesterday_fields();
        _load_yesterday_data();
    }
    if (save_.simulations_completed < 1 || !is_authenticated) return;
    // current_pool_id comes from the loaded profile. Before that, an empty id would pass for "no
    // pool" and the player would join a new one while the stored pool still awaits its reward.
    if (!_profile_loaded_ok) {
        _log("check_yesterday_pool bloqué (profil pas encore chargé)");
        return;
    }
    // One check at a time: two running side by side could both reach the payment for the same
    // pool.
    if (_resolving_yesterday) return;
    if (current_pool_id.empty()) {
        _log("Pas de pool précédente, tentative de rejoindre une pool");
        join_pool(false);
        return;
    }
    if (!_has_valid_pool()) {
        _warn("identifiant de pool illisible: pool abandonnée");
        current_pool_id.clear();
        _update_profile();
        join_pool(false);
        return;
    }
    // The reward is saved locally before the profile update is sent. If that update is lost, the
    // next load brings the paid pool's id back, and this comparison stops a second payment.
    if (current_pool_id == save_.last_rewarded_pool_id) {
        _log("Pool déjà récompensée localement, nettoyage du profil serveur");
        current_pool_id.clear();
        _update_profile();
        join_pool(false);
        return;
    }
    // From here on each way out has to clear this flag, through _end_check, _abandon_pool or the
    // end of _apply_my_rewards; left set, it would block later checks.
    _resolving_yesterday = true;
    _resolving_mode_asc = save_.ascension_active;
    PoolCheck check{++_check_serial, save_.ascension_active, current_pool_id};
    // Taken before the request and carried into the answer, so a check that runs across midnight
    // still treats the pool of the day it began as today's.
    const std::string today = _get_today_utc();
    _log("Vérification de la pool précédente: " + check.pool_id);
    bool sent = _document_request(
        HttpMethod::Get, store::document_path({"pools", check.pool_id}), nullptr,
        [this, check, today](const HttpResponse& r) {
            // A missing document cannot come back with results, so the pool is dropped. Other
            // failures below keep current_pool_id and leave the pool for a later check.
            if (r.code == 404) {
                _log("Pool précédente introuvable (supprimée), on repart sur une nouvelle pool");
                return _abandon_pool(check);
            }
            Json doc = r.code == 200 ? league::body_json(r) : Json();
            if (r.code != 200 || !doc.is_object()) {
                _log("Erreur lecture pool: " + std::to_string(r.code));
                return _end_check(check);
            }
            Json fields = store::fields_of(doc);
            std::string date = store::read_string(fields, "date");
            if (date.empty()) {
                _log("Pool précédente sans date");
                return _end_check(check);
            }
            if (date == today) {
                _log("Pool actuelle est d'aujourd'hui, pas de résultats à récupérer");
                return _end_check(check);
            }
            // Days in this form sort as text. A pool of a later day than the device's (a clock
            // set back or lagging) is still live: resolving it would freeze its results.
            if (date > today) {
                _log("Pool datée du " + date + ", après aujourd'hui (" + today +
                     "): horloge de l'appareil en retard, pool gardée");
                return _end_check(check);
            }
            // The flag is a shortcut, not the proof: results may exist while it is still false,
            // and then the write in _write_results_and_resolve answers 409 and leads to the same
            // reading.
            if (store::read_bool(fields, "resolved")) {
                _log("Pool précédente déjà résolue, lecture des résultats...");
                _read_results(check);
            } else {
                _log("Pool précédente non résolue, résolution...");
                _resolve_pool(check);
            }
        });
    if (!sent) _end_check(check);
}

// Lists the scores page by page, sorts them, gives each a rank and a band, and passes the rows on
// to be written. Nothing is stored until the listing is complete.
void Firebase::_resolve_pool(const PoolCheck& check) {
    auto listing = std::make_shared<ScoreListing>();
    listing->done = [this, check](bool ok, std::vector<ListedScore> entries) {
        // One failed page gives up the whole listing, because ranks worked out from part of the
        // players would be frozen in the document that everyone is paid from.
        if (!ok) {
            _log("Erreur lecture scores pool — nouvel essai plus tard");
            return _end_check(check);
        }
        // Equal scores stand in the order the pool's ranking shows them: the store's query by
        // score, highest first, puts them by document id from the last.
        std::sort(entries.begin(), entries.end(), [](const ListedScore& a, const ListedScore& b) {
            // Levels 12, 15 and 12 with the ids a, b and c come out as b, c, a.
            if (a.entry.max_level != b.entry.max_level)
                return a.entry.max_level > b.entry.max_level;
            return a.document_id > b.document_id;
        });
        const auto n = static_cast<int64_t>(entries.size());
        Json rows = Json::array();
        for (int64_t i = 0; i < n; ++i) {
            RankingEntry& e = entries[static_cast<size_t>(i)].entry;
            // Ranks start at 1 and have no gaps or ties: equal levels still get different ranks,
            // by their sorted place.
            e.rank = i + 1;
            const int64_t band = rank_tier(e.rank, n);
            // The row holds a percent, not an amount, since each client applies it to its own
            // reward base. Only band 1 is promoted.
            rows.push_back(league::result_entry(e, tier_reward_pct(band), band == 1));
        }
        _write_results_and_resolve(check, std::move(rows));
    };
    const std::string base = store::document_path({"pools", check.pool_id, "scores"}) +
                             "?pageSize=" + std::to_string(SCORES_PAGE_SIZE);
    // The page function holds the listing weakly; each request in flight holds it strongly.
    listing->fetch = [this, weak = std::weak_ptr<ScoreListing>(listing),
                      base](const std::string& token) {
        // This function is a member of the listing, so a strong pointer in it would form a cycle
        // that is never freed. The lock holds on the first call through the local `listing`, and
        // later through the `l` of the answer that asks for the next page.
        auto l = weak.lock();
        if (!l) return;
        std::string path = base + (token.empty() ? "" : "&pageToken=" + url_encode(token));
        bool sent = _document_request(
            HttpMethod::Get, path, nullptr,
            [this, l](const HttpResponse& r) {
                if (r.code != 200) {
                    _log("Erreur page scores pool: " + std::to_string(r.code));
                    return l->done(false, {});
                }
                const auto* page = std::any_cast<ScorePage>(&r.parsed);
                if (!page) return l->done(true, std::move(l->entries));
                // Tested before the insert, so the list never grows past the limit. A pool above
                // it is refused rather than cut, as a cut list would give false ranks.
                if (l->entries.size() + page->entries.size() > answer_limits::MAX_POOL_SCORES) {
                    _log("Erreur page scores pool: plus de " +
                         std::to_string(answer_limits::MAX_POOL_SCORES) + " scores");
                    return l->done(false, {});
                }
                l->entries.insert(l->entries.end(), page->entries.begin(), page->entries.end());
                if (page->next_token.empty()) return l->done(true, std::move(l->entries));
                // The next page is asked for only after this one is stored, so there is one
                // request at a time and the entries keep the order of the pages.
                l->fetch(page->next_token);
            },
            answer_limits::rows(SCORES_PAGE_SIZE, answer_limits::SCORE_ROW), &digest_score_page);
        // Goes through `done` like a failed answer, so that the check is ended and its flag
        // released.
        if (!sent) l->done(false, {});
    };
    listing->fetch("");
}

// Creates the results under the fixed id `rankings`. The store refuses to create a document that
// exists, so among several clients resolving together exactly one write succeeds and the others
// get 409.
void Firebase::_write_results_and_resolve(const PoolCheck& check, Json entries) {
    Json maps = Json::array();
    // Built before `entries` moves into the callback below, which needs the plain rows to pay from
    // without reading the document back.
    for (const Json& e : entries) maps.push_back(league::result_map_value(e));
    Json body = {{"fields",
                  {{"rankings", store::array_value(std::move(maps))},
                   {"resolved_by", store::string_value(user_id)}}}};
    bool sent = _document_request(
        HttpMethod::Post,
        store::document_path({"pools", check.pool_id, "results"}) + "?documentId=rankings", &body,
        [this, check, entries = std::move(entries)](const HttpResponse& r) {
            if (r.code == 200) {
                // Marked only once the results exist: a resolved pool without them would send
                // other clients to _read_results, where the 404 makes them abandon the pool
                // unpaid.
                _mark_pool_resolved(check.pool_id);
                // Passed as client-written, so this client's own reward follows the same rule as
                // that of a client reading the document.
                return _apply_my_rewards(check, entries, true);
            }
            // The flag is set here too, because the client that created the results may have
            // stopped before its own mark. Setting it twice does no harm.
            if (r.code == 409) {
                // Another client resolved first: everyone pays from its document.
                _mark_pool_resolved(check.pool_id);
                return _read_results(check);
            }
            _log("Erreur écriture résultats: " + std::to_string(r.code) +
                 " — nouvel essai plus tard");
            _end_check(check);
        },
        // The store answers with the document it created, which is not read.
        answer_limits::rows(answer_limits::MAX_POOL_SCORES, answer_limits::RESULT_ROW));
    if (!sent) _end_check(check);
}

// The mask limits the patch to `resolved`; without it the patch would replace the document's
// fields and lose `date`. The answer is ignored, since a lost mark only sends the next client
// through the 409 path.
void Firebase::_mark_pool_resolved(const std::string& pool_id) {
    Json body = {{"fields", {{"resolved", store::bool_value(true)}}}};
    _document_request(HttpMethod::Patch,
                      store::document_path({"pools", pool_id}) + store::update_mask({"resolved"}),
                      &body, [](const HttpResponse&) {});
}

// Reached from a pool already marked resolved, from a 409 and from the delayed reread, each time
// with the check it began with.
void Firebase::_read_results(const PoolCheck& check) {
    bool sent = _document_request(
        HttpMethod::Get, store::document_path({"pools", check.pool_id, "results", "rankings"}),
        nullptr, [this, check](const HttpResponse& r) {
            if (r.code == 404) {
                _log("Résultats introuvables (pool nettoyée), abandon de la pool");
                return _abandon_pool(check);
            }
            const auto* stored = std::any_cast<StoredResults>(&r.parsed);
            // Empty after a failed request or an unreadable body. The check ends but the pool id
            // stays, so a later check can read again.
            if (!stored) return _end_check(check);
            _apply_my_rewards(check, stored->rows, stored->client_written);
        },
        answer_limits::rows(answer_limits::MAX_POOL_SCORES, answer_limits::RESULT_ROW),
        &digest_stored_results);
    if (!sent) _end_check(check);
}

// Where both paths end: finds the player's row, pays, promotes, records the outcome and leaves the
// pool. The test at the top comes before any change, so an outdated check leaves save and profile
// as they were.
void Firebase::_apply_my_rewards(const PoolCheck& check, const Json& results, bool client_written) {
    if (!_check_is_current(check)) {
        _log("Mode changé pendant la résolution, récompense différée");
        return _end_check(check);
    }
    // Kept from before the promotion: a player promoted from tier 3 to 4 gets a record and a
    // signal with tier 3, the one the pool was played in.
    const int64_t tier = pvp_tier;
    const std::string score_id = _get_score_id();
    const Json* mine = nullptr;
    for (const Json& e : results)
        if (json_str(e, "user_id") == score_id) {
            mine = &e;
            break;
        }
    if (!mine) {
        _log("Pas trouvé dans les résultats");
        // The first miss earns a single reread, the second abandons the pool. The flag is cleared
        // once the pool is paid or abandoned, so the next pool has its own reread.
        if (!_results_retry_done) {
            _results_retry_done = true;
            _log(
                "Relecture des résultats dans 8 s (classement peut-être en cours de réparation "
                "côté serveur)");
            // _resolving_yesterday stays set during the wait, so no other check starts on this
            // pool in between.
            _after(RESULTS_REREAD_S, [this, check] {
                if (_check_is_current(check) && current_pool_id == check.pool_id)
                    return _read_results(check);
                _results_retry_done = false;
                _end_check(check);
            });
            return;
        }
        return _abandon_pool(check);
    }

    const auto n = static_cast<int64_t>(results.size());
    const int64_t rank = json_int(*mine, "rank");
    int64_t reward = json_int(*mine, "endergy_reward");
    bool promoted = json_bool(*mine, "promoted");
    // A client writes only the band of each rank: from a client's document the rank alone is
    // taken, so its resolver cannot hand out absolute amounts or promotions.
    if (client_written) {
        // The same two steps as in _resolve_pool, with the number of rows as the player count, so
        // a document written by that code gives the same percent and promotion again.
        const int64_t band = rank_tier(rank, n);
        reward = tier_reward_pct(band);
        promoted = band == 1;
    }
    // With a base of 200, a reward of 15 pays 200 * 15 / 100 = 30. With a base of 5, a reward of
    // 10 gives 0.5, cut to 0 and raised to 1. A reward of 80 is above the percent limit and is
    // paid as 80.
    int64_t amount = reward;
    if (reward <= MAX_REWARD_PERCENT) {
        // Without the economy service the base is 0, and the minimum below still pays 1.
        const auto* economy = services_.find<EndergyEconomy>();
        const auto base = static_cast<double>(
            economy ? economy->endergy_reward_base_cost(ENDERGY_PVP_BASE_INFINITE) : 0);
        amount = std::max<int64_t>(
            1, static_cast<int64_t>(std::trunc(base * static_cast<double>(reward) / 100.0)));
    }
    save_.endergy_log_hint = "recompense_pool";
    save_.endergy =
        std::min(SaveManager::ENDERGY_MAX, save_.endergy.value() + static_cast<double>(amount));
    // Goes into the same save as the endergy, so the payment and the mark that prevents a second
    // one are stored together.
    save_.last_rewarded_pool_id = check.pool_id;
    save_.save_data();

    if (promoted && pvp_tier < PVP_MAX_TIER) {
        ++pvp_tier;
        if (auto* ach = services_.find<LeagueAchievements>()) ach->on_pvp_tier(pvp_tier, true);
    }
    // Runs without a promotion too, and so also collects items of tiers reached earlier that are
    // not yet owned.
    _grant_pvp_eternals();

    yesterday_results = results;
    yesterday_rank = rank;
    yesterday_endergy = static_cast<double>(amount);
    // 0 stands for a reward that was an absolute amount and has no percent to show.
    yesterday_endergy_pct = reward <= MAX_REWARD_PERCENT ? static_cast<double>(reward) : 0.0;
    yesterday_promoted = promoted;
    yesterday_tier = tier;
    has_yesterday_data = !results.empty();
    yesterday_seen = false;
    _save_yesterday_data();

    // Comes after the promotion, so that one profile update carries both the new tier and the
    // empty pool id.
    current_pool_id.clear();
    _update_profile();
    _log("Récompenses: rang " + std::to_string(rank) + "/" + std::to_string(n) + " — +" +
         std::to_string(amount) + " endergy" + (promoted ? " — promu!" : ""));
    // Emitted once save, tier and yesterday record hold the outcome, so a listener reads settled
    // values, and before the next pool is joined.
    rewards_received.emit(results, rank, amount, promoted, tier);
    _results_retry_done = false;
    _resolving_yesterday = false;
    join_pool(false);
}

void Firebase::_grant_pvp_eternals() {
    auto* gm = services_.find<GameManager>();
    if (!gm) return;
    for (const auto& reward : league::PVP_ETERNAL_REWARDS) {
        // Skips rather than stops, so the reward table does not have to be sorted by tier.
        if (reward.tier > pvp_tier) continue;
        const std::string id(reward.id);
        // An id the catalogue does not hold is skipped; collecting ignores what is owned.
        if (reward.matrix) {
            if (auto matrix = gm->_all_matrices.get(id)) gm->collect_matrix(matrix);
        } else if (auto item = gm->_all_equipment.get(id); item && !gm->has_equipment(id)) {
            gm->collect_equipment(item);
        }
    }
}

// ---- Yesterday record

void Firebase::_reset_yesterday_fields() {
    yesterday_results = Json::array();
    yesterday_rank = 0;
    yesterday_endergy = 0.0;
    yesterday_endergy_pct = 0.0;
    yesterday_tier = 0;
    yesterday_promoted = false;
    has_yesterday_data = false;
    // With no record there is nothing to show, so it counts as seen; a paid reward sets this to
    // false.
    yesterday_seen = true;
}

// Writes the keys that _load_yesterday_data reads; a key added here needs its counterpart there.
// Both endergy numbers lose any fraction.
void Firebase::_save_yesterday_data() {
    save_.yesterday_pool_data = {{"results", yesterday_results},
                                 {"rank", yesterday_rank},
                                 {"endergy", static_cast<int64_t>(yesterday_endergy)},
                                 {"endergy_pct", static_cast<int64_t>(yesterday_endergy_pct)},
                                 {"promoted", yesterday_promoted},
                                 {"tier", yesterday_tier},
                                 {"seen", yesterday_seen}};
    _yesterday_is_asc = save_.ascension_active;
    save_.save_data();
}

void Firebase::_load_yesterday_data() {
    // Set before the early return, so a mode without a record still counts as loaded and is not
    // loaded again at each check.
    _yesterday_is_asc = save_.ascension_active;
    const Json& data = save_.yesterday_pool_data;
    if (!data.is_object() || data.empty()) return;
    Json results = Json::array();
    if (const Json* rows = json_find(data, "results"); rows && rows->is_array())
        for (const Json& row : *rows)
            if (row.is_object()) results.push_back(league::normalized_result(row));
    yesterday_results = std::move(results);
    yesterday_rank = json_int(data, "rank");
    yesterday_endergy = static_cast<double>(json_int(data, "endergy"));
    yesterday_endergy_pct = static_cast<double>(json_int(data, "endergy_pct"));
    yesterday_tier = json_int(data, "tier");
    yesterday_promoted = json_bool(data, "promoted");
    has_yesterday_data = !yesterday_results.empty();
    // A record without this key counts as seen, so it is not announced as new.
    yesterday_seen = json_bool(data, "seen", true);
}

void Firebase::mark_yesterday_seen() {
    if (yesterday_seen || _speedrun_active()) return;
    yesterday_seen = true;
    // Saved only when there is a record; otherwise marking would write an empty one into the save.
    if (has_yesterday_data) _save_yesterday_data();
}

}  // namespace velk
