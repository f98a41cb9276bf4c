/*
 * Parses and writes JSON text and reads single values from it leniently. `parse_json` scans the
 * nesting depth first, then runs the parser and turns its exceptions into an error text. The field
 * readers look a key up with `json_find`; the numeric ones convert through `json_as_int` or
 * `json_as_num`, and a value that does not convert gives the caller's fallback.
 */
#include "engine/json.h"

#include <cmath>
#include <limits>

namespace velk {

namespace {

// The deepest list or object nesting of `text` (outside strings) goes past `max_depth`. Runs
// before the parser so that no too-deep value is ever built.
bool nests_deeper_than(std::string_view text, int max_depth) {
    // With `max_depth` 1, "[[1]]" is refused at its second bracket, while "[][]" passes because
    // the depth returns to 0 in between.
    int depth = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Brackets inside strings never get here, so "[[[" as a string value adds no depth.
            if (++depth > max_depth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The `depth > 0` test keeps stray closing brackets from driving the count negative
            // and giving later opening ones extra room.
            --depth;
        }
    }
    return false;
}

}  // namespace

JsonParse parse_json(std::string_view text, int max_depth) {
    JsonParse out;
    if (nests_deeper_than(text, max_depth)) {
        out.error = "nested deeper than " + std::to_string(max_depth) + " levels";
        return out;
    }
    try {
        // The text "null" is a success: `value` then holds a JSON null, and the result still tests
        // true.
        out.value = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        out.error = e.what();
    }
    return out;
}

std::string to_json_text(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

const Json* json_find(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    // The pointer leads into `obj` and lasts only as long as that value stays alive and unchanged.
    // A key whose value is null gives a pointer, not nullptr.
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

std::optional<int64_t> json_as_int(const Json& v) {
    if (v.is_number_integer()) {
        // `is_number_integer` is true for unsigned values too, and those can pass the signed
        // range: 9223372036854775808 gives the int64 maximum instead of wrapping to a negative
        // number.
        if (v.is_number_unsigned()) {
            auto u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return std::numeric_limits<int64_t>::max();
            return static_cast<int64_t>(u);
        }
        return v.get<int64_t>();
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::isnan(d)) return std::nullopt;
        // Saturate instead of the undefined conversion of an out-of-range double.
        if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
        if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(d);
    }
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    return std::nullopt;
}

std::optional<double> json_as_num(const Json& v) {
    // Integers beyond 2^53 may lose their last digits: 9007199254740993 becomes 9007199254740992.
    if (v.is_number()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    return std::nullopt;
}

int64_t json_int(const Json& obj, std::string_view key, int64_t fallback) {
    const Json* v = json_find(obj, key);
    if (!v) return fallback;
    return json_as_int(*v).value_or(fallback);
}

double json_num(const Json& obj, std::string_view key, double fallback) {
    const Json* v = json_find(obj, key);
    if (!v) return fallback;
    return json_as_num(*v).value_or(fallback);
}

bool json_bool(const Json& obj, std::string_view key, bool fallback) {
    const Json* v = json_find(obj, key);
    if (!v) return fallback;
    if (v->is_boolean()) return v->get<bool>();
    // Any number other than zero is true, so 0.5 gives true; the text "true" gives the fallback.
    if (v->is_number()) return v->get<double>() != 0.0;
    return fallback;
}

std::string json_str(const Json& obj, std::string_view key, std::string fallback) {
    const Json* v = json_find(obj, key);
    // Numbers are not turned into text: a 5 under this key gives the fallback.
    if (!v || !v->is_string()) return fallback;
    return v->get<std::string>();
}

}  // namespace velk
