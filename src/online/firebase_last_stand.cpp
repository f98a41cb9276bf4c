// The all-time last-stand ranking `ls_scores`: the stand record compared before it is written,
// kept pending over failures (three attempts), and the top 50 with the player's own row.
#include "engine/log.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "online/league_records.h"
#include "online/store_values.h"
#include "profile/save_manager.h"

namespace velk {

namespace {
// The rows a last-stand read asks for, and all it keeps of an answer.
constexpr int LS_TOP = 50;
}  // namespace

// The two requests of one read share this through a shared_ptr. `finished` counts the halves that
// have ended, well or badly: at 2 the read is complete, and 3 means its result is already being
// handled.
struct Firebase::LsRead {
    std::vector<RankingEntry> entries;
    int64_t count = 0;
    int finished = 0;
};

namespace {

// The caller supplies the id because the two reads get it differently: the top rows from their
// `user_id` field, the player's own row from the id it was asked by. A missing wave reads as 0.
RankingEntry ls_entry(const Json& fields, std::string user_id) {
    RankingEntry e;
    e.user_id = std::move(user_id);
    e.player_name = league::clean_name(store::read_string(fields, "player_name"), "?");
    e.max_wave = store::read_integer(fields, "max_wave", 0);
    return e;
}

}  // namespace

void Firebase::submit_last_stand_score(int64_t record) {
    if (_speedrun_active() || record <= 0) return;
    // Only a higher record replaces the pending one and gets fresh attempts. With 40 pending after
    // two attempts, a call with 35 sends 40 again as the third attempt, while a call with 45
    // starts over from zero.
    if (record > _pending_ls_score) {
        _pending_ls_score = record;
        _pending_ls_retries = 0;
    }
    // The callbacks run after this method has returned, when the member may hold a newer record,
    // so they work from this copy.
    const int64_t pending = _pending_ls_score;
    const std::string wave = std::to_string(pending);
    // This check and the profile check come before the attempt is counted, so waiting for a
    // sign-in or a profile uses up none of the three attempts.
    if (!is_authenticated) {
        _log("LS score " + wave + " mis en attente (pas authentifié)");
        return;
    }
    if (!_profile_loaded_ok) {
        _log("LS score " + wave + " mis en attente (profil pas chargé)");
        return;
    }
    // The fourth call for the same record gives up here. Both values go back to zero, so the next
    // positive record counts as new and gets three attempts again.
    if (_pending_ls_retries >= 3) {
        _log("LS score abandon après 3 tentatives");
        _pending_ls_score = 0;
        _pending_ls_retries = 0;
        return;
    }
    const std::string score_id = _get_score_id();
    if (!store::is_valid_account_id(score_id)) return;
    // Counted when the attempt starts, so one whose request cannot be sent counts too. Success
    // does not reset it; the next record does, being above a pending score of 0.
    ++_pending_ls_retries;
    const std::string path = store::document_path({"ls_scores", score_id});
    const std::string still_pending = " — score " + wave + " reste en attente";

    // Whatever the write's answer, the ranking is read afresh afterwards.
    auto after_write = [this](bool ok, int64_t written) {
        // A higher record submitted while this write was in flight must stay pending, so the score
        // is cleared only if it is still the one written.
        if (ok && _pending_ls_score == written) _pending_ls_score = 0;
        _cached_ls_ready = false;
        fetch_ls_pool_rankings();
    };
    auto write = [this, pending, score_id, path, wave, still_pending, after_write](bool exists) {
        Json fields = {{"player_name", store::string_value(_get_submission_name())},
                       {"max_wave", store::integer_value(pending)}};
        std::string target;
        HttpMethod method;
        // The update is masked to the two fields it sends, so the stored `user_id` stays as it is.
        // A creation has to store `user_id`, because the top 50 read takes each row's id from that
        // field.
        if (exists) {
            method = HttpMethod::Patch;
            target = path + store::update_mask({"player_name", "max_wave"});
        } else {
            method = HttpMethod::Post;
            fields["user_id"] = store::string_value(score_id);
            target = "ls_scores?documentId=" + url_encode(score_id);
        }
        Json body = {{"fields", fields}};
        bool sent = _document_request(
            method, target, &body,
            [this, exists, pending, wave, still_pending, after_write](const HttpResponse& r) {
                bool ok = r.code == 200;
                if (ok)
                    _log(std::string(exists ? "LS score mis à jour: wave "
                                            : "LS score créé: wave ") +
                         wave);
                else
                    _log(std::string(exists ? "Erreur update LS score: "
                                            : "Erreur création LS score: ") +
                         std::to_string(r.code) + still_pending);
                after_write(ok, pending);
            });
        // No answer will come for a request that did not start, so the failure path is run by hand
        // and the ranking is still emitted.
        if (!sent) after_write(false, pending);
    };

    bool sent = _document_request(
        HttpMethod::Get, path, nullptr,
        [this, pending, still_pending, write](const HttpResponse& r) {
            // No document means there is no stored record to compare with, so the score is created
            // directly.
            if (r.code == 404) return write(false);
            // The stored record is unknown here, so nothing is written. The pending score is left
            // for a later call to try again.
            if (r.code != 200) {
                _log("Erreur lecture LS score: " + std::to_string(r.code) + still_pending);
                _cached_ls_ready = false;
                fetch_ls_pool_rankings();
                return;
            }
            auto parsed = parse_json(r.body);
            Json fields = parsed ? store::fields_of(*parsed.value) : Json::object();
            int64_t stored = store::read_integer(fields, "max_wave", 0);
            // An equal record counts as already stored: with 30 pending and 30 stored, nothing is
            // written and the pending score is cleared.
            if (pending <= stored) {
                _log("LS score existant meilleur: " + std::to_string(stored));
                if (_pending_ls_score == pending) _pending_ls_score = 0;
                _cached_ls_ready = false;
                fetch_ls_pool_rankings();
                return;
            }
            write(true);
        });
    if (!sent) {
        _cached_ls_ready = false;
        fetch_ls_pool_rankings();
    }
}

// Each path ends in an emit of `ls_pool_rankings_received`, at once or when the answers arrive.
// Without a sign-in the list is empty and the cache is left untouched.
void Firebase::fetch_ls_pool_rankings() {
    const std::string score_id = _get_score_id();
    if (!is_authenticated) {
        ls_pool_rankings_received.emit({}, score_id, 0);
        return;
    }
    uint64_t now = services_.clock().ticks_msec();
    // The ready flag is what a submission clears to get past the cache, however recent the last
    // read is.
    if (_cached_ls_ready && now - _last_ls_fetch_ms < RANKING_CACHE_MS) {
        ls_pool_rankings_received.emit(_cached_ls_rankings, score_id, _cached_ls_total);
        return;
    }
    auto read = std::make_shared<LsRead>();
    Json top = store::structured_query("ls_scores", nullptr, "max_wave", LS_TOP);
    bool top_sent = _document_request(
        HttpMethod::Post, ":runQuery", &top,
        [this, read](const HttpResponse& r) {
            if (const auto* rows = league::digested_rows(r))
                read->entries.insert(read->entries.end(), rows->begin(), rows->end());
            else
                _log("Erreur fetch LS top 50: " + std::to_string(r.code));
            // Counted on failure as well, or the read would never reach 2 and nothing would be
            // emitted.
            ++read->finished;
            _ls_check_done(read);
        },
        answer_limits::rows(LS_TOP, answer_limits::RANKING_ROW),
        league::query_rows_digest(LS_TOP, [](const Json& doc) {
            Json fields = store::fields_of(doc);
            return ls_entry(fields, store::read_string(fields, "user_id"));
        }));
    Json count = store::count_query("ls_scores");
    bool count_sent = _document_request(
        HttpMethod::Post, ":runAggregationQuery", &count, [this, read](const HttpResponse& r) {
            if (r.code == 200) {
                auto parsed = parse_json(r.body);
                read->count = parsed ? store::aggregate_count(*parsed.value) : 0;
            } else {
                _log("Erreur fetch LS count: " + std::to_string(r.code));
            }
            ++read->finished;
            _ls_check_done(read);
        });
    // A request that could not start counts as finished, so the read still emits once.
    read->finished += (top_sent ? 0 : 1) + (count_sent ? 0 : 1);
    // If neither request started, no callback will make this check. If one did, whichever of its
    // callback and this call comes last finds the count at 2.
    if (!top_sent || !count_sent) _ls_check_done(read);
}

void Firebase::_ls_check_done(const std::shared_ptr<LsRead>& read) {
    if (read->finished != 2) return;
    ++read->finished;  // later calls find it complete and do nothing
    const std::string score_id = _get_score_id();
    bool listed = false;
    for (auto& e : read->entries)
        if (e.user_id == score_id) listed = true;
    // The extra read is made only when the top rows lack the player and there is an account with a
    // valid id to look up.
    if (listed || user_id.empty() || !store::is_valid_account_id(score_id)) {
        _cache_and_emit_ls_rankings(read);
        return;
    }
    bool sent = _document_request(
        HttpMethod::Get, store::document_path({"ls_scores", score_id}), nullptr,
        [this, read, score_id](const HttpResponse& r) {
            // A body that is not a document adds no row: it is a failed read.
            if (auto doc = league::answer_json(r); doc && doc->is_object()) {
                RankingEntry e = ls_entry(store::fields_of(*doc), score_id);
                // A document read alone does not tell its place among the others, so the rank is
                // set by hand. The pool ranking gives its own row the same value; keep the two in
                // step.
                e.rank = -50;
                read->entries.push_back(std::move(e));
            }
            _cache_and_emit_ls_rankings(read);
        });
    if (!sent) _cache_and_emit_ls_rankings(read);
}

void Firebase::_cache_and_emit_ls_rankings(const std::shared_ptr<LsRead>& read) {
    // A failed count leaves 0, and the rows held stand in for it: 50 top rows plus the player's
    // own give a total of 51.
    int64_t total = read->count > 0 ? read->count : static_cast<int64_t>(read->entries.size());
    _cached_ls_rankings = read->entries;
    _cached_ls_total = total;
    _cached_ls_ready = true;
    // The cache's age runs from the end of the read, not from when its requests were sent.
    _last_ls_fetch_ms = services_.clock().ticks_msec();
    ls_pool_rankings_received.emit(read->entries, _get_score_id(), total);
}

}  // namespace velk
