/*
 * Checks client writes to the league's pool documents: each refuse_ function gives back a ready
 * 403 reply, or nullopt when these rules have no objection. A new results document is judged by
 * rebuilding the pool's scores from the store and walking the submitted rows against them, while
 * updates and field transforms are judged by path and field names. Nothing is written or kept
 * here, so an answer depends only on the arguments and the store's state at the time of the call.
 */
#include "velk-backend/server/league_rules.h"

#include <cmath>
#include <map>

#include "online/league_tiers.h"

namespace velk::backend {

namespace {

// It lies under the int64 maximum of about 9.22e18, so a truncated score below it fits a signed
// 64-bit integer.
constexpr double SCORE_INT_LIMIT = 9e18;  // scores below it travel as whole numbers

// The payload of a value of exactly that one kind (no write stores a value of two).
const Json* typed(const Json& fields, const char* name, const char* kind) {
    // A value carrying two kinds gives null, just as a missing field does, so callers need one
    // test for both.
    const Json* v = json_find(fields, name);
    return v && v->is_object() && v->size() == 1 ? json_find(*v, kind) : nullptr;
}

std::string text_of(const Json& fields, const char* name, std::string fallback = {}) {
    const Json* v = typed(fields, name, "stringValue");
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

std::optional<double> number_of(const Json& fields, const char* name) {
    if (const Json* d = typed(fields, name, "doubleValue")) return json_as_num(*d);
    const Json* i = typed(fields, name, "integerValue");
    if (!i) return std::nullopt;
    if (i->is_string()) {
        try {
            size_t used = 0;
            long long n = std::stoll(i->get<std::string>(), &used);
            // The whole string has to be a number: "12abc" parses as 12 but uses 2 of its 5
            // characters and is rejected. An out-of-range number makes stoll throw and ends as
            // nullopt too.
            if (used == i->get<std::string>().size()) return static_cast<double>(n);
        } catch (...) {
        }
        return std::nullopt;
    }
    return json_as_num(*i);
}

// A score as the resolver writes it back: its whole part below the limit.
double written_score(double v) {
    return v < SCORE_INT_LIMIT ? std::trunc(v) : v;
}

struct ScoreRow {
    std::string name;
    double score = 0.0;
};

// Every score document of the pool by its row's user id.
std::map<std::string, ScoreRow> pool_scores(const BackendStore& store, const std::string& pool) {
    std::map<std::string, ScoreRow> rows;
    std::string token;
    for (int page = 0; page < 10000; ++page) {
        Reply r = store.list({"pools", pool, "scores"}, 300, token);
        if (const Json* docs = json_find(r.body, "documents"); docs && docs->is_array()) {
            for (const Json& doc : *docs) {
                Json fields = doc.value("fields", Json::object());
                std::string id = text_of(fields, "user_id");
                if (id.empty()) {
                    std::string name = json_str(doc, "name");
                    id = name.substr(name.rfind('/') + 1);
                }
                // A second document with the same user id replaces the first, so the size of the
                // result counts users and not documents.
                rows[id] = {text_of(fields, "player_name", "?"),
                            written_score(number_of(fields, "max_level").value_or(0.0))};
            }
        }
        token = json_str(r.body, "nextPageToken");
        if (token.empty()) break;
    }
    return rows;
}

Reply refusal(const std::string& why) {
    return error_reply(403, "résultats refusés: " + why);
}

Reply pool_refusal(const std::string& why) {
    return error_reply(403, "pool refusée: " + why);
}

bool is_pool_path(const std::vector<std::string>& s) {
    return s.size() == 2 && s[0] == "pools";
}

}  // namespace

bool is_results_path(const std::vector<std::string>& s) {
    return s.size() == 4 && s[0] == "pools" && s[2] == "results";
}

namespace {

// Compares the submitted ranking with the stored scores row by row and stops at the first
// mismatch. The caller must have checked is_results_path, because path[1] and path[3] are read
// without a size test.
std::optional<Reply> refuse_results(const BackendStore& store, const std::string& uid,
                                    const std::vector<std::string>& path, const Json& fields,
                                    const std::string& today) {
    if (path[3] != "rankings") return refusal("seul le document rankings existe");
    auto pool = store.document("pools/" + path[1]);
    if (!pool) return refusal("pool inconnue");
    std::string date = text_of(pool->value("fields", Json::object()), "date");
    // Dates in YYYY-MM-DD form sort as text: a pool of 2026-03-09 can be resolved from 2026-03-10
    // on. An empty date would sort before any day, hence its own test.
    if (date.empty() || date >= today) return refusal("la journée de la pool n'est pas finie");
    if (text_of(fields, "resolved_by") != uid) return refusal("resolved_by n'est pas l'appelant");

    std::map<std::string, ScoreRow> scores = pool_scores(store, path[1]);
    const Json* array = typed(fields, "rankings", "arrayValue");
    const Json* values = array ? json_find(*array, "values") : nullptr;
    Json rows = values && values->is_array() ? *values : Json::array();
    const auto n = static_cast<int64_t>(scores.size());
    // Equal counts, together with erasing each matched score below, make the rows cover every
    // score exactly once: a repeated user fails the lookup.
    if (static_cast<int64_t>(rows.size()) != n) return refusal("nombre de lignes");
    double previous = INFINITY;
    for (int64_t i = 0; i < n; ++i) {
        const Json& row = rows[static_cast<size_t>(i)];
        const Json* mv = json_find(row, "mapValue");
        Json f = mv ? mv->value("fields", Json::object()) : Json::object();
        auto it = scores.find(text_of(f, "user_id"));
        if (it == scores.end()) return refusal("ligne sans score dans la pool");
        const int64_t rank = i + 1;
        const int64_t band = league::rank_tier(rank, n);
        // NAN differs from everything, so a row without a level is refused by the comparison
        // below.
        double score = number_of(f, "max_level").value_or(NAN);
        const Json* promoted = typed(f, "promoted", "booleanValue");
        // Ties pass in either order: for scores 50, 40, 40 either of the two 40s may take rank 2.
        // An absent rank or reward is nullopt, which differs from the expected number and so
        // refuses the row.
        if (score != it->second.score || score > previous ||
            text_of(f, "player_name") != it->second.name ||
            number_of(f, "rank") != static_cast<double>(rank) ||
            number_of(f, "endergy_reward") != static_cast<double>(league::tier_reward_pct(band)) ||
            !promoted || *promoted != (band == 1))
            return refusal("ligne " + std::to_string(rank) + " ne suit pas les scores");
        previous = score;
        scores.erase(it);  // each score ranks once
    }
    return std::nullopt;
}

}  // namespace

std::optional<Reply> refuse_league_create(const BackendStore& store, const std::string& uid,
                                          const std::vector<std::string>& path, const Json& fields,
                                          const std::string& today) {
    if (!is_results_path(path)) return std::nullopt;
    return refuse_results(store, uid, path, fields, today);
}

std::optional<Reply> refuse_league_update(const BackendStore& store,
                                          const std::vector<std::string>& path,
                                          const std::vector<std::string>& mask,
                                          const Json& fields) {
    if (is_results_path(path)) return refusal("les résultats ne changent plus");
    if (!is_pool_path(path)) return std::nullopt;
    // An empty mask names no field, so the loop below would let it through.
    if (mask.empty()) return pool_refusal("seuls count et resolved changent");
    for (const std::string& name : mask) {
        if (name != "count" && name != "resolved")
            return pool_refusal("seuls count et resolved changent");
    }
    const Json* resolved = typed(fields, "resolved", "booleanValue");
    if (resolved && *resolved == true && !store.document("pools/" + path[1] + "/results/rankings"))
        return pool_refusal("pas de résultats");
    return std::nullopt;
}

std::optional<Reply> refuse_league_transform(const std::vector<std::string>& path,
                                             const Json& transforms) {
    if (is_results_path(path)) return refusal("les résultats ne changent plus");
    if (!is_pool_path(path)) return std::nullopt;
    // The resolved field is not allowed here, since this function does not look for the results
    // document.
    for (const Json& t : transforms)
        if (json_str(t, "fieldPath") != "count") return pool_refusal("seul count s'incrémente");
    return std::nullopt;
}

bool is_merged_account_score(const BackendStore& store, const std::string& uid,
                             const std::vector<std::string>& s) {
    // Without the test for an empty uid, a profile that has no merged_into would read as "" and
    // match it.
    if (uid.empty() || s.size() != 4 || s[0] != "pools" || s[2] != "scores") return false;
    std::string account = s[3];
    // "abc_asc" leads to the profile players/abc; a bare "_asc" is kept whole, since cutting it
    // would leave an empty id.
    if (account.size() > 4 && account.compare(account.size() - 4, 4, "_asc") == 0)
        account.resize(account.size() - 4);
    auto player = store.document("players/" + account);
    return player && text_of(player->value("fields", Json::object()), "merged_into") == uid;
}

}  // namespace velk::backend
