/*
 * Builds and reads the JSON in which Firestore wraps each value in an object keyed by its type.
 * Writers produce these wrappers, and the query builders nest them in filters and requests.
 * Readers go through `typed`, which looks up a field and then its type key, and they turn anything
 * missing or mistyped into a fallback instead of failing. Nothing here keeps state, so calls can
 * come in any order, but score fields must be written and read by their own pair of functions
 * because their type depends on their size.
 */
#include "online/store_values.h"

#include <charconv>
#include <cmath>

#include "engine/net/http_client.h"

namespace velk::store {

Json string_value(std::string_view s) {
    return {{"stringValue", std::string(s)}};
}
// The number travels as text, which keeps all 64 bits; a JSON reader that holds numbers as doubles
// is exact only up to 2^53.
Json integer_value(int64_t n) {
    return {{"integerValue", std::to_string(n)}};
}
Json double_value(double d) {
    return {{"doubleValue", d}};
}
Json bool_value(bool b) {
    return {{"booleanValue", b}};
}
Json map_value(Json fields) {
    return {{"mapValue", {{"fields", std::move(fields)}}}};
}
Json array_value(Json values) {
    // Anything but an array, null included, is replaced by an empty one, so "values" is an array
    // in every case.
    if (!values.is_array()) values = Json::array();
    return {{"arrayValue", {{"values", std::move(values)}}}};
}

namespace {

// The result points into `fields` and is valid only as long as that object lives unchanged. Null
// covers an absent field, a field that isn't an object and a field of another type.
const Json* typed(const Json& fields, std::string_view name, std::string_view kind) {
    const Json* v = json_find(fields, name);
    if (!v || !v->is_object()) return nullptr;
    return json_find(*v, kind);
}

std::optional<int64_t> parse_int(const std::string& s) {
    int64_t n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // The whole text must be a number: "42" gives 42, while "42a", "+42", an empty text or a value
    // past 64 bits gives nothing.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

}  // namespace

// Tests for a typed value of whatever kind; a bare value that isn't an object doesn't count.
bool has_field(const Json& fields, std::string_view name) {
    const Json* v = json_find(fields, name);
    return v && v->is_object();
}

std::string read_string(const Json& fields, std::string_view name, std::string fallback) {
    const Json* v = typed(fields, name, "stringValue");
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

int64_t read_integer(const Json& fields, std::string_view name, int64_t fallback) {
    const Json* v = typed(fields, name, "integerValue");
    if (!v) return fallback;
    // Both the text form and a plain JSON number are accepted, and text that doesn't parse falls
    // back too.
    if (v->is_string()) return parse_int(v->get<std::string>()).value_or(fallback);
    return json_as_int(*v).value_or(fallback);
}

// An "integerValue" is not converted here and gives the fallback. A field that may hold either
// type needs a reader such as `score_of`.
double read_double(const Json& fields, std::string_view name, double fallback) {
    const Json* v = typed(fields, name, "doubleValue");
    return v ? json_as_num(*v).value_or(fallback) : fallback;
}

bool read_bool(const Json& fields, std::string_view name, bool fallback) {
    const Json* v = typed(fields, name, "booleanValue");
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

Json read_map(const Json& fields, std::string_view name) {
    const Json* v = typed(fields, name, "mapValue");
    if (!v) return Json::object();
    // A map without "fields" reads as an empty object, just like a missing map, so callers can't
    // tell the two apart.
    const Json* f = json_find(*v, "fields");
    return f && f->is_object() ? *f : Json::object();
}

Json read_array(const Json& fields, std::string_view name) {
    const Json* v = typed(fields, name, "arrayValue");
    if (!v) return Json::array();
    const Json* values = json_find(*v, "values");
    return values && values->is_array() ? *values : Json::array();
}

Json fields_of(const Json& document) {
    const Json* f = json_find(document, "fields");
    return f && f->is_object() ? *f : Json::object();
}

std::string document_id(const Json& document) {
    std::string name = json_str(document, "name");
    size_t slash = name.rfind('/');
    // "a/b/c" gives "c". A name without a slash is returned whole, and one ending in a slash gives
    // an empty id.
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

Json score_field(double v) {
    // A non-number has no whole part and no JSON form: it travels as 0.
    if (std::isnan(v)) return integer_value(0);
    // 42.9 travels as 42. The limit of 9e18 sits just under the largest int64_t, about 9.22e18, so
    // a big score becomes a double before the cast could overflow.
    if (v < SCORE_INT_LIMIT) return integer_value(static_cast<int64_t>(std::trunc(v)));
    return double_value(v);
}

// Counterpart of `score_field`, hence both types are tried. Whole scores above 2^53 may be
// rounded, since the result is a double.
double score_of(const Json& fields) {
    const Json* f = json_find(fields, "max_level");
    if (!f || !f->is_object()) return 0.0;
    if (const Json* d = json_find(*f, "doubleValue")) return json_as_num(*d).value_or(0.0);
    if (const Json* i = json_find(*f, "integerValue")) {
        if (i->is_string())
            return static_cast<double>(parse_int(i->get<std::string>()).value_or(0));
        return json_as_num(*i).value_or(0.0);
    }
    return 0.0;
}

Json field_filter(std::string_view field, std::string_view op, Json value) {
    return {{"fieldFilter",
             {{"field", {{"fieldPath", std::string(field)}}},
              {"op", std::string(op)},
              {"value", std::move(value)}}}};
}

Json and_filter(std::vector<Json> filters) {
    return {{"compositeFilter", {{"op", "AND"}, {"filters", std::move(filters)}}}};
}

namespace {
Json base_query(std::string_view collection, Json where) {
    Json q = {{"from", Json::array({{{"collectionId", std::string(collection)}}})}};
    // A null `where` leaves the key out altogether instead of sending a null filter.
    if (!where.is_null()) q["where"] = std::move(where);
    return q;
}
}  // namespace

Json structured_query(std::string_view collection, Json where, std::string_view order_desc,
                      int limit) {
    Json q = base_query(collection, std::move(where));
    if (!order_desc.empty())
        q["orderBy"] = Json::array(
            {{{"field", {{"fieldPath", std::string(order_desc)}}}, {"direction", "DESCENDING"}}});
    // A limit of 0 is sent as such; only negative values mean no limit.
    if (limit >= 0) q["limit"] = limit;
    return {{"structuredQuery", std::move(q)}};
}

// The alias "total" is the name `aggregate_count` looks for, so the two must change together.
Json count_query(std::string_view collection, Json where) {
    return {{"structuredAggregationQuery",
             {{"structuredQuery", base_query(collection, std::move(where))},
              {"aggregations", Json::array({{{"alias", "total"}, {"count", Json::object()}}})}}}};
}

std::vector<Json> query_documents(const Json& answer, size_t limit) {
    std::vector<Json> out;
    if (!answer.is_array()) return out;
    for (auto& item : answer) {
        if (out.size() >= limit) break;
        if (const Json* d = json_find(item, "document"); d && d->is_object()) out.push_back(*d);
    }
    return out;
}

// Reads only the first item of the answer. Each missing level ends in 0, so a count of 0 and an
// unusable answer look the same.
int64_t aggregate_count(const Json& answer) {
    if (!answer.is_array() || answer.empty()) return 0;
    const Json* r = json_find(answer[0], "result");
    const Json* agg = r ? json_find(*r, "aggregateFields") : nullptr;
    return agg ? read_integer(*agg, "total", 0) : 0;
}

std::string update_mask(const std::vector<std::string>& fields) {
    std::string out;
    for (auto& f : fields)
        out += (out.empty() ? "?" : "&") + std::string("updateMask.fieldPaths=") + url_encode(f);
    return out;
}

// The letters are tested as plain ASCII ranges, so accents, "/" and "." are refused whatever the
// locale.
bool is_valid_account_id(std::string_view id) {
    if (id.empty() || id.size() > 128) return false;
    for (char c : id) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string document_path(const std::vector<std::string>& segments) {
    std::string out;
    for (auto& s : segments) {
        // Segments are encoded before the separators go in, so the separators themselves stay as
        // they are.
        if (!out.empty()) out += '/';
        out += url_encode(s);
    }
    return out;
}

}  // namespace velk::store
