// The run's score at run end (pool and daily board, with its waits), the global daily ranking's
// document through the day cycle, and the global read with the player's own row.
#include "engine/log.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "online/league_records.h"
#include "online/store_values.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "rules/meta_rules.h"

namespace velk {

// Sends a finished run's score to the player's pool, keeps one daily ranking document per score
// id, and reads that ranking back with the player's own row. A daily write goes straight to a
// patch once _last_global_date says the document is today's. Otherwise the document is read first,
// and the answer decides between a create, a delete and create, a patch, or nothing. The ranking
// read sends up to three requests that share one GlobalRead, and whichever finishes last fills the
// cache and emits the signal.
struct Firebase::GlobalRead {
    // Taken once when the read starts, so the query filter and the check of the player's own
    // document use the same day even if midnight passes before the answers arrive.
    std::string today;
    std::vector<RankingEntry> entries;
    int64_t count = 0;
    // Stays empty when the player's document is absent, unreadable or dated another day.
    std::optional<RankingEntry> mine;
    // Counts the requests that have answered or could not start: 3 means the read is complete, 4
    // that its result has been handed out.
    int finished = 0;
};

namespace {

constexpr int GLOBAL_TOP = 100;

// The caller supplies the id: the list takes it from the document's own field, the player's row
// from the score id that was requested. The rank is not filled in here.
RankingEntry global_entry(const Json& fields, std::string user_id) {
    RankingEntry e;
    e.user_id = std::move(user_id);
    e.player_name = league::clean_name(store::read_string(fields, "player_name"), "???");
    e.max_level = store::score_of(fields);
    return e;
}

}  // namespace

void Firebase::submit_run_score() {
    if (_speedrun_active()) return;
    // The cached rankings are dropped before the checks below, so the next view reads them again
    // even when this run sends no score. For the global one, clearing the flag is enough, since
    // fetch_global_rankings tests it before it uses the rows.
    _cached_pool_rankings_ready = false;
    _cached_pool_rankings.clear();
    _last_pool_rankings_fetch_ms = 0;
    _cached_global_ready = false;
    if (save_.simulations_completed < 1) {
        _log("Score non envoyé: simulations_completed=" +
             std::to_string(save_.simulations_completed));
        return;
    }
    if (save_.simulation_mode || save_.last_stand_mode) return;
    if (!is_authenticated) {
        _log("Pas authentifié, score non envoyé");
        return;
    }
    if (!_profile_loaded_ok || _resolving_yesterday) {
        // The count goes up before the test, so a maximum of N allows N waits and the next pass
        // gives up. Both ways out set it back to zero, which gives a later run its full number of
        // waits.
        if (++_submit_retries > SUBMIT_MAX_RETRIES) {
            _log("Profil/résolution toujours indisponible, score de cette run non envoyé");
            _submit_retries = 0;
            return;
        }
        _log("Profil ou résolution en attente, score différé (" + std::to_string(_submit_retries) +
             "/10)");
        // The whole method runs again after the wait, so the mode and sign-in checks are repeated
        // and the score is read only on the pass that gets through.
        _after(SUBMIT_RETRY_S, [this] { submit_run_score(); });
        return;
    }
    _submit_retries = 0;
    const auto* gm = services_.find<GameManager>();
    const double score = gm ? gm->get_pvp_score() : 0.0;
    _log("submit_run_score: score_id=" + _short(_get_score_id()) + " pool=" + current_pool_id +
         " pvp=" + GameManager::fmt_score(score) + " tier=" + std::to_string(pvp_tier) +
         " asc=" + (save_.ascension_active ? "true" : "false"));
    // Without a pool the player has to join one first. With a pool, _pool_score_exists decides
    // between updating the score already there and writing a first one.
    if (current_pool_id.empty())
        join_pool(true);
    else if (_pool_score_exists)
        _update_score(score);
    else
        _write_score_to_pool(score);
}

void Firebase::_write_global_ranking(double score) {
    if (!is_authenticated) return;
    const std::string today = _get_today_utc();
    // A score below the best recorded for today is dropped without a request; an equal one still
    // goes out. With a best of 120 today, 119 stops here and 120 continues. A best from another
    // day does not count.
    if (save_.daily_best_date == today && score < save_.daily_best_level) return;
    // Until a request has confirmed that the document carries today's date, its state is unknown
    // and it is read before anything is written.
    if (_last_global_date != today) return _sync_global_ranking(score, today, true);
    _patch_global_ranking(score, today);
}

// Reads the player's document and picks the write that fits it. allow_update is false when a
// refused patch led here: the document may still be created or replaced, but it is not patched
// again, which keeps patch and read from calling each other forever.
void Firebase::_sync_global_ranking(double score, const std::string& today, bool allow_update) {
    const std::string score_id = _get_score_id();
    if (!store::is_valid_account_id(score_id)) return;
    _document_request(HttpMethod::Get, store::document_path({"global_rankings", score_id}), nullptr,
                      [this, score, today, allow_update](const HttpResponse& r) {
                          if (r.code == 404) return _create_global_ranking(score, today);
                          Json doc = r.code == 200 ? league::body_json(r) : Json();
                          // Any other failure, or a body that is not an object, ends the attempt
                          // with nothing written. _last_global_date stays as it was, so a later
                          // score starts with a read again.
                          if (!doc.is_object()) {
                              _log("Erreur lecture global ranking: " + std::to_string(r.code));
                              return;
                          }
                          Json fields = store::fields_of(doc);
                          if (store::read_string(fields, "date") != today)
                              return _delete_then_create_global_ranking(score, today);
                          // The stored score is never lowered: with 150 in the document, 140
                          // changes nothing. The date is still noted, because the document is now
                          // known to be today's.
                          if (store::score_of(fields) >= score) {
                              _last_global_date = today;
                              _log("Global ranking du jour déjà au moins aussi haut");
                              return;
                          }
                          if (allow_update) return _patch_global_ranking(score, today);
                          _log("Global ranking du jour refusé, rien remplacé");
                      });
}

namespace {
// The user_id field holds the score id, with its _asc suffix during an ascension, so fetched rows
// can be compared directly with _get_score_id().
Json global_fields(const std::string& name, double score, const std::string& today,
                   const std::string& score_id) {
    return {{"fields",
             {{"player_name", store::string_value(name)},
              {"max_level", store::score_field(score)},
              {"date", store::string_value(today)},
              {"user_id", store::string_value(score_id)}}}};
}
}  // namespace

void Firebase::_patch_global_ranking(double score, const std::string& today) {
    const std::string score_id = _get_score_id();
    if (!store::is_valid_account_id(score_id)) return;
    Json body = global_fields(_get_submission_name(), score, today, score_id);
    // The mask names the same four fields that global_fields fills; a field added there must be
    // added here too, or the patch leaves it out.
    _document_request(HttpMethod::Patch,
                      store::document_path({"global_rankings", score_id}) +
                          store::update_mask({"player_name", "max_level", "date", "user_id"}),
                      &body, [this, score, today](const HttpResponse& r) {
                          if (r.code == 200) {
                              _log("Global ranking mis à jour");
                              _last_global_date = today;
                          } else if (r.code == 403) {
                              _log("Global ranking 403 PATCH, relecture du document");
                              // A refusal can mean that the document is not in the state assumed
                              // here, so it is read once more, this time without permission to
                              // patch.
                              _sync_global_ranking(score, today, false);
                          } else {
                              _log("Erreur global ranking: " + std::to_string(r.code));
                          }
                      });
}

void Firebase::_delete_then_create_global_ranking(double score, const std::string& today) {
    const std::string score_id = _get_score_id();
    _document_request(
        HttpMethod::Delete, store::document_path({"global_rankings", score_id}), nullptr,
        [this, score, today](const HttpResponse& r) {
            // A document that is already gone serves as well as one just deleted. Other codes stop
            // here, so no create is tried over a document that may still exist.
            if (r.code == 200)
                _log("Global ranking supprimé, recréation...");
            else if (r.code == 404)
                _log("Global ranking inexistant, création...");
            else
                return _log("Erreur suppression global ranking: " + std::to_string(r.code));
            _create_global_ranking(score, today);
        });
}

void Firebase::_create_global_ranking(double score, const std::string& today) {
    const std::string score_id = _get_score_id();
    if (!store::is_valid_account_id(score_id)) return;
    Json body = global_fields(_get_submission_name(), score, today, score_id);
    // The document id is set to the score id instead of being left to the service, so the later
    // read, patch and delete find the document by the same path.
    _document_request(HttpMethod::Post, "global_rankings?documentId=" + url_encode(score_id), &body,
                      [this, today](const HttpResponse& r) {
                          if (r.code == 200) {
                              _log("Global ranking recréé pour aujourd'hui");
                              _last_global_date = today;
                          } else {
                              _log("Erreur création global ranking: " + std::to_string(r.code));
                          }
                      });
}

void Firebase::fetch_global_rankings() {
    const std::string score_id = _get_score_id();
    if (!is_authenticated) {
        global_rankings_received.emit({}, score_id, 0);
        return;
    }
    const uint64_t now = services_.clock().ticks_msec();
    if (_cached_global_ready && now - _last_global_fetch_ms < RANKING_CACHE_MS) {
        // A copy, so that adding the player's row below leaves the cached list unchanged.
        std::vector<RankingEntry> rows = _cached_global_rankings;
        bool listed = false;
        for (const auto& e : rows)
            if (e.user_id == score_id) listed = true;
        if (!listed && !json_str(_cached_global_my_entry, "user_id").empty()) {
            RankingEntry e;
            e.user_id = json_str(_cached_global_my_entry, "user_id");
            e.player_name = json_str(_cached_global_my_entry, "player_name", "???");
            e.max_level = json_num(_cached_global_my_entry, "max_level");
            e.rank = json_int(_cached_global_my_entry, "rank", -100);
            rows.push_back(std::move(e));
        }
        global_rankings_received.emit(std::move(rows), score_id, _cached_global_total);
        return;
    }
    auto read = std::make_shared<GlobalRead>();
    read->today = _get_today_utc();
    Json day = store::field_filter("date", "EQUAL", store::string_value(read->today));
    // Each of the three answers ends here, whether it succeeded or failed. A failed request leaves
    // its part of the result empty but does not hold up the others.
    auto finish = [this, read] {
        ++read->finished;
        _global_check_done(read);
    };
    Json top = store::structured_query("global_rankings", day, "max_level", GLOBAL_TOP);
    bool top_sent = _document_request(
        HttpMethod::Post, ":runQuery", &top,
        [this, read, finish](const HttpResponse& r) {
            if (const auto* rows = league::digested_rows(r))
                read->entries.insert(read->entries.end(), rows->begin(), rows->end());
            else
                _log("Erreur fetch global top 100: " + std::to_string(r.code));
            finish();
        },
        answer_limits::rows(GLOBAL_TOP, answer_limits::RANKING_ROW),
        league::query_rows_digest(GLOBAL_TOP, [](const Json& doc) {
            Json fields = store::fields_of(doc);
            return global_entry(fields, store::read_string(fields, "user_id"));
        }));
    // The list stops at 100 rows, so the number of players comes from its own query: with 340
    // players today, the signal carries the top rows and a total of 340.
    Json count = store::count_query("global_rankings", day);
    bool count_sent =
        _document_request(HttpMethod::Post, ":runAggregationQuery", &count,
                          [this, read, finish](const HttpResponse& r) {
                              if (r.code == 200)
                                  read->count = store::aggregate_count(league::body_json(r));
                              else
                                  _log("Erreur fetch global count: " + std::to_string(r.code));
                              finish();
                          });
    // An invalid score id skips the request through the short circuit and is then counted as a
    // request that did not start.
    bool mine_sent =
        store::is_valid_account_id(score_id) &&
        _document_request(
            HttpMethod::Get, store::document_path({"global_rankings", score_id}), nullptr,
            [read, score_id, finish](const HttpResponse& r) {
                auto doc = league::answer_json(r);
                Json fields = doc ? store::fields_of(*doc) : Json::object();
                // The player's document may still be from an earlier day, as it is only replaced
                // when a new score is written. Such a score must not appear in today's ranking.
                if (doc && store::read_string(fields, "date") == read->today) {
                    read->mine = global_entry(fields, score_id);
                    read->mine->rank = -100;
                }
                finish();
            });
    // A request that could not start counts as finished, so the read still emits once.
    read->finished += (top_sent ? 0 : 1) + (count_sent ? 0 : 1) + (mine_sent ? 0 : 1);
    // If none of the three started, no callback would ever run, so the check is made here. If only
    // the count failed to start, finished is 1 now and the two answers bring it to 3.
    if (!top_sent || !count_sent || !mine_sent) _global_check_done(read);
}

void Firebase::_global_check_done(const std::shared_ptr<GlobalRead>& read) {
    if (read->finished != 3) return;
    // Moves the count past 3, so a further call for the same read returns above instead of
    // emitting twice.
    ++read->finished;
    const std::string score_id = _get_score_id();
    bool listed = false;
    for (const auto& e : read->entries)
        if (e.user_id == score_id) listed = true;
    // A player below the top still gets a row, added after the others; one already in the list is
    // not added again.
    if (!listed && read->mine) read->entries.push_back(*read->mine);
    _cached_global_rankings = read->entries;
    _cached_global_total = read->count;
    _cached_global_my_entry = Json::object();
    if (read->mine)
        _cached_global_my_entry = {{"user_id", read->mine->user_id},
                                   {"player_name", read->mine->player_name},
                                   {"max_level", read->mine->max_level},
                                   {"rank", read->mine->rank}};
    _cached_global_ready = true;
    // The cache age runs from the moment the read completes, not from when it was requested.
    _last_global_fetch_ms = services_.clock().ticks_msec();
    // Other players' names of the day's top, for the singularities.
    if (auto* meta = services_.find<MetaRules>()) meta->cache_global_top_names(read->entries);
    global_rankings_received.emit(read->entries, score_id, read->count);
}

}  // namespace velk
