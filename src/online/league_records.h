#pragma once
// The league's records as they come off the wire: pool score rows and the rows of a resolved
// pool (`PoolResultEntry`, a JSON object), in their typed-field and plain forms. Every name read
// here is cleaned, so no screen shows what another client wrote as it stands.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json.h"
#include "engine/net/http_client.h"
#include "profile/ranking_entry.h"

namespace velk::league {

// The answer's body parsed as JSON, or null when it does not parse.
Json body_json(const HttpResponse& response);
// The body of a 200 answer when it parses; nullopt for any other code or a body that does not
// parse, which is a failed answer like any other.
std::optional<Json> answer_json(const HttpResponse& response);

// A digest that parses the body into `parsed` as a Json (left empty when it does not parse),
// and the Json it left, or null.
HttpDigest json_digest();
const Json* digested_json(const HttpResponse& response);

// How a ranking read makes a row of one document of its query.
using RowReader = RankingEntry (*)(const Json& document);
// A digest of a ":runQuery" answer: on a 200 whose body is a list, `parsed` holds the rows of
// its first `limit` documents (a std::vector<RankingEntry>), ranked 1, 2, 3 ... in order; any
// other answer leaves it empty.
HttpDigest query_rows_digest(size_t limit, RowReader row);
// The rows that digest left, or null for a failed answer.
const std::vector<RankingEntry>* digested_rows(const HttpResponse& response);

// The most of a name from outside that the game keeps, in characters: the name rules allow 16,
// the ascension mark adds two, and a megabyte of name would only slow every screen down.
inline constexpr size_t MAX_NAME_CHARS = 32;
// A player name from outside as screens may show it: control characters (line breaks, escape
// sequences) taken out, malformed bytes replaced, at most MAX_NAME_CHARS characters; `fallback`
// when nothing is left.
std::string clean_name(std::string_view name, std::string_view fallback);

// A row of a pool's score document: `user_id` from the field, else the document id.
RankingEntry pool_score_entry(const Json& document);

// One resolved row, plain: {user_id, player_name, max_level, rank, endergy_reward, promoted}.
Json result_entry(const RankingEntry& row, int64_t endergy_reward, bool promoted);
// The row's typed map for the results document, and back (defaults of missing fields).
Json result_map_value(const Json& entry);
Json result_from_map(const Json& fields);
// A plain row with every member present and of its type (rows read back from the save).
Json normalized_result(const Json& entry);

}  // namespace velk::league
