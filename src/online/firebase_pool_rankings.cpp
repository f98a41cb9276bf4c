// The current pool's ranking (top 50, size, own row) with its 30-second cache, the replies to
// the player's pool score, and renames in every ranking.
#include "engine/log.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "online/league_records.h"
#include "online/store_values.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk {

namespace {
// The rows a pool read asks for, and all it keeps of an answer, whatever that holds.
constexpr int POOL_TOP = 50;
}  // namespace

// Holds one read shared by its callbacks. The pool id is fixed at the start, so the player's own
// row is looked up in the same pool as the top rows even if the current pool changes meanwhile.
struct Firebase::PoolRead {
    std::string pool_id;
    std::vector<RankingEntry> entries;
    int64_t count = 0;
    int finished = 0;
};

// Empty results from a failed join are cached here too, and replace the previous ranking. The list
// is copied into the cache first, then moved into the signal; the reverse order would cache an
// emptied list.
void Firebase::_cache_and_emit_rankings(std::vector<RankingEntry> rankings, int64_t total) {
    _cached_pool_rankings = rankings;
    _cached_pool_total = total;
    _cached_pool_rankings_ready = true;
    _last_pool_rankings_fetch_ms = services_.clock().ticks_msec();
    pool_rankings_received.emit(std::move(rankings), _get_score_id(), total);
}

// Answers from the cache when it is fresh, otherwise with two parallel requests, for the top rows
// and the count, which meet in `_pool_check_done`.
void Firebase::fetch_current_pool_rankings() {
    if (!is_authenticated || !_has_valid_pool()) {
        if (_pool_join_pending) return;  // the join answers when it ends
        _cache_and_emit_rankings({}, 0);
        return;
    }
    const uint64_t now = services_.clock().ticks_msec();
    // A zero time is how other methods force a new read, and it needs its own test: with the clock
    // at 12000 ms, an age counted from 0 would still look fresh for a 30-second cache.
    if (_cached_pool_rankings_ready && _last_pool_rankings_fetch_ms != 0 &&
        now - _last_pool_rankings_fetch_ms < RANKING_CACHE_MS) {
        pool_rankings_received.emit(_cached_pool_rankings, _get_score_id(), _cached_pool_total);
        return;
    }
    auto read = std::make_shared<PoolRead>();
    read->pool_id = current_pool_id;
    // Both queries are posted under the pool's own document, so "scores" means this pool's scores
    // only.
    const std::string pool_path = store::document_path({"pools", read->pool_id});
    Json top = store::structured_query("scores", nullptr, "max_level", POOL_TOP);
    bool top_sent = _document_request(
        HttpMethod::Post, pool_path + ":runQuery", &top,
        [this, read](const HttpResponse& r) {
            if (const auto* rows = league::digested_rows(r))
                read->entries.insert(read->entries.end(), rows->begin(), rows->end());
            else
                _log("Erreur fetch pool top 50: " + std::to_string(r.code));
            ++read->finished;
            _pool_check_done(read);
        },
        answer_limits::rows(POOL_TOP, answer_limits::SCORE_ROW),
        league::query_rows_digest(POOL_TOP, &league::pool_score_entry));
    Json count = store::count_query("scores");
    bool count_sent =
        _document_request(HttpMethod::Post, pool_path + ":runAggregationQuery", &count,
                          [this, read](const HttpResponse& r) {
                              if (r.code == 200)
                                  read->count = store::aggregate_count(league::body_json(r));
                              else
                                  _log("Erreur fetch pool count: " + std::to_string(r.code));
                              // Counted whatever the code, so a failed count cannot hold back the
                              // rows.
                              ++read->finished;
                              _pool_check_done(read);
                          });
    // A request that could not start counts as finished, so the read still emits once.
    read->finished += (top_sent ? 0 : 1) + (count_sent ? 0 : 1);
    // Needed when neither request started, since no callback would then make the check.
    if (!top_sent || !count_sent) _pool_check_done(read);
}

void Firebase::_pool_check_done(const std::shared_ptr<PoolRead>& read) {
    // The first half to end finds 1 and returns; the second finds 2 and goes on.
    if (read->finished != 2) return;
    ++read->finished;  // later calls find it complete
    const std::string score_id = _get_score_id();
    bool listed = false;
    for (const auto& e : read->entries)
        if (e.user_id == score_id) listed = true;
    if (listed || user_id.empty() || !store::is_valid_account_id(score_id))
        return _finish_pool_read(read);
    bool sent = _document_request(
        HttpMethod::Get, store::document_path({"pools", read->pool_id, "scores", score_id}),
        nullptr, [this, read, score_id](const HttpResponse& r) {
            // A body that is not a document adds no row: it is a failed read.
            if (auto doc = league::answer_json(r); doc && doc->is_object()) {
                RankingEntry e = league::pool_score_entry(*doc);
                // The id the document was asked by replaces the one in its fields, so the row is
                // sure to match the score id emitted with the ranking.
                e.user_id = score_id;
                e.rank = -50;
                read->entries.push_back(std::move(e));
            }
            _finish_pool_read(read);
        });
    if (!sent) _finish_pool_read(read);
}

void Firebase::_finish_pool_read(const std::shared_ptr<PoolRead>& read) {
    // If the count failed or is 0, the rows held give the size: 12 rows and no count give 12.
    int64_t size = read->count > 0 ? read->count : static_cast<int64_t>(read->entries.size());
    _cache_and_emit_rankings(std::move(read->entries), size);
}

// Ends the join, whatever the code. A 200 means a new member, a 409 one who already has a score in
// this pool; other codes are logged and the ranking is shown as it stands.
void Firebase::_on_score_sent(const HttpResponse& r) {
    _pool_join_pending = false;
    if (r.code == 200) {
        _pool_score_exists = true;
        _log("Score envoyé! (nouveau joueur dans la pool)");
        // The cleanup may raise the player's score with an update, so it waits until that score
        // has been created.
        _cleanup_ghost_entry();
        _increment_pool_count_from_server();
        _update_profile();
        // Skips the cache, so the ranking is read again with the new score in it.
        _last_pool_rankings_fetch_ms = 0;
        fetch_current_pool_rankings();
        return;
    }
    // The document already exists, so the score is updated and the member count is left alone:
    // this player is not a new member.
    if (r.code == 409) {
        _pool_score_exists = true;
        const auto* gm = services_.find<GameManager>();
        _update_score(gm ? gm->get_pvp_score() : 0.0);
        return;
    }
    _log("Erreur envoi score: " + std::to_string(r.code) + " - " + _loggable(r.body));
    fetch_current_pool_rankings();
}

// The mask must match the body: a masked field missing from the body would be erased, and a body
// field outside the mask would be ignored. `user_id` is in neither, so it stays as created.
void Firebase::_update_score(double level) {
    const std::string score_id = _get_score_id();
    if (!_has_valid_pool() || !store::is_valid_account_id(score_id)) {
        fetch_current_pool_rankings();
        return;
    }
    Json body = {{"fields",
                  {{"player_name", store::string_value(_get_submission_name())},
                   {"max_level", store::score_field(level)},
                   {"build", _get_build_data()}}}};
    bool sent = _document_request(
        HttpMethod::Patch,
        store::document_path({"pools", current_pool_id, "scores", score_id}) +
            store::update_mask({"max_level", "player_name", "build"}),
        &body, [this](const HttpResponse& r) {
            if (r.code == 200)
                _log("Score mis à jour!");
            else if (r.code == 403)
                _log("Score non mis à jour (run inférieure au meilleur score)");
            else
                _log("Erreur update score: " + std::to_string(r.code) + " - " + _loggable(r.body));
            // The answer may come after a newer read: this one must go to the
            // store.
            _last_pool_rankings_fetch_ms = 0;
            fetch_current_pool_rankings();
        });
    if (!sent) return fetch_current_pool_rankings();  // the daily board follows a sent write only
    _write_global_ranking(level);
}

void Firebase::update_player_name_in_all_pools() {
    if (!is_authenticated || !store::is_valid_account_id(user_id)) return;
    struct Id {
        std::string id;
        std::string name;
    };
    // An account can have entries under two ids, the plain one and one ending in "_asc" whose name
    // carries a star. Both are renamed each time; the one that does not exist is refused by the
    // precondition.
    for (const Id& who : {Id{user_id, player_name}, Id{user_id + "_asc", "★ " + player_name}}) {
        Json body = {{"fields", {{"player_name", store::string_value(who.name)}}}};
        // The precondition keeps a rename from creating an entry without a score.
        const std::string query =
            store::update_mask({"player_name"}) + "&currentDocument.exists=true";
        std::vector<std::vector<std::string>> paths = {{"global_rankings", who.id},
                                                       {"ls_scores", who.id}};
        // The pool entry is added only when there is a usable pool id, since that id becomes part
        // of the path.
        if (_has_valid_pool())
            paths.insert(paths.begin(), {"pools", current_pool_id, "scores", who.id});
        // Each rename stands alone and its answer is ignored: a refusal is normal for a board
        // where the player has no entry, and must not stop the others.
        for (const auto& path : paths)
            _document_request(HttpMethod::Patch, store::document_path(path) + query, &body,
                              [](const HttpResponse&) {});
    }
}

}  // namespace velk
