// The banner feed's pure rules: conversions, texts, colours, dates, versions, links, the
// normalisation of the feed, the selection and the rotation's start.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/clock.h"
#include "platform/promo_banner.h"

namespace velk::banner_rules {

namespace {

// A fixed ASCII set that ignores the locale. Bytes of multi-byte UTF-8 characters are 0x80 or
// above, so they never match and trimming cannot cut into such a character.
bool is_blank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool starts_with_nocase(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool has_space(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return is_blank(c); });
}

// Any value but null, as text, trimmed.
std::string text_of(const Json* v) {
    // A missing field and a JSON null both become the empty text, so callers test for emptiness
    // alone. A number is written out as text, which lets an id be given as a JSON number.
    if (!v || v->is_null()) return "";
    if (v->is_string()) return trim(v->get<std::string>());
    return trim(to_json_text(*v));
}

// A JSON number, or a text holding a decimal number.
std::optional<double> number_of(const Json* v) {
    if (!v) return std::nullopt;
    if (v->is_number()) return v->get<double>();
    if (!v->is_string()) return std::nullopt;
    std::string s = trim(v->get<std::string>());
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // The whole text must be consumed: "12px" stops at the p and is refused. A value too large for
    // a double comes back infinite and is refused here too.
    if (end != s.c_str() + s.size() || !std::isfinite(d)) return std::nullopt;
    // strtod also reads hexadecimal, "inf" and "nan": only plain decimals count.
    for (char c : s)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
              c == 'e' || c == 'E'))
            return std::nullopt;
    return d;
}

double number_or(const Json* v, double fallback) {
    return number_of(v).value_or(fallback);
}

size_t utf8_length(const std::string& s) {
    size_t n = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so the two bytes of "é" count as
    // one.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The byte offset where code point `count` starts.
size_t utf8_offset(const std::string& s, size_t count) {
    // The offset falls on the first byte of a code point, so a cut made there never splits a
    // character. A text with `count` code points or fewer gives its full size.
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == count) return i;
            ++n;
        }
    }
    return s.size();
}

// Empty text is false, so an empty date or time piece is refused rather than read as 0.
bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// No check of its own: the text must hold digits only and be short enough for an int. The callers
// run all_digits first and pass four digits at most.
int to_int(std::string_view s) {
    int n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
}

// Gives 0 to 15 for either case of letter, and -1 for anything that is not a hexadecimal digit.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// ---- Texts

std::string clip_text(const std::string& text) {
    // The limit counts code points, not bytes. A longer text keeps MAX_TEXT_CHARS - 1 of them,
    // loses the blanks left at the cut and gains the ellipsis, so the result stays within the
    // limit.
    if (utf8_length(text) <= MAX_TEXT_CHARS) return text;
    std::string cut = text.substr(0, utf8_offset(text, MAX_TEXT_CHARS - 1));
    while (!cut.empty() && is_blank(static_cast<unsigned char>(cut.back()))) cut.pop_back();
    return cut + "\xE2\x80\xA6";  // …
}

// An object gives one text per language and a plain string goes under "*". Any other type leaves
// the map empty, which makes normalize_banner refuse the banner. Keys are trimmed and lowered, so
// "FR" and "fr" share one entry and the one read last wins.
std::map<std::string, std::string> parse_texts(const Json& value) {
    std::map<std::string, std::string> out;
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            std::string t = clip_text(text_of(&it.value()));
            if (!t.empty()) out[lower(trim(it.key()))] = t;
        }
    } else if (value.is_string()) {
        std::string t = clip_text(trim(value.get<std::string>()));
        if (!t.empty()) out["*"] = t;
    }
    return out;
}

// Tries the language, then "en", then "*", then the first entry in key order, so a banner with at
// least one text shows something. The match is exact: "fr-ca" does not fall back to "fr".
std::string pick_text(const std::map<std::string, std::string>& texts, const std::string& lang) {
    for (const std::string& key : {lower(trim(lang)), std::string("en"), std::string("*")})
        if (auto it = texts.find(key); it != texts.end()) return it->second;
    return texts.empty() ? "" : texts.begin()->second;
}

// ---- Colours

std::optional<Color> parse_optional_color(const Json& value) {
    // Goes through text_of, so a null value ends up empty and is refused by the length test below.
    // The leading # is optional.
    std::string s = text_of(&value);
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if (s.size() != 3 && s.size() != 4 && s.size() != 6 && s.size() != 8) return std::nullopt;
    std::vector<int> d;
    for (char c : s) {
        int h = hex_digit(c);
        if (h < 0) return std::nullopt;
        d.push_back(h);
    }
    // A short digit is doubled by the factor 17: "8" gives 136, the same as "88", or about 0.53.
    // In the long form "80" gives 8 * 16 + 0 = 128, or about 0.50.
    auto chan = [&](size_t i) {
        return s.size() <= 4 ? (d[i] * 17) / 255.0 : (d[2 * i] * 16 + d[2 * i + 1]) / 255.0;
    };
    // Four and eight digits carry an alpha channel as the last one; without it the colour is
    // opaque.
    const bool alpha = s.size() == 4 || s.size() == 8;
    return Color(chan(0), chan(1), chan(2), alpha ? chan(3) : 1.0);
}

Color parse_color(const Json& value, Color fallback) {
    return parse_optional_color(value).value_or(fallback);
}

// ---- Dates

int64_t parse_datetime(const std::string& input) {
    // Returns seconds in UTC, or -1 for a text it refuses. Accepts a date alone, or a date, a
    // separator and a time with an optional zone; a time without a zone is taken as UTC.
    const std::string s = trim(input);
    if (s.size() < 10) return -1;
    const std::string_view date(s.data(), 10);
    if (date[4] != '-' || date[7] != '-' || !all_digits(date.substr(0, 4)) ||
        !all_digits(date.substr(5, 2)) || !all_digits(date.substr(8, 2)))
        return -1;
    const int y = to_int(date.substr(0, 4)), m = to_int(date.substr(5, 2)),
              d = to_int(date.substr(8, 2));
    static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return -1;
    // Century years are leap only when divisible by 400: 29 February passes in 2000 and 2024 but
    // not in 1900.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int month_days = DAYS[m - 1] + (m == 2 && leap ? 1 : 0);
    if (d < 1 || d > month_days) return -1;
    const int64_t midnight = days_from_civil(y, m, d) * 86400;
    if (s.size() == 10) return midnight;
    const char sep = s[10];
    if (sep != 'T' && sep != 't' && sep != ' ') return -1;
    std::string time = s.substr(11);
    int64_t offset = 0;
    if (!time.empty() && (time.back() == 'Z' || time.back() == 'z')) {
        time.pop_back();
    } else {
        // The zone sign is looked for from the end. A sign in the first position is not taken for
        // a zone and fails the digit test below.
        const size_t at = time.size() > 1 ? time.find_last_of("+-") : std::string::npos;
        if (at != std::string::npos && at >= 1) {
            std::string off = time.substr(at + 1);
            const int sign = time[at] == '-' ? -1 : 1;
            // "+02:00" and "+0200" both end as "0200". A short "+02" is refused because four
            // digits are required.
            if (off.size() == 5 && off[2] == ':') off.erase(2, 1);
            if (off.size() != 4 || !all_digits(off)) return -1;
            // The offset is what local time is ahead of UTC and is subtracted at the end:
            // 12:00+02:00 gives 7200 here and comes out as 10:00 UTC.
            offset = sign * (to_int(off.substr(0, 2)) * 3600 + to_int(off.substr(2, 2)) * 60);
            time.erase(at);
        }
    }
    // Fractions of a second are dropped. This has to follow the zone parsing, since in
    // "12:30:00.5+02:00" erasing from the dot would take the zone away with it.
    if (size_t dot = time.find('.'); dot != std::string::npos) time.erase(dot);
    std::vector<std::string> parts;
    size_t from = 0;
    while (true) {
        size_t colon = time.find(':', from);
        parts.push_back(time.substr(from, colon == std::string::npos ? colon : colon - from));
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    // Hours and minutes are required and seconds are optional. A date followed by a bare "T"
    // yields a single empty piece and is refused here.
    if (parts.size() < 2 || parts.size() > 3) return -1;
    for (const auto& p : parts)
        if (p.size() != 2 || !all_digits(p)) return -1;
    const int hh = to_int(parts[0]), mm = to_int(parts[1]),
              ss = parts.size() == 3 ? to_int(parts[2]) : 0;
    // Second 60 is accepted for leap seconds; 23:59:60 works out as midnight of the next day.
    if (hh > 23 || mm > 59 || ss > 60) return -1;
    return midnight + hh * 3600 + mm * 60 + ss - offset;
}

// Three outcomes: 0 means no bound, a positive value is a time, and nullopt is an unreadable bound
// that makes normalize_banner drop the banner. A timestamp in quotes is read as a date and so
// refused.
std::optional<int64_t> parse_bound(const Json* v) {
    if (!v || v->is_null()) return 0;
    if (v->is_number()) {
        const double n = v->get<double>();
        if (n <= 0) return 0;
        // Beyond any date: a bound that is never reached, not a number wrapped round.
        if (n >= static_cast<double>(INT64_MAX)) return INT64_MAX;
        // Integers are read directly, as a double would round the very large ones. Fractions are
        // cut off, and the two tests above keep the cast in range.
        return v->is_number_integer() ? v->get<int64_t>() : static_cast<int64_t>(n);
    }
    const std::string s = text_of(v);
    if (s.empty()) return 0;
    const int64_t t = parse_datetime(s);
    if (t < 0) return std::nullopt;
    return t;
}

// ---- Versions

int compare_versions(const std::string& a, const std::string& b) {
    // Each piece keeps its leading digits only: "v1.2.3-beta" becomes 1, 2, 3, and a piece with no
    // leading digit counts as 0. Empty text gives no pieces.
    auto pieces = [](std::string s) {
        s = trim(s);
        if (!s.empty() && s[0] == 'v') s.erase(0, 1);
        if (!s.empty() && s[0] == 'V') s.erase(0, 1);
        std::vector<int64_t> out;
        if (s.empty()) return out;
        size_t from = 0;
        while (true) {
            size_t dot = s.find('.', from);
            std::string p = s.substr(from, dot == std::string::npos ? dot : dot - from);
            // A run of digits too long for a number stays at the largest one.
            constexpr int64_t CAP = (INT64_MAX - 9) / 10;
            int64_t n = 0;
            for (char c : p) {
                if (!std::isdigit(static_cast<unsigned char>(c))) break;
                // As long as n is at most CAP, n * 10 + 9 still fits in an int64_t, so the
                // multiplication cannot overflow.
                n = n > CAP ? n : n * 10 + (c - '0');
            }
            out.push_back(n);
            if (dot == std::string::npos) break;
            from = dot + 1;
        }
        return out;
    };
    const auto pa = pieces(a), pb = pieces(b);
    for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        // The shorter version is padded with zeros, so "1.2" equals "1.2.0". Pieces compare as
        // numbers, which places 1.10 after 1.9.
        const int64_t x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
        if (x != y) return x > y ? 1 : -1;
    }
    return 0;
}

// ---- Cache and request

bool is_cache_fresh(int64_t fetched_at, double refresh_hours, int64_t now) {
    // A fetch time more than 300 seconds ahead of now is not trusted, as after a clock set back; a
    // smaller lead counts as fresh. A refresh period of 0 makes the cache stale at once.
    if (fetched_at <= 0 || refresh_hours <= 0 || fetched_at > now + 300) return false;
    return static_cast<double>(now - fetched_at) < refresh_hours * 3600.0;
}

std::string config_request_url(const std::string& url, int64_t t) {
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "t=" + std::to_string(t);
}

std::optional<Json> parse_config_text(std::string_view body) {
    // Removes a UTF-8 byte order mark, which is not part of the JSON grammar. A body shorter than
    // three bytes simply fails the comparison.
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    auto parsed = parse_json(body);
    if (!parsed || !parsed.value->is_object()) return std::nullopt;
    return *parsed.value;
}

bool parse_enabled(const Json* v) {
    // An absent field means enabled, but a value that is present must say so: null, arrays,
    // objects and unlisted texts all turn the feed off.
    if (!v) return true;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0.0;
    if (v->is_string()) {
        const std::string s = lower(trim(v->get<std::string>()));
        return s == "true" || s == "1" || s == "yes" || s == "oui" || s == "on";
    }
    return false;
}

// ---- Normalisation

std::optional<Banner> normalize_banner(const Json& item) {
    // The id, at least one text and readable bounds are required, and lacking one drops the
    // banner. The other fields fall back to a default or an empty value.
    if (!item.is_object()) return std::nullopt;
    Banner b;
    b.id = text_of(json_find(item, "id"));
    if (b.id.empty()) return std::nullopt;
    if (const Json* t = json_find(item, "text")) b.texts = parse_texts(*t);
    if (b.texts.empty()) return std::nullopt;
    b.weight = number_or(json_find(item, "weight"), 1.0);
    b.image_url = text_of(json_find(item, "image_url"));
    // A bad image address costs only the image. The three links below are stored as they come and
    // are checked later, in pick_url.
    if (!is_valid_image_url(b.image_url)) b.image_url.clear();
    b.url = text_of(json_find(item, "url"));
    b.url_ios = text_of(json_find(item, "url_ios"));
    b.url_android = text_of(json_find(item, "url_android"));
    // Stands in for absent fields. It must outlive the references that the lambda returns, and it
    // leads parse_color to its fallback.
    const Json null_value;
    auto field = [&](const char* key) -> const Json& {
        const Json* v = json_find(item, key);
        return v ? *v : null_value;
    };
    b.bg_color = parse_color(field("bg_color"), DEFAULT_BG_COLOR);
    b.text_color = parse_color(field("text_color"), DEFAULT_TEXT_COLOR);
    if (auto outline = parse_optional_color(field("text_outline_color"))) {
        b.text_outline_color = *outline;
        // The size is read only when the outline colour is readable. It is cut to a whole number
        // before clamping: 2.9 gives 2 and -1 gives 0.
        const double size = number_or(json_find(item, "text_outline_size"), DEFAULT_OUTLINE_SIZE);
        b.text_outline_size =
            static_cast<int>(std::clamp(std::trunc(size), 0.0, double(MAX_OUTLINE_SIZE)));
    }
    auto start = parse_bound(json_find(item, "start"));
    auto end = parse_bound(json_find(item, "end"));
    // An unreadable bound drops the banner, because treating it as absent would show the banner
    // without a time limit.
    if (!start || !end) return std::nullopt;
    b.start = *start;
    b.end = *end;
    b.min_version = text_of(json_find(item, "min_version"));
    const double reality = number_or(json_find(item, "min_reality"), 0.0);
    // The limits lie inside the int64_t range, so the cast is defined even for a huge number in
    // the feed.
    b.min_reality = static_cast<int64_t>(std::clamp(std::trunc(reality), -9e18, 9e18));
    return b;
}

BannerConfig normalize_config(const Json& doc) {
    BannerConfig cfg;
    if (!doc.is_object()) return cfg;
    cfg.enabled = parse_enabled(json_find(doc, "enabled"));
    cfg.refresh_hours = std::clamp(
        number_or(json_find(doc, "refresh_hours"), DEFAULT_REFRESH_HOURS), 0.0, MAX_REFRESH_HOURS);
    cfg.rotate_seconds =
        std::clamp(number_or(json_find(doc, "rotate_seconds"), DEFAULT_ROTATE_SECONDS),
                   MIN_ROTATE_SECONDS, MAX_ROTATE_SECONDS);
    const Json* list = json_find(doc, "banners");
    if (!list || !list->is_array()) return cfg;
    std::set<std::string> seen;
    for (const Json& item : *list) {
        auto b = normalize_banner(item);
        // The id is recorded only after the banner passes normalisation, so a refused entry does
        // not block a later one with the same id. Among valid duplicates the first wins, and feed
        // order is kept.
        if (!b || !seen.insert(b->id).second) continue;
        cfg.banners.push_back(std::move(*b));
    }
    return cfg;
}

// ---- Selection

bool filter_active(const Banner& b, int64_t now, const std::string& version, int64_t reality,
                   const std::set<std::string>& dismissed) {
    if (dismissed.count(b.id) || b.weight <= 0) return false;
    // A bound of 0 means none, and both ends are inclusive. An end given as a date alone is
    // midnight UTC at the start of that day, so the banner stops showing as that day begins.
    if (b.start > 0 && b.start > now) return false;
    if (b.end > 0 && b.end < now) return false;
    if (!b.min_version.empty() && compare_versions(b.min_version, version) > 0) return false;
    return b.min_reality <= reality;
}

std::vector<Banner> active_banners(const BannerConfig& cfg, int64_t now, const std::string& version,
                                   int64_t reality, const std::set<std::string>& dismissed) {
    std::vector<Banner> out;
    for (const Banner& b : cfg.banners)
        if (filter_active(b, now, version, reality, dismissed)) out.push_back(b);
    return out;
}

std::vector<Banner> select_rotation(const BannerConfig& cfg, int64_t now,
                                    const std::string& version, int64_t reality,
                                    const std::set<std::string>& dismissed, bool all_dismissed) {
    if (all_dismissed || !cfg.enabled) return {};
    std::vector<Banner> out = active_banners(cfg, now, version, reality, dismissed);
    // The cut comes after the filter, so inactive banners take no place. The first ones in feed
    // order stay; weight does not rank them here.
    if (out.size() > MAX_ROTATION) out.resize(MAX_ROTATION);
    return out;
}

size_t start_index(int64_t count, double r) {
    if (count <= 0) return 0;
    // With count 4, r = 0.6 gives floor(2.4) = 2. The clamp covers r = 1.0, which would give 4,
    // one past the last index.
    const double i = std::floor(r * static_cast<double>(count));
    return static_cast<size_t>(std::clamp(i, 0.0, static_cast<double>(count - 1)));
}

// ---- Links

bool is_valid_link(const std::string& url) {
    if (url.size() > MAX_URL_CHARS || has_space(url)) return false;
    for (std::string_view scheme : {"https://", "market://", "itms-apps://", "itms-appss://"})
        if (starts_with_nocase(url, scheme)) return utf8_length(url) >= scheme.size() + 3;
    return false;
}

std::string pick_url(const Banner& b, const std::string& platform_key) {
    // The platform's own link comes first and the general one last. An empty or invalid platform
    // link falls through to the general one, and an empty result means there is nothing to open.
    std::vector<const std::string*> order;
    if (platform_key == "ios") order.push_back(&b.url_ios);
    if (platform_key == "android") order.push_back(&b.url_android);
    order.push_back(&b.url);
    for (const std::string* u : order)
        if (is_valid_link(*u)) return *u;
    return "";
}

bool is_valid_image_url(const std::string& url) {
    // Stricter than is_valid_link: https only, and at least five bytes after the eight of the
    // scheme.
    return url.size() <= MAX_URL_CHARS && !has_space(url) && starts_with_nocase(url, "https://") &&
           url.size() > 12;
}

}  // namespace velk::banner_rules
