/*
 * Checks and copies the fields of one JSON object into variables of the caller. Each typed reader
 * fetches its value through take, which also notes the key as known, and writes the output only if
 * the value passes. An absent key leaves the output as it was, so the caller's initial value acts
 * as the default. Failures gather in problems_ and reading goes on; finish, called last, compares
 * the object's keys with the noted ones and gives the verdict.
 */
#include "profile/definition_reader.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace velk {

// Only a reference to the object is kept, so it must outlive the reader. A value that is not an
// object is noted here, which makes finish fail whatever is read.
DefinitionReader::DefinitionReader(const Json& obj, std::string source)
    : obj_(obj), source_(std::move(source)) {
    if (!obj_.is_object()) problems_.push_back("not a JSON object");
}

const Json* DefinitionReader::take(const char* key) {
    // Noted even when the key is absent: what counts is that some reader knows it.
    seen_.insert(key);
    return json_find(obj_, key);
}

void DefinitionReader::problem(std::string message) {
    problems_.push_back(std::move(message));
}

void DefinitionReader::text(const char* key, std::string& out) {
    const Json* v = take(key);
    if (!v) return;
    if (v->is_string())
        out = v->get<std::string>();
    else
        problem(std::string("\"") + key + "\" must be a text");
}

void DefinitionReader::whole(const char* key, int64_t& out, int64_t lo, int64_t hi) {
    const Json* v = take(key);
    if (!v) return;
    // 5.0 passes as 5, while 5.5 is refused. The type test comes first, so only floats are read as
    // double.
    bool whole_float = v->is_number_float() && std::trunc(v->get<double>()) == v->get<double>();
    if (!v->is_number_integer() && !whole_float) {
        problem(std::string("\"") + key + "\" must be a whole number");
        return;
    }
    int64_t n = json_as_int(*v).value_or(0);
    // Both bounds are allowed values. With lo = 0, a -1 is reported and out keeps its old value.
    if (n < lo || n > hi) {
        problem(std::string("\"") + key + "\" must lie in " + std::to_string(lo) + " ... " +
                std::to_string(hi));
        return;
    }
    out = n;
}

void DefinitionReader::real(const char* key, double& out, double lo, double hi) {
    const Json* v = take(key);
    if (!v) return;
    if (!v->is_number()) {
        problem(std::string("\"") + key + "\" must be a number");
        return;
    }
    double d = v->get<double>();
    // Written as a negated range test so that NaN, for which every comparison is false, is refused
    // too.
    if (!(d >= lo && d <= hi)) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "\"%s\" must lie in %g ... %g", key, lo, hi);
        problem(buf);
        return;
    }
    out = d;
}

void DefinitionReader::flag(const char* key, bool& out) {
    const Json* v = take(key);
    if (!v) return;
    if (v->is_boolean())
        out = v->get<bool>();
    else
        problem(std::string("\"") + key + "\" must be true or false");
}

void DefinitionReader::color(const char* key, Color& out) {
    const Json* v = take(key);
    if (!v) return;
    auto is_hex = [](const std::string& s) {
        std::string h = !s.empty() && s[0] == '#' ? s.substr(1) : s;
        // Counted without the "#": "#ffffff" has 6 digits and passes, "#fff" has 3 and is refused.
        if (h.size() != 6 && h.size() != 8) return false;
        for (char c : h)
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        return true;
    };
    if (v->is_string() && is_hex(v->get<std::string>()))
        out = Color::hex(v->get<std::string>().c_str());
    else
        problem(std::string("\"") + key + "\" must be a colour such as \"ffffff\"");
}

// The match is exact, including case. The result is a position, so the order of names must agree
// with what the caller turns the index into.
void DefinitionReader::choice(const char* key, int& out, const std::vector<std::string>& names) {
    const Json* v = take(key);
    if (!v) return;
    if (v->is_string())
        for (size_t i = 0; i < names.size(); ++i)
            if (v->get<std::string>() == names[i]) {
                out = static_cast<int>(i);
                return;
            }
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "\"" : ", \"") + n + "\"";
    problem(std::string("\"") + key + "\" must be one of " + list);
}

// Call it once, after all reads: a key not read by then is reported as unknown. On success error
// is left untouched.
bool DefinitionReader::finish(std::string& error) {
    if (obj_.is_object())
        for (auto it = obj_.begin(); it != obj_.end(); ++it)
            if (!seen_.count(it.key())) problems_.push_back("unknown key \"" + it.key() + "\"");
    if (problems_.empty()) return true;
    error = source_ + ": ";
    for (size_t i = 0; i < problems_.size(); ++i) error += (i ? "; " : "") + problems_[i];
    return false;
}

}  // namespace velk
