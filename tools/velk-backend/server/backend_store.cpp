/*
 * Keeps documents, sign-in tokens, store keys and deleted scores in memory and answers
 * document-database style requests on them, with every change written to one JSON file. A write
 * goes through path checks, typing of its values, ownership, league rules, size and score rules,
 * and only then reaches store_document, followed by persist. Reads and queries work straight on
 * the ordered document map, whose keys are slash-joined paths, so a collection is a run of
 * neighbouring keys. Loading happens once in the constructor; if it fails, load_error_ is set and
 * persist writes nothing from then on. The methods take no lock, so their calls must not overlap.
 */
#include "velk-backend/server/backend_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/clock.h"
#include "velk-backend/server/league_rules.h"
#include "velk-backend/server/typed_values.h"

namespace velk::backend {

namespace {

// Gives error_reply the status word that goes with an HTTP code. A code without its own case, 500
// for example, is named INTERNAL, so a new kind of refusal needs a case here.
const char* status_name(int status) {
    switch (status) {
        case 400:
            return "INVALID_ARGUMENT";
        case 401:
            return "UNAUTHENTICATED";
        case 403:
            return "PERMISSION_DENIED";
        case 404:
            return "NOT_FOUND";
        case 409:
            return "ALREADY_EXISTS";
        default:
            return "INTERNAL";
    }
}

// Each part has a fixed width and the microseconds are padded to six digits (5 becomes "000005"),
// so two such times compare as text in time order. The system clock is read directly: a clock set
// in clock_ moves today_utc but not these times.
std::string now_iso() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%06lldZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<long long>(micros));
    return buf;
}

// Segments become map keys joined by "/", so one holding a slash would turn into a different path
// once joined. The explicit length 2 is needed to put the NUL in the searched set; as a plain C
// string it would end after the slash.
bool valid_segments(const std::vector<std::string>& segments) {
    if (segments.empty()) return false;
    for (auto& s : segments)
        if (s.empty() || s.find_first_of(std::string("/\0", 2)) != std::string::npos ||
            s == "." || s == "..")
            return false;
    return true;
}

// Paths alternate collection and document names, so parity tells them apart: "players/u1" has 2
// segments and is a document, "pools/p1/scores" has 3 and is a collection. An empty path is
// neither.
bool is_document_path(const std::vector<std::string>& s) {
    return valid_segments(s) && s.size() % 2 == 0;
}
bool is_collection_path(const std::vector<std::string>& s) {
    return valid_segments(s) && s.size() % 2 == 1;
}

// A typed value as a number, for comparisons and the score rule; a value of more than one kind
// (which no write stores) is none.
std::optional<long double> typed_number(const Json& v) {
    if (!v.is_object() || v.size() != 1) return std::nullopt;
    if (auto it = v.find("integerValue"); it != v.end()) {
        if (it->is_string()) {
            try {
                size_t used = 0;
                // stoll stops quietly at the first character it cannot use, hence the check on the
                // used length: "12a" gives 12 with 2 of 3 characters used and is no number. A text
                // past 64 bits throws and ends as nullopt too.
                long long n = std::stoll(it->get<std::string>(), &used);
                if (used == it->get<std::string>().size()) return static_cast<long double>(n);
            } catch (...) {
            }
            return std::nullopt;
        }
        if (it->is_number()) return it->get<long double>();
    }
    if (auto it = v.find("doubleValue"); it != v.end() && it->is_number())
        return it->get<long double>();
    return std::nullopt;
}

// -1, 0, 1 for values of one kind; nullopt when the kinds cannot be compared.
std::optional<int> compare_typed(const Json& a, const Json& b) {
    // Integers and doubles count as one kind here, so an integerValue of "3" compares with a
    // doubleValue of 3.5 and gives -1. Anything that is not a number falls through to the
    // same-kind test on texts and booleans.
    auto na = typed_number(a), nb = typed_number(b);
    if (na && nb) return *na < *nb ? -1 : (*na > *nb ? 1 : 0);
    for (const char* kind : {"stringValue", "booleanValue"}) {
        if (a.is_object() && b.is_object() && a.size() == 1 && b.size() == 1 && a.contains(kind) &&
            b.contains(kind)) {
            const Json &x = a[kind], &y = b[kind];
            if (x == y) return 0;
            return x < y ? -1 : 1;
        }
    }
    return std::nullopt;
}

// The pointer leads into the given document, so it lasts only as long as that document and its
// field. A document without a "fields" object is treated as one without the field.
const Json* field_of(const Json& doc, const std::string& name) {
    auto f = doc.find("fields");
    if (f == doc.end() || !f->is_object()) return nullptr;
    auto it = f->find(name);
    return it == f->end() ? nullptr : &*it;
}

// Three answers are possible: true, false, or nullopt with the error text set when the filter
// itself cannot be used. Callers must test for nullopt before reading the value, since a bad
// filter is a 400 and not a document that fails to match.
std::optional<bool> matches(const Json& doc, const Json& filter, std::string& error) {
    if (auto ff = filter.find("fieldFilter"); ff != filter.end()) {
        std::string field =
            json_str(json_find(*ff, "field") ? (*ff)["field"] : Json(), "fieldPath");
        std::string op = json_str(*ff, "op");
        const Json* want = json_find(*ff, "value");
        if (field.empty() || !want) {
            error = "fieldFilter incomplet";
            return std::nullopt;
        }
        const Json* have = field_of(doc, field);
        if (!have) return false;
        // A stored value of a kind that cannot be compared with the wanted one gives no result,
        // which both operators below turn into false rather than an error.
        auto cmp = compare_typed(*have, *want);
        if (op == "EQUAL") return cmp && *cmp == 0;
        if (op == "LESS_THAN") return cmp && *cmp < 0;
        error = "opérateur non pris en charge: " + op;
        return std::nullopt;
    }
    if (auto cf = filter.find("compositeFilter"); cf != filter.end()) {
        if (json_str(*cf, "op") != "AND" || !json_find(*cf, "filters") ||
            !(*cf)["filters"].is_array()) {
            error = "compositeFilter: AND et une liste de filtres attendus";
            return std::nullopt;
        }
        // Evaluation stops at the first filter that is false, and an empty list matches every
        // document. A nested failure is passed up with the error text the inner call has set.
        for (auto& sub : (*cf)["filters"]) {
            auto m = matches(doc, sub, error);
            if (!m) return std::nullopt;
            if (!*m) return false;
        }
        return true;
    }
    error = "filtre inconnu";
    return std::nullopt;
}

// Takes a document's path, not a collection's, which is why the lengths are 2 and 4. The paths
// listed here are the ones under the never-lower, fixed-date and deletion rules; a new ranking
// must be added here and in may_write.
bool is_score_collection(const std::vector<std::string>& s) {
    return (s.size() == 2 && s[0] == "global_rankings") || (s.size() == 2 && s[0] == "ls_scores") ||
           (s.size() == 4 && s[0] == "pools" && s[2] == "scores");
}

// A whole number as the store writes it: an optional "-" and decimal digits, within 64 bits.
bool is_int64_text(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '-') ++first;
    // The digit test comes first because from_chars alone would accept leading digits followed by
    // other text. A lone "-" fails here as well, since nothing is left after the sign.
    if (first == last || !std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    long long n = 0;
    // from_chars parses from the sign onward and reports overflow without throwing:
    // "9223372036854775807" passes, "9223372036854775808" does not.
    auto [end, ec] = std::from_chars(text.data(), last, n);
    return ec == std::errc() && end == last;
}

// Whether a score's number, as the typed values' check leaves it, is one the store can hold and
// compare: a whole number of 64 bits (always its text by then) or a finite double given as a
// JSON number. "NaN", "Infinity" and "-Infinity" are not. Values of other kinds are left to the
// never-lower rule.
bool representable_number(const Json& v) {
    if (!v.is_object()) return true;
    if (auto it = v.find("integerValue"); it != v.end())
        return it->is_string() && is_int64_text(it->get<std::string>());
    if (auto it = v.find("doubleValue"); it != v.end())
        return it->is_number() && std::isfinite(it->get<double>());
    return true;
}

// The stored size of a typed value, counted the way the real store counts it: a text its
// UTF-8 bytes and 1, a number or a time 8, a boolean or a null 1, a list or a map what it holds.
size_t typed_value_size(const Json& v);

size_t fields_size(const Json& fields) {
    size_t n = 0;
    if (!fields.is_object()) return n;
    // Each field costs its name, one byte and its value: "max_level" with an integer is 9 + 1 + 8
    // = 18.
    for (auto& [name, value] : fields.items()) n += name.size() + 1 + typed_value_size(value);
    return n;
}

size_t typed_value_size(const Json& v) {
    // A value without exactly one kind, or of a kind not listed below, is counted by the length of
    // its JSON text, so it still weighs something.
    if (!v.is_object() || v.size() != 1) return to_json_text(v).size();
    const std::string& kind = v.begin().key();
    const Json& value = v.begin().value();
    if (kind == "stringValue" || kind == "referenceValue")
        return (value.is_string() ? value.get_ref<const std::string&>().size() : 0) + 1;
    // Sent in base64: four letters for three bytes.
    if (kind == "bytesValue")
        return (value.is_string() ? value.get_ref<const std::string&>().size() * 3 / 4 : 0) + 1;
    if (kind == "integerValue" || kind == "doubleValue" || kind == "timestampValue") return 8;
    if (kind == "booleanValue" || kind == "nullValue") return 1;
    if (kind == "geoPointValue") return 16;
    if (kind == "mapValue") return fields_size(value.value("fields", Json::object()));
    if (kind == "arrayValue") {
        // A list adds nothing for itself, only its items: two integers make 16, and an empty list
        // makes 0.
        size_t n = 0;
        if (const Json* values = json_find(value, "values"); values && values->is_array())
            for (const Json& item : *values) n += typed_value_size(item);
        return n;
    }
    return to_json_text(v).size();
}

// A document bigger than the real store keeps is refused as it refuses it, so that a client
// that works here works there.
std::optional<Reply> refused_size(const std::string& path, const Json& fields) {
    // Path, one byte, fields and a fixed 32 make up the total. For "players/u1" holding only an
    // integer "max_level" that is 10 + 1 + 18 + 32 = 61. The limit itself is still accepted.
    const size_t size = path.size() + 1 + fields_size(fields) + 32;
    if (size <= MAX_DOCUMENT_BYTES) return std::nullopt;
    return error_reply(400, "Document cannot be written because its size (" +
                                std::to_string(size) +
                                " bytes) exceeds the maximum allowed size of 1,048,576 bytes.");
}

// Every score field a write would store must be a number the store can hold.
std::optional<Reply> refused_score_number(const Json& fields) {
    // A key that is absent passes, as does a value of another kind; refused_lower_score decides
    // about those afterwards by comparing with the stored score.
    for (const char* key : {"max_level", "max_wave"}) {
        auto it = fields.find(key);
        if (it != fields.end() && !representable_number(*it))
            return error_reply(400, std::string(key) + " doit être un nombre fini de 64 bits");
    }
    return std::nullopt;
}

// A stored score keeps its `date`: moved to an earlier day (or away, or to anything else) it
// would leave that day's ranking and could then be deleted and written again lower. A day's
// score is replaced only as the game replaces it, by deleting an earlier day's entry and
// creating the new day's.
std::optional<std::string> refused_date_change(const Json& stored, const Json& new_fields) {
    const Json* before = field_of(stored, "date");
    auto after = new_fields.find("date");
    // With a date stored, the new fields must carry an equal one; with none stored, they must
    // carry none either. Adding a date to an undated score is therefore refused just like changing
    // or dropping one.
    const bool unchanged =
        before ? after != new_fields.end() && *after == *before : after == new_fields.end();
    if (unchanged) return std::nullopt;
    return "la date d'un score enregistré ne change pas";
}

// The filter values of a query in their stored form, each checked as a write's would be.
std::optional<std::string> normalize_filter(Json& filter) {
    if (!filter.is_object()) return std::nullopt;  // the filter's own check answers it
    if (auto ff = filter.find("fieldFilter"); ff != filter.end() && ff->is_object()) {
        if (auto value = ff->find("value"); value != ff->end())
            return normalize_value(*value, "fieldFilter.value");
    }
    if (auto cf = filter.find("compositeFilter"); cf != filter.end() && cf->is_object()) {
        if (auto subs = cf->find("filters"); subs != cf->end() && subs->is_array())
            for (Json& sub : *subs)
                if (auto why = normalize_filter(sub)) return why;
    }
    return std::nullopt;
}

}  // namespace

// The body repeats the HTTP code and adds its status word under one "error" object, so every
// refusal in the store has the same shape.
Reply error_reply(int status, const std::string& message) {
    return {status,
            {{"error", {{"code", status}, {"message", message}, {"status", status_name(status)}}}}};
}

// The result is the key used in documents_ and removed_scores_. Segments must have passed
// valid_segments first, or two different lists could give the same key.
std::string join_path(const std::vector<std::string>& segments) {
    std::string out;
    for (auto& s : segments) {
        if (!out.empty()) out += '/';
        out += s;
    }
    return out;
}

std::optional<std::string> percent_decode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: for "%41" the test is 0 + 2 >= 3, which is false,
        // so it decodes to "A", while "%4" is refused. One bad escape refuses the whole text.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        // A decoded byte may be a slash, as in "a%2Fb". Decoding has to come after a path is
        // split, so that such a segment reaches valid_segments whole and is refused there.
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return out;
}

BackendStore::BackendStore(StoreOptions options)
    : options_(std::move(options)), rng_(std::random_device{}()) {
    // A file that cannot be used does not throw from here: load leaves the reason in load_error_,
    // and the object exists with nothing in its maps.
    load();
}

std::string BackendStore::random_token(size_t length) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The bounds are inclusive and sizeof counts the closing NUL: 62 characters give a size of 63,
    // so the last index is 61. With - 1 the NUL could be picked.
    std::uniform_int_distribution<size_t> pick(0, sizeof(alphabet) - 2);
    std::string out(length, 'x');
    for (auto& c : out) c = alphabet[pick(rng_)];
    return out;
}

// An empty path gives the bare prefix ending in a slash, which commit uses to recognise and strip
// the names it is sent.
std::string BackendStore::document_name(const std::string& path) const {
    return "projects/" + options_.project_id + "/databases/(default)/documents/" + path;
}

Reply BackendStore::sign_up() {
    std::string uid = random_token(28);
    std::string refresh = random_token(48);
    std::string id_token = random_token(64);
    // Both tokens lead to the same uid: the refresh token is looked up by refresh, the ID token by
    // account_of. They are saved before the reply is built, and no "players" document is created
    // here.
    refresh_tokens_[refresh] = uid;
    id_tokens_[id_token] = uid;
    persist();
    return {200,
            {{"kind", "identitytoolkit#SignupNewUserResponse"},
             {"idToken", id_token},
             {"refreshToken", refresh},
             {"expiresIn", "3600"},
             {"localId", uid}}};
}

Reply BackendStore::refresh(const std::string& refresh_token) {
    auto it = refresh_tokens_.find(refresh_token);
    if (refresh_token.empty() || it == refresh_tokens_.end())
        return error_reply(400, "INVALID_REFRESH_TOKEN");
    // Only a new ID token is made. The refresh token stays as it was and is handed back, so the
    // client can go on using it.
    std::string id_token = random_token(64);
    id_tokens_[id_token] = it->second;
    persist();
    return {200,
            {{"access_token", id_token},
             {"expires_in", "3600"},
             {"token_type", "Bearer"},
             {"refresh_token", refresh_token},
             {"id_token", id_token},
             {"user_id", it->second},
             {"project_id", options_.project_id}}};
}

std::optional<std::string> BackendStore::account_of(const std::string& id_token) const {
    auto it = id_tokens_.find(id_token);
    if (it == id_tokens_.end()) return std::nullopt;
    return it->second;
}

// Answers only who may touch a path; whether the content is acceptable is decided by the later
// checks. An empty uid may write nothing. Paths not listed are refused, so a new collection stays
// closed until it gets a line here.
bool BackendStore::may_write(const std::string& uid, const std::vector<std::string>& s) const {
    if (uid.empty()) return false;
    // An account "u1" owns two score entries in each ranking, "u1" and its ascension twin
    // "u1_asc".
    auto own_score_id = [&](const std::string& id) { return id == uid || id == uid + "_asc"; };
    if (s.size() == 2 && s[0] == "players") return s[1] == uid;
    if (s.size() == 2 && (s[0] == "ls_scores" || s[0] == "global_rankings"))
        return own_score_id(s[1]);
    // A pool and its results accept every signed-in account at this point. Create, update and
    // commit go on to the league checks for these paths, and remove refuses result paths outright.
    if (s.size() == 2 && s[0] == "pools") return true;
    if (s.size() == 4 && s[0] == "pools" && s[2] == "scores") return own_score_id(s[3]);
    if (s.size() == 4 && s[0] == "pools" && s[2] == "results") return true;
    return false;
}

// A score may only rise: a write that lowers "max_level" or "max_wave", removes it or puts
// something that is not a number in its place is refused, whatever the kind of write.
std::optional<std::string> BackendStore::refused_lower_score(const std::string& path,
                                                             const Json& new_fields) const {
    // This first pass looks at the new values alone, so that an infinite score is refused even
    // when nothing is stored to compare it with.
    for (const char* key : {"max_level", "max_wave"}) {
        auto nf = new_fields.find(key);
        if (nf == new_fields.end()) continue;
        auto n = typed_number(*nf);
        if (n && !std::isfinite(static_cast<double>(*n)))
            return std::string(key) + " doit être un nombre fini";
    }
    const Json* old_doc = nullptr;
    // Declared outside the branches because old_doc may point to it until the end of the function.
    Json removed;
    // A live document is always the one compared with. Only without one does the remembered score
    // of a deleted entry count, which stops a player from deleting 40 and creating 30 in its
    // place.
    if (auto it = documents_.find(path); it != documents_.end()) {
        old_doc = &it->second;
    } else if (auto r = removed_scores_.find(path); r != removed_scores_.end()) {
        // The daily ranking starts afresh each day: only a score of the same day stands.
        const Json* day = json_find(r->second, "date");
        auto new_day = new_fields.find("date");
        // The old score is let go only when both sides have a date and the two differ. If either
        // has none, the removed score still stands.
        if (!day || new_day == new_fields.end() || *new_day == *day) {
            removed = {{"fields", r->second}};
            old_doc = &removed;
        }
    }
    if (!old_doc) return std::nullopt;
    for (const char* key : {"max_level", "max_wave"}) {
        const Json* old_v = field_of(*old_doc, key);
        // A stored field that is missing or not a number sets no floor, so a first "max_wave" may
        // be added to an entry that had only "max_level".
        if (!old_v || !typed_number(*old_v)) continue;
        auto nf = new_fields.find(key);
        if (nf == new_fields.end()) return std::string(key) + " ne peut pas être retiré";
        // With 12 stored, 12 and 13 pass and 11 is refused. An integer may be replaced by a
        // double, since both compare as numbers.
        auto cmp = compare_typed(*nf, *old_v);
        if (!cmp || !typed_number(*nf)) return std::string(key) + " doit rester un nombre";
        if (*cmp < 0) return std::string(key) + " plus bas que la valeur enregistrée";
    }
    return std::nullopt;
}

// One's own score leaves the rankings only in the ways the game removes it: a daily ranking's
// score of an earlier day, which the game deletes before it creates the new day's; the ascension
// twin of the global and last-stand rankings, which the game resets when it moves to its
// ascension rankings; and every score of an account being left for another (its profile names
// the other in "merged_into").
bool BackendStore::may_remove_own_score(const std::string& uid,
                                        const std::vector<std::string>& segments,
                                        const Json& doc) const {
    // Expects a score path that may_write has already accepted for this uid, as remove makes sure.
    // The two-segment test keeps a pool's "_asc" score out of this rule.
    if (segments.size() == 2 && segments[0] != "pools" && segments[1] == uid + "_asc") return true;
    // Only the daily ranking starts afresh each day: a pool's or the last stand's score, which
    // the game keeps without a date, is not deleted by one.
    const Json* date = segments[0] == "global_rankings" ? field_of(doc, "date") : nullptr;
    const Json* day =
        date && date->is_object() && date->size() == 1 ? json_find(*date, "stringValue") : nullptr;
    // The dates are compared as text, which gives day order only for keys of one width with the
    // year first; the length test turns away other texts. An entry dated today or later is not
    // removable by this rule.
    if (day && day->is_string() && day->get<std::string>().size() == 10 &&
        day->get<std::string>() < today_utc())
        return true;
    // The profile is read at the time of the deletion, so "merged_into" must be stored in it
    // before the scores are removed.
    auto profile = documents_.find("players/" + uid);
    if (profile == documents_.end()) return false;
    const Json* merged = field_of(profile->second, "merged_into");
    const Json* into = merged && merged->is_object() ? json_find(*merged, "stringValue") : nullptr;
    return into && into->is_string() && !into->get<std::string>().empty();
}

// Replaces all the fields, so callers must pass the merged set, and keeps "name" and "createTime"
// from the first write. It neither checks nor saves anything: callers run the rules before and
// persist after, which lets commit store several documents with one save.
Json& BackendStore::store_document(const std::string& path, Json fields) {
    std::string now = now_iso();
    auto it = documents_.find(path);
    if (it == documents_.end()) {
        Json doc = {{"name", document_name(path)},
                    {"fields", std::move(fields)},
                    {"createTime", now},
                    {"updateTime", now}};
        it = documents_.emplace(path, std::move(doc)).first;
    } else {
        it->second["fields"] = std::move(fields);
        it->second["updateTime"] = now;
    }
    return it->second;
}

std::optional<Json> BackendStore::document(const std::string& path) const {
    auto it = documents_.find(path);
    if (it == documents_.end()) return std::nullopt;
    return it->second;
}

// Goes straight to storage without typing, ownership, size or score rules, so the caller answers
// for the fields being in typed form.
void BackendStore::put_document(const std::string& path, const Json& fields) {
    store_document(path, fields);
    persist();
}

Reply BackendStore::read(const std::vector<std::string>& segments) const {
    if (!is_document_path(segments)) return error_reply(400, "chemin de document invalide");
    auto doc = document(join_path(segments));
    if (!doc) return error_reply(404, "document introuvable: " + join_path(segments));
    return {200, *doc};
}

// Returns pointers into documents_, in key order; they must be used before a document is erased.
std::vector<const Json*> BackendStore::collection_documents(
    const std::string& collection_path) const {
    std::vector<const Json*> out;
    // The closing slash keeps a neighbour such as "pools2/x" out of "pools".
    std::string prefix = collection_path + "/";
    for (auto it = documents_.lower_bound(prefix); it != documents_.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0) break;
        // Deeper documents share the prefix and are skipped: under "pools", "pools/p1" is taken
        // and "pools/p1/scores/u1" is not.
        if (it->first.find('/', prefix.size()) == std::string::npos) out.push_back(&it->second);
    }
    return out;
}

Reply BackendStore::list(const std::vector<std::string>& segments, int page_size,
                         const std::string& page_token) const {
    if (!is_collection_path(segments)) return error_reply(400, "chemin de collection invalide");
    auto docs = collection_documents(join_path(segments));
    size_t start = 0;
    // The page token is a position in the key-ordered list. With 650 documents and the largest
    // page of 300, the tokens are "300" and "600", and the third page holds 50 and gives no token.
    if (!page_token.empty()) {
        try {
            start = std::stoul(page_token);
        } catch (...) {
            return error_reply(400, "pageToken invalide");
        }
    }
    // Zero or a negative size means the default, which is also the maximum.
    size_t size = page_size > 0 ? static_cast<size_t>(std::min(page_size, 300)) : 300;
    Json out = Json::object();
    Json list = Json::array();
    for (size_t i = start; i < docs.size() && i < start + size; ++i) list.push_back(*docs[i]);
    // An empty page leaves "documents" out altogether rather than sending an empty list.
    if (!list.empty()) out["documents"] = std::move(list);
    if (start + size < docs.size()) out["nextPageToken"] = std::to_string(start + size);
    return {200, out};
}

Reply BackendStore::create(const std::string& uid, const std::vector<std::string>& collection,
                           const std::string& document_id, const Json& body) {
    if (!is_collection_path(collection)) return error_reply(400, "chemin de collection invalide");
    const Json* given = json_find(body, "fields");
    if (!given || !given->is_object()) return error_reply(400, "\"fields\" attendu");
    Json typed_fields = *given;
    if (auto why = normalize_fields(typed_fields)) return error_reply(400, *why);
    const Json* fields = &typed_fields;
    std::vector<std::string> path = collection;
    // A generated id can pass may_write only for a pool or a pool's result; profiles and scores
    // need an id made from the uid, so their creator must give it.
    path.push_back(document_id.empty() ? random_token(20) : document_id);
    if (!is_document_path(path)) return error_reply(400, "identifiant de document invalide");
    // Ownership is checked before existence, so an account without the right gets 403 whether or
    // not the document is there.
    if (!may_write(uid, path)) return error_reply(403, "écriture refusée: " + join_path(path));
    std::string key = join_path(path);
    if (documents_.count(key)) return error_reply(409, "le document existe déjà: " + key);
    if (auto refused = refuse_league_create(*this, uid, path, *fields, today_utc()))
        return *refused;
    if (auto refused = refused_size(key, *fields)) return *refused;
    if (is_score_collection(path)) {
        if (auto refused = refused_score_number(*fields)) return *refused;
        // Needed although the document does not exist: refused_lower_score then looks at the score
        // remembered from an earlier deletion.
        if (auto why = refused_lower_score(key, *fields)) return error_reply(403, *why);
    }
    Json doc = store_document(key, *fields);
    persist();
    return {200, doc};
}

Reply BackendStore::update(const std::string& uid, const std::vector<std::string>& segments,
                           const std::vector<std::string>& mask, const Json& body) {
    if (!is_document_path(segments)) return error_reply(400, "chemin de document invalide");
    const Json* given = json_find(body, "fields");
    if (!given || !given->is_object()) return error_reply(400, "\"fields\" attendu");
    // The whole body is checked, the fields outside the mask too, as the real store reads it.
    Json typed_fields = *given;
    if (auto why = normalize_fields(typed_fields)) return error_reply(400, *why);
    const Json* fields = &typed_fields;
    if (!may_write(uid, segments))
        return error_reply(403, "écriture refusée: " + join_path(segments));
    if (auto refused = refuse_league_update(*this, segments, mask, *fields)) return *refused;
    std::string key = join_path(segments);
    Json merged = Json::object();
    // The stored fields are the starting point only with a mask. Without one the body replaces
    // everything, and a missing document is created in either case.
    if (auto old = documents_.find(key); old != documents_.end() && !mask.empty())
        merged = old->second.value("fields", Json::object());
    if (mask.empty()) {
        merged = *fields;
    } else {
        // Only masked names are touched. With a and b stored, a mask of b and c and a body of a
        // and c, the result keeps the stored a, loses b and gains c; the body's a is ignored.
        for (auto& name : mask) {
            if (fields->contains(name))
                merged[name] = (*fields)[name];
            else
                merged.erase(name);  // a masked field absent from the body is removed
        }
    }
    // The rules from here on judge the merged fields, not the body, so a mask that drops
    // "max_level" is seen as removing the score.
    if (auto refused = refused_size(key, merged)) return *refused;
    if (is_score_collection(segments)) {
        if (auto refused = refused_score_number(merged)) return *refused;
        if (auto why = refused_lower_score(key, merged)) return error_reply(403, *why);
        if (auto old = documents_.find(key); old != documents_.end())
            if (auto why = refused_date_change(old->second, merged)) return error_reply(403, *why);
    }
    Json doc = store_document(key, std::move(merged));
    persist();
    return {200, doc};
}

Reply BackendStore::remove(const std::string& uid, const std::vector<std::string>& segments) {
    if (!is_document_path(segments)) return error_reply(400, "chemin de document invalide");
    // is_merged_account_score opens a second way in, for a score may_write would refuse. Result
    // paths are refused whoever asks.
    if ((!may_write(uid, segments) && !is_merged_account_score(*this, uid, segments)) ||
        is_results_path(segments))
        return error_reply(403, "écriture refusée: " + join_path(segments));
    std::string key = join_path(segments);
    auto it = documents_.find(key);
    if (it == documents_.end()) return error_reply(404, "document introuvable: " + key);
    if (is_score_collection(segments) && !is_merged_account_score(*this, uid, segments) &&
        !may_remove_own_score(uid, segments, it->second))
        return error_reply(403, "un score enregistré ne se supprime pas: " + key);
    if (is_score_collection(segments)) {
        // The score is remembered before the erase, because the iterator is dead afterwards. Just
        // the fields refused_lower_score reads are kept, and an entry with neither score field
        // leaves no trace. A later deletion of the same path overwrites the earlier memory.
        Json kept = Json::object();
        for (const char* name : {"max_level", "max_wave", "date"})
            if (const Json* v = field_of(it->second, name)) kept[name] = *v;
        if (kept.contains("max_level") || kept.contains("max_wave")) removed_scores_[key] = kept;
    }
    documents_.erase(it);
    persist();
    return {200, Json::object()};
}

Reply BackendStore::run_query(const std::vector<std::string>& parent, const Json& body) const {
    const Json* q = json_find(body, "structuredQuery");
    if (!q || !q->is_object()) return error_reply(400, "\"structuredQuery\" attendu");
    const Json* from = json_find(*q, "from");
    if (!from || !from->is_array() || from->size() != 1)
        return error_reply(400, "\"from\" attend une collection");
    std::vector<std::string> coll = parent;
    coll.push_back(json_str((*from)[0], "collectionId"));
    if (!is_collection_path(coll)) return error_reply(400, "collection invalide");

    std::vector<const Json*> hits;
    // Holds a copy of the filter whose values are normalized like stored ones, so that both sides
    // of a comparison have the same form. It must outlive the loop, as "where" points into it.
    std::optional<Json> typed_where;
    if (const Json* given = json_find(*q, "where")) {
        typed_where = *given;
        if (auto why = normalize_filter(*typed_where)) return error_reply(400, *why);
    }
    const Json* where = typed_where ? &*typed_where : nullptr;
    for (const Json* doc : collection_documents(join_path(coll))) {
        if (where) {
            std::string error;
            auto m = matches(*doc, *where, error);
            if (!m) return error_reply(400, error);
            if (!*m) continue;
        }
        hits.push_back(doc);
    }
    std::vector<std::pair<std::string, bool>> order;  // field, descending
    if (const Json* ob = json_find(*q, "orderBy"); ob && ob->is_array()) {
        for (auto& o : *ob) {
            std::string field = json_str(json_find(o, "field") ? o["field"] : Json(), "fieldPath");
            if (field.empty()) return error_reply(400, "orderBy sans champ");
            order.emplace_back(field, json_str(o, "direction") == "DESCENDING");
        }
    }
    // As in the real store, a document without an ordered field is not in the results.
    hits.erase(std::remove_if(hits.begin(), hits.end(),
                              [&](const Json* d) {
                                  for (auto& [f, desc] : order)
                                      if (!field_of(*d, f)) return true;
                                  return false;
                              }),
               hits.end());
    // Equal values are ordered by document name, in the direction of the last order given, as
    // the real store does; with no order, by name ascending, as the documents are listed.
    const bool names_desc = !order.empty() && order.back().second;
    std::stable_sort(hits.begin(), hits.end(), [&](const Json* a, const Json* b) {
        for (auto& [f, desc] : order) {
            auto cmp = compare_typed(*field_of(*a, f), *field_of(*b, f)).value_or(0);
            if (cmp != 0) return desc ? cmp > 0 : cmp < 0;
        }
        const std::string na = json_str(*a, "name"), nb = json_str(*b, "name");
        return names_desc ? na > nb : na < nb;
    });
    // The limit is applied after filtering and sorting, so it keeps the first hits in the asked
    // order. Zero is allowed and gives an answer without documents.
    if (const Json* lim = json_find(*q, "limit")) {
        auto n = json_as_int(*lim);
        if (!n || *n < 0) return error_reply(400, "limit invalide");
        if (hits.size() > static_cast<size_t>(*n)) hits.resize(static_cast<size_t>(*n));
    }
    std::string now = now_iso();
    Json out = Json::array();
    for (const Json* d : hits) out.push_back({{"document", *d}, {"readTime", now}});
    // An answer without hits still carries one entry with the read time, which also makes sure
    // that out.back() below exists.
    if (out.empty()) out.push_back({{"readTime", now}});
    // The last result says the answer is complete, as the real store's stream does.
    out.back()["done"] = true;
    return {200, out};
}

Reply BackendStore::run_aggregation(const std::vector<std::string>& parent,
                                    const Json& body) const {
    const Json* agg = json_find(body, "structuredAggregationQuery");
    if (!agg || !agg->is_object())
        return error_reply(400, "\"structuredAggregationQuery\" attendu");
    const Json* q = json_find(*agg, "structuredQuery");
    const Json* aggs = json_find(*agg, "aggregations");
    if (!q || !aggs || !aggs->is_array() || aggs->empty())
        return error_reply(400, "structuredQuery et aggregations attendus");
    Json inner = *q;
    // Both are dropped so that the count covers each document matching the filter: a limit would
    // cap it, and an order would leave out documents lacking the ordered field.
    inner.erase("orderBy");
    inner.erase("limit");
    Reply rows = run_query(parent, {{"structuredQuery", inner}});
    if (rows.status != 200) return rows;
    int64_t count = 0;
    // The rows cannot simply be counted by size, because a query without hits still returns one
    // row; it has no "document", so the count is 0.
    for (auto& r : rows.body)
        if (r.contains("document")) ++count;
    Json fields = Json::object();
    for (auto& a : *aggs) {
        if (!a.contains("count")) return error_reply(400, "seul count est pris en charge");
        fields[json_str(a, "alias", "field_1")] = {{"integerValue", std::to_string(count)}};
    }
    return {200, Json::array({{{"result", {{"aggregateFields", fields}}},
                               {"readTime", now_iso()},
                               {"done", true}}})};
}

// Works in stages: type the increments, check and plan the writes, compute the new fields aside,
// check those, then store. Nothing in documents_ changes before the last stage, so any earlier
// return leaves the store as it was.
Reply BackendStore::commit(const std::string& uid, const Json& body) {
    const Json* given = json_find(body, "writes");
    if (!given || !given->is_array()) return error_reply(400, "\"writes\" attendu");
    // Each increment's value is typed as a document's field is.
    Json typed_writes = *given;
    for (Json& w : typed_writes) {
        auto t = w.is_object() ? w.find("transform") : w.end();
        if (t == w.end() || !t->is_object()) continue;  // answered by the checks below
        auto ft = t->find("fieldTransforms");
        if (ft == t->end() || !ft->is_array()) continue;
        for (Json& f : *ft)
            if (f.is_object() && f.contains("increment"))
                if (auto why = normalize_value(f["increment"], "increment"))
                    return error_reply(400, *why);
    }
    // The planned entries keep pointers into typed_writes, so it must not be changed from here on.
    const Json* writes = &typed_writes;
    std::string prefix = document_name("");
    // Every write is checked before any is applied: a commit is all or nothing.
    std::vector<std::pair<std::string, const Json*>> planned;
    for (auto& w : *writes) {
        const Json* t = json_find(w, "transform");
        if (!t) return error_reply(400, "seules les transformations sont prises en charge");
        std::string name = json_str(*t, "document");
        if (name.compare(0, prefix.size(), prefix) != 0)
            return error_reply(400, "document hors de la base: " + name);
        std::string path = name.substr(prefix.size());
        std::vector<std::string> segments;
        std::stringstream ss(path);
        for (std::string s; std::getline(ss, s, '/');) segments.push_back(s);
        if (!is_document_path(segments)) return error_reply(400, "chemin de document invalide");
        if (!may_write(uid, segments)) return error_reply(403, "écriture refusée: " + path);
        const Json* ft = json_find(*t, "fieldTransforms");
        if (!ft || !ft->is_array()) return error_reply(400, "\"fieldTransforms\" attendu");
        for (auto& f : *ft)
            if (json_str(f, "fieldPath").empty() || !typed_number(f.value("increment", Json())))
                return error_reply(400, "seul increment d'un nombre est pris en charge");
        if (auto refused = refuse_league_transform(segments, *ft)) return *refused;
        planned.emplace_back(path, ft);
    }
    // The new fields of every document first (a document written twice sees its first write),
    // so that a refused score leaves the whole commit unapplied.
    std::map<std::string, Json> new_fields;
    std::vector<Json> transform_results;
    for (auto& [path, ft] : planned) {
        // Each document has one working copy, taken from the store at its first write and carried
        // on by later ones: two increments of 2 on a stored 5 give 7 and then 9.
        auto pending = new_fields.find(path);
        if (pending == new_fields.end()) {
            auto old = documents_.find(path);
            pending = new_fields
                          .emplace(path, old != documents_.end()
                                             ? old->second.value("fields", Json::object())
                                             : Json::object())
                          .first;
        }
        Json& fields = pending->second;
        Json results_of_write = Json::array();
        for (auto& f : *ft) {
            std::string field = f["fieldPath"];
            const Json& inc = f["increment"];
            Json current = fields.value(field, Json{{"integerValue", "0"}});
            // The sum stays an integer when the increment is one and the current value is an
            // integer, missing or no number at all; the last two count from 0. Integer 5 plus
            // integer 2 gives "7", while double 5.5 plus integer 2 gives a double 7.5.
            bool integral = inc.contains("integerValue") &&
                            (current.contains("integerValue") || !typed_number(current));
            long double base = typed_number(current).value_or(0);
            long double sum = base + *typed_number(inc);
            // A sum a field cannot hold is refused: stored, it would read back as null (an
            // infinity) or as any number at all (a whole number past 64 bits).
            const bool fits = integral ? sum >= -9223372036854775808.0L &&
                                             sum < 9223372036854775808.0L
                                       : std::isfinite(static_cast<double>(sum));
            if (!fits) return error_reply(400, "résultat hors des nombres: " + field);
            Json value = integral
                             ? Json{{"integerValue", std::to_string(static_cast<long long>(sum))}}
                             : Json{{"doubleValue", static_cast<double>(sum)}};
            fields[field] = value;
            results_of_write.push_back(value);
        }
        // One list is kept per write, in the order of planned, even when two writes share a
        // document; the reply pairs them by index.
        transform_results.push_back(std::move(results_of_write));
    }
    // Each document is judged once, on its final fields. A stored 10 changed by -1 and then by +2
    // ends at 11 and passes, although it was 9 in between.
    for (auto& [path, fields] : new_fields) {
        std::vector<std::string> segments;
        std::stringstream ss(path);
        for (std::string s; std::getline(ss, s, '/');) segments.push_back(s);
        if (auto refused = refused_size(path, fields)) return *refused;
        if (is_score_collection(segments)) {
            if (auto why = refused_lower_score(path, fields)) return error_reply(403, *why);
            if (auto old = documents_.find(path); old != documents_.end())
                if (auto why = refused_date_change(old->second, fields))
                    return error_reply(403, *why);
        }
    }
    // From here on nothing is refused. The fields are moved out, so new_fields must not be read
    // afterwards.
    for (auto& [path, fields] : new_fields) store_document(path, std::move(fields));
    Json results = Json::array();
    for (size_t i = 0; i < planned.size(); ++i)
        results.push_back({{"updateTime", documents_[planned[i].first]["updateTime"]},
                           {"transformResults", std::move(transform_results[i])}});
    persist();
    return {200, {{"writeResults", results}, {"commitTime", now_iso()}}};
}

// The day used by the league check on creation and by the deletion of old scores comes from here,
// so setting clock_ moves both together. Rounding down before the cast matters for times before
// 1970: -0.5 becomes -1, the previous day, where a plain cast would give 0.
std::string BackendStore::today_utc() const {
    double now = clock_ ? clock_() : static_cast<double>(std::time(nullptr));
    return date_key_from_unix(static_cast<int64_t>(std::floor(now)));
}

// The key is made at the first call and stored, so later calls for the same uid return the same
// one. Upper-casing leaves the dashes and digits alone and gives three groups of five capitals or
// digits after "LOCAL-".
std::string BackendStore::claim_store_key(const std::string& uid) {
    auto it = store_keys_.find(uid);
    if (it != store_keys_.end()) return it->second;
    std::string key = "LOCAL-" + random_token(5) + "-" + random_token(5) + "-" + random_token(5);
    for (auto& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    store_keys_[uid] = key;
    persist();
    return key;
}

// Counts brackets without parsing, so load can refuse a deeply nested text before handing it to
// the parser. It says nothing about the JSON being valid. Depth equal to the maximum passes:
// [{"a":"[["}] reaches 2, since brackets inside a string do not count.
bool json_nesting_within(std::string_view text, size_t max_depth) {
    size_t depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // Skips the character after a backslash, so that an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

void BackendStore::load() {
    // Without a data file the store lives in memory only, and persist returns early for the same
    // reason.
    if (options_.data_file.empty()) return;
    struct stat st {};
    // Anything but a missing file that cannot be read as a store stops the server: starting
    // empty would overwrite every account at the first write.
    auto unreadable = [&](const std::string& why) {
        load_error_ = options_.data_file + " illisible (" + why + "), le serveur ne démarre pas";
    };
    if (::stat(options_.data_file.c_str(), &st) != 0) {
        if (errno == ENOENT) return;  // a new store
        return unreadable(std::strerror(errno));
    }
    // Checked before opening, because a directory or a pipe can be opened for reading too, and a
    // pipe could block the start.
    if (!S_ISREG(st.st_mode)) return unreadable("pas un fichier ordinaire");
    std::ifstream in(options_.data_file, std::ios::binary);
    if (!in) return unreadable(std::strerror(errno));
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    if (!json_nesting_within(text, MAX_JSON_DEPTH)) return unreadable("imbrication trop profonde");
    auto parsed = parse_json(text);
    if (!parsed || !parsed.value->is_object()) return unreadable("JSON invalide");
    const Json& data = *parsed.value;
    // Entries of the wrong type are passed over one by one, and a missing section leaves its map
    // empty, so a file without "removed_scores", for example, still loads.
    auto read_map = [&](const char* key, std::map<std::string, std::string>& out) {
        if (auto* m = json_find(data, key); m && m->is_object())
            for (auto& [k, v] : m->items())
                if (v.is_string()) out[k] = v.get<std::string>();
    };
    read_map("refresh_tokens", refresh_tokens_);
    read_map("id_tokens", id_tokens_);
    read_map("store_keys", store_keys_);
    if (auto* removed = json_find(data, "removed_scores"); removed && removed->is_object())
        for (auto& [k, v] : removed->items())
            if (v.is_object()) removed_scores_[k] = v;
    if (auto* docs = json_find(data, "documents"); docs && docs->is_object())
        for (auto& [k, v] : docs->items())
            if (v.is_object()) documents_[k] = v;
}

// Writes the whole store each time, into a temporary file that then replaces the real one, so a
// failure on the way leaves the previous file in place. Failures are only printed: the caller is
// not told, and the change stays in memory until a later save succeeds.
void BackendStore::persist() const {
    // After a failed load the maps do not hold what the file does, and saving them would replace
    // it.
    if (options_.data_file.empty() || !load_error_.empty()) return;
    Json data = {{"refresh_tokens", refresh_tokens_},
                 {"id_tokens", id_tokens_},
                 {"store_keys", store_keys_},
                 {"removed_scores", removed_scores_},
                 {"documents", documents_}};
    const std::string text = to_json_text(data);
    std::string tmp = options_.data_file + ".tmp";
    // A fresh file, owner-only from its creation, never one that was there (or a link).
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "velk-backend: écriture impossible de %s: %s\n", tmp.c_str(),
                     std::strerror(errno));
        return;
    }
    bool written = true;
    for (size_t done = 0; written && done < text.size();) {
        // A write may take fewer bytes than asked, so the loop goes on from what is done; a call
        // interrupted by a signal is simply repeated.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            written = false;
        else
            done += static_cast<size_t>(n);
    }
    // Some write errors show up only at close, so its result counts as part of the write.
    if (::close(fd) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "velk-backend: écriture incomplète de %s\n", tmp.c_str());
        ::unlink(tmp.c_str());
        return;
    }
    std::error_code ec;
    // The temporary file sits beside the data file, hence on the same file system, where a rename
    // swaps the two in one step and a reader sees either the old content or the new.
    std::filesystem::rename(tmp, options_.data_file, ec);
    if (ec) std::fprintf(stderr, "velk-backend: %s\n", ec.message().c_str());
}

}  // namespace velk::backend
