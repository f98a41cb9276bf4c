/*
 * Checks a JSON value tagged with its kind and rewrites it in place to a single form, or returns a
 * message saying where and why it was refused. normalize_fields walks an object of names and hands
 * each value to normalize_value, which calls itself for list elements and goes back to
 * normalize_fields for maps, so the path in the message grows with the depth, as in a.b[2]. The
 * first refusal ends the walk, and values already passed stay rewritten.
 */
#include "velk-backend/server/typed_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace velk::backend {

namespace {

// A kind added here also needs a branch in normalize_value: the chain there has no final else, so
// a listed kind without one would be accepted with its payload unchecked.
constexpr const char* KINDS[] = {"nullValue",      "booleanValue", "integerValue", "doubleValue",
                                 "timestampValue", "stringValue",  "bytesValue",   "referenceValue",
                                 "geoPointValue",  "arrayValue",   "mapValue"};

bool is_kind(const std::string& key) {
    return std::any_of(std::begin(KINDS), std::end(KINDS),
                       [&](const char* kind) { return key == kind; });
}

// A whole number of 64 bits, sent as its decimal text or as a JSON number. The unsigned test
// comes first: the JSON library counts an unsigned number as an integer too.
std::optional<int64_t> whole_number(const Json& v) {
    if (v.is_string()) {
        const std::string& text = v.get_ref<const std::string&>();
        const char* first = text.data();
        const char* last = first + text.size();
        // Skips one minus sign, so that an empty text and a lone "-" both leave no digits and are
        // refused. Leading zeros pass: "-007" reads as -7.
        const char* digits = first != last && *first == '-' ? first + 1 : first;
        if (digits == last ||
            !std::all_of(digits, last, [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        int64_t n = 0;
        auto [end, ec] = std::from_chars(first, last, n);
        // The text is known to be digits by now, so what fails here is a number past 64 bits, such
        // as "9223372036854775808".
        if (ec != std::errc() || end != last) return std::nullopt;
        return n;
    }
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        // From 2^63 up, the cast below would not keep the value.
        if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) {
        // Texts within 64 bits read as integers; one read as a real at -2^63 was rounded from
        // below it.
        const double d = v.get<double>();
        // 3.0 passes and 3.5 does not. The range test must come before the cast, which is
        // undefined for a real outside int64_t. The upper bound is 2^63 itself because a double
        // cannot hold INT64_MAX.
        if (!std::isfinite(d) || std::trunc(d) != d || d <= -9223372036854775808.0 ||
            d >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

// A real as a JSON number, or as text: the three names of the values JSON has no number for,
// or a number written out.
bool real_number(Json& v) {
    if (v.is_number()) {
        const double d = v.get<double>();
        if (!std::isfinite(d)) return false;  // a number past the doubles, as 1e999
        // An integer payload becomes a real here: 3 is kept as 3.0.
        v = d;
        return true;
    }
    if (!v.is_string()) return false;
    const std::string& text = v.get_ref<const std::string&>();
    // These three stay as text, in exactly this spelling. from_chars also reads forms such as
    // "inf", which the isfinite test below refuses.
    if (text == "NaN" || text == "Infinity" || text == "-Infinity") return true;
    double d = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(d))
        return false;
    // This replaces the string that `text` refers to, so `text` must not be used after it.
    v = d;
    return true;
}

// The byte count of base64 text (standard or URL-safe, padded or not); nullopt when it is not.
std::optional<size_t> base64_bytes(const std::string& text) {
    size_t n = text.size();
    size_t padding = 0;
    // Takes off two signs at most; a third stays in the text and fails the alphabet test.
    while (n > 0 && text[n - 1] == '=' && padding < 2) {
        --n;
        ++padding;
    }
    // One character left over carries 6 bits, less than a byte. Padding, when present, must
    // complete a group of four: "QUI=" passes, "QQ=" does not.
    if (n % 4 == 1 || (padding > 0 && (n + padding) % 4 != 0)) return std::nullopt;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '-' || c == '_';
        if (!ok) return std::nullopt;
    }
    // Rounds down to whole bytes: 2 characters give 1 byte, 3 give 2, 4 give 3.
    return n * 3 / 4;
}

// Whether `object` holds no other member than `allowed`.
bool only_member(const Json& object, const char* allowed) {
    // True for an empty object too, which is how a list or map without its member gets through.
    return std::all_of(object.items().begin(), object.items().end(),
                       [&](const auto& item) { return item.key() == allowed; });
}

std::string too_long(const std::string& where) {
    return where + ": valeur de plus de " + std::to_string(MAX_FIELD_VALUE_BYTES) + " octets";
}

}  // namespace

std::optional<std::string> normalize_value(Json& value, const std::string& where) {
    if (!value.is_object()) return where + ": valeur typée attendue";
    if (value.empty()) return where + ": valeur sans type";
    if (value.size() > 1) {
        std::string kinds;
        for (const auto& item : value.items()) kinds += (kinds.empty() ? "" : ", ") + item.key();
        return where + ": une valeur n'a qu'un type (" + kinds + ")";
    }
    const std::string kind = value.begin().key();
    // A reference into `value`, so the assignments below change the caller's JSON.
    Json& payload = value.begin().value();
    if (!is_kind(kind)) return where + ": type inconnu " + kind;
    const std::string bad = where + ": " + kind + " invalide";

    if (kind == "nullValue") {
        if (!payload.is_null() && payload != "NULL_VALUE") return bad;
        payload = nullptr;
    } else if (kind == "booleanValue") {
        if (!payload.is_boolean()) return bad;
    } else if (kind == "integerValue") {
        auto n = whole_number(payload);
        if (!n) return where + ": integerValue hors des entiers de 64 bits";
        // 7, 7.0 and "007" all end up as "7".
        payload = std::to_string(*n);
    } else if (kind == "doubleValue") {
        if (!real_number(payload)) return bad;
    } else if (kind == "stringValue") {
        if (!payload.is_string()) return bad;
        // Counts bytes, not characters: an accented letter in UTF-8 takes two or more.
        if (payload.get_ref<const std::string&>().size() > MAX_FIELD_VALUE_BYTES)
            return too_long(where);
    } else if (kind == "bytesValue") {
        if (!payload.is_string()) return bad;
        auto bytes = base64_bytes(payload.get_ref<const std::string&>());
        if (!bytes) return bad;
        // The limit applies to the decoded size, not to the longer base64 text, which is kept as
        // it came.
        if (*bytes > MAX_FIELD_VALUE_BYTES) return too_long(where);
    } else if (kind == "timestampValue" || kind == "referenceValue") {
        if (!payload.is_string()) return bad;
    } else if (kind == "geoPointValue") {
        if (!payload.is_object()) return bad;
        for (auto& [name, coordinate] : payload.items())
            if ((name != "latitude" && name != "longitude") || !coordinate.is_number()) return bad;
    } else if (kind == "arrayValue") {
        if (!payload.is_object() || !only_member(payload, "values")) return bad;
        if (auto values = payload.find("values"); values != payload.end()) {
            if (!values->is_array()) return bad;
            for (size_t i = 0; i < values->size(); ++i)
                if (auto why = normalize_value((*values)[i], where + "[" + std::to_string(i) + "]"))
                    return why;
            // The store answers an empty list without its "values".
            if (values->empty()) payload.erase(values);
        }
    } else if (kind == "mapValue") {
        if (!payload.is_object() || !only_member(payload, "fields")) return bad;
        if (auto fields = payload.find("fields"); fields != payload.end()) {
            if (!fields->is_object()) return bad;
            // Passes `where` unchanged, since normalize_fields adds the member's name itself.
            if (auto why = normalize_fields(*fields, where)) return why;
            if (fields->empty()) payload.erase(fields);
        }
    }
    return std::nullopt;
}

std::optional<std::string> normalize_fields(Json& fields, const std::string& where) {
    if (!fields.is_object()) return (where.empty() ? "fields" : where) + ": objet attendu";
    // At the top level `where` is empty and the path starts with the bare name, without a leading
    // dot.
    for (auto& [name, value] : fields.items())
        if (auto why = normalize_value(value, where.empty() ? name : where + "." + name))
            return why;
    return std::nullopt;
}

}  // namespace velk::backend
