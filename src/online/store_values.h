#pragma once
// The document store's wire forms: typed field values, score values, document ids, structured
// and count queries and the readers of their answers. Pure functions, no requests.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json.h"

namespace velk::store {

// Scores below this travel as whole numbers, from it on as reals (levels pass 64 bits).
constexpr double SCORE_INT_LIMIT = 9e18;

Json string_value(std::string_view s);
Json integer_value(int64_t n);  // {"integerValue": "42"}
Json double_value(double d);
Json bool_value(bool b);
Json map_value(Json fields);
Json array_value(Json values);  // "values" is written even when empty

// Readers of a document's "fields"; a missing or mistyped field gives the fallback.
bool has_field(const Json& fields, std::string_view name);
std::string read_string(const Json& fields, std::string_view name, std::string fallback = {});
int64_t read_integer(const Json& fields, std::string_view name, int64_t fallback = 0);
double read_double(const Json& fields, std::string_view name, double fallback = 0.0);
bool read_bool(const Json& fields, std::string_view name, bool fallback = false);
Json read_map(const Json& fields, std::string_view name);    // the nested fields, {} if none
Json read_array(const Json& fields, std::string_view name);  // the typed values, [] if none

// The "fields" of a document answer ({} when it has none).
Json fields_of(const Json& document);
// The text after the last "/" of the document's "name".
std::string document_id(const Json& document);

// The typed value of a score: its whole part below SCORE_INT_LIMIT, else the real itself.
Json score_field(double v);
// "max_level" of the fields: its "doubleValue" when present, else its "integerValue", else 0.
double score_of(const Json& fields);

// A "fieldFilter" ("EQUAL", "LESS_THAN") and the AND of several.
Json field_filter(std::string_view field, std::string_view op, Json value);
Json and_filter(std::vector<Json> filters);
// {"structuredQuery": ...} over one collection; `where` null for none, `order_desc` "" for no
// order, `limit` below 0 for none.
Json structured_query(std::string_view collection, Json where = nullptr,
                      std::string_view order_desc = {}, int limit = -1);
// {"structuredAggregationQuery": ...} counting the collection under the alias "total".
Json count_query(std::string_view collection, Json where = nullptr);

// The documents of a ":runQuery" answer, in order, at most `limit` of them (a query's own limit,
// which an answer may not keep); items without "document" are skipped.
std::vector<Json> query_documents(const Json& answer, size_t limit = SIZE_MAX);
// The count of a ":runAggregationQuery" answer; 0 when it has none.
int64_t aggregate_count(const Json& answer);

// "?updateMask.fieldPaths=a&updateMask.fieldPaths=b" ("" for no fields).
std::string update_mask(const std::vector<std::string>& fields);

// An account or score id that may stand in a document path: 1 to 128 letters, digits, "_" or
// "-". Ids come from saves and cloud copies, so they are checked before any path is built.
bool is_valid_account_id(std::string_view id);
// "players/ab%20c": each segment percent-encoded.
std::string document_path(const std::vector<std::string>& segments);

}  // namespace velk::store
