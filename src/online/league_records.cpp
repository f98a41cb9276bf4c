/*
 * Turns league answers into rows and converts rows between plain JSON and the store's typed
 * fields. A digest leaves its result in the response's `parsed`, and the matching reader takes it
 * back by exact type, so the two must agree on that type. Rows read from outside go through
 * `clean_name`, and `result_entry` fixes the member names that `result_map_value` later reads.
 */
#include "online/league_records.h"

#include "engine/media/text_layout.h"
#include "online/store_values.h"

namespace velk::league {

Json body_json(const HttpResponse& response) {
    auto parsed = parse_json(response.body);
    return parsed ? *parsed.value : Json();
}

std::optional<Json> answer_json(const HttpResponse& response) {
    if (response.code != 200) return std::nullopt;
    auto parsed = parse_json(response.body);
    if (!parsed) return std::nullopt;
    return std::move(*parsed.value);
}

// The status code is not looked at, so the body of an error answer is parsed too; a caller that
// cares must test `code` itself.
HttpDigest json_digest() {
    return [](HttpResponse& r) {
        if (auto parsed = parse_json(r.body)) r.parsed = std::move(*parsed.value);
    };
}

// The pointer form of any_cast gives null, not an exception, when `parsed` is empty or holds
// another type. The result points into `response` and dies with it.
const Json* digested_json(const HttpResponse& response) {
    return std::any_cast<Json>(&response.parsed);
}

HttpDigest query_rows_digest(size_t limit, RowReader row) {
    return [limit, row](HttpResponse& r) {
        auto answer = answer_json(r);
        // Leaving before `parsed` is touched keeps a failed answer (null rows) apart from an empty
        // ranking (an empty vector).
        if (!answer || !answer->is_array()) return;
        std::vector<RankingEntry> rows;
        int64_t rank = 0;
        for (const Json& doc : store::query_documents(*answer, limit)) {
            RankingEntry e = row(doc);
            // Ranks follow the position in the answer, so equal scores still get different ranks.
            e.rank = ++rank;
            rows.push_back(std::move(e));
        }
        r.parsed = std::move(rows);
    };
}

const std::vector<RankingEntry>* digested_rows(const HttpResponse& response) {
    return std::any_cast<std::vector<RankingEntry>>(&response.parsed);
}

std::string clean_name(std::string_view name, std::string_view fallback) {
    // A character takes at most 4 bytes: what lies beyond this many could never be kept.
    std::u32string cps = utf8_decode(name.substr(0, MAX_NAME_CHARS * 4 * 4));
    std::u32string kept;
    for (char32_t c : cps) {
        // The cap counts kept characters: removed controls take none of the 32 places.
        if (kept.size() == MAX_NAME_CHARS) break;
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        if (!control) kept.push_back(c);
    }
    // Blanks left at the ends by a removed line break would only shift the name.
    size_t start = 0, end = kept.size();
    while (start < end && kept[start] == U' ') ++start;
    while (end > start && kept[end - 1] == U' ') --end;
    // A name made of nothing but spaces and controls ends here; "A\nB" becomes "AB".
    if (start == end) return std::string(fallback);
    return utf8_encode(std::u32string_view(kept).substr(start, end - start));
}

RankingEntry pool_score_entry(const Json& document) {
    Json fields = store::fields_of(document);
    RankingEntry e;
    e.user_id = store::read_string(fields, "user_id");
    if (e.user_id.empty()) e.user_id = store::document_id(document);
    e.player_name = clean_name(store::read_string(fields, "player_name"), "?");
    e.max_level = store::score_of(fields);
    return e;
}

Json result_entry(const RankingEntry& row, int64_t endergy_reward, bool promoted) {
    return {{"user_id", row.user_id},           {"player_name", row.player_name},
            {"max_level", row.max_level},       {"rank", row.rank},
            {"endergy_reward", endergy_reward}, {"promoted", promoted}};
}

Json result_map_value(const Json& e) {
    return store::map_value(
        {{"user_id", store::string_value(json_str(e, "user_id"))},
         {"player_name", store::string_value(json_str(e, "player_name"))},
         {"max_level", store::score_field(json_num(e, "max_level"))},
         {"rank", store::integer_value(json_int(e, "rank"))},
         {"endergy_reward", store::integer_value(json_int(e, "endergy_reward"))},
         {"promoted", store::bool_value(json_bool(e, "promoted"))}});
}

Json result_from_map(const Json& f) {
    RankingEntry row;
    row.user_id = store::read_string(f, "user_id");
    row.player_name = clean_name(store::read_string(f, "player_name"), "?");
    row.max_level = store::score_of(f);
    row.rank = store::read_integer(f, "rank");
    return result_entry(row, store::read_integer(f, "endergy_reward"),
                        store::read_bool(f, "promoted"));
}

// Built anew rather than patched, so members outside the six of a row are dropped.
Json normalized_result(const Json& e) {
    RankingEntry row;
    row.user_id = json_str(e, "user_id");
    row.player_name = clean_name(json_str(e, "player_name"), "?");
    row.max_level = json_num(e, "max_level");
    row.rank = json_int(e, "rank");
    return result_entry(row, json_int(e, "endergy_reward"), json_bool(e, "promoted"));
}

}  // namespace velk::league
