/*
 * Converts between Unix seconds, calendar fields and date text, and supplies a clock backed by the
 * system. The calendar work rests on a pair of inverse day-count conversions, which the formatters
 * and the parser reuse. `Clock` derives its date views from `unix_time` and `utc_offset_minutes`,
 * so a clock that supplies those two gets matching dates. Fields carry no zone: a local `DateTime`
 * is the instant shifted by the offset and then split as if it were UTC.
 */
#include "engine/clock.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace velk {

int64_t Clock::unix_seconds() const { return static_cast<int64_t>(std::floor(unix_time())); }
DateTime Clock::utc() const { return datetime_from_unix(unix_seconds()); }
DateTime Clock::local() const {
    return datetime_from_unix(unix_seconds() + int64_t{utc_offset_minutes()} * 60);
}

namespace {
int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
double system_unix() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

SystemClock::SystemClock() : start_ns_(steady_ns()) {}
// The gap to the system time is taken once, so the clock starts at `start_unix` and then moves
// along with the system clock.
SystemClock::SystemClock(double start_unix)
    : unix_offset_(start_unix - system_unix()), start_ns_(steady_ns()) {}

// Counts from construction on the steady clock, so a change of the system time doesn't move it.
uint64_t SystemClock::ticks_msec() const {
    return static_cast<uint64_t>((steady_ns() - start_ns_) / 1000000);
}
double SystemClock::unix_time() const { return system_unix() + unix_offset_; }
int SystemClock::utc_offset_minutes() const {
    // Uses the shifted time, so daylight saving follows the date this clock shows.
    std::time_t now = static_cast<std::time_t>(unix_time());
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int>(local.tm_gmtoff / 60);
}

// Howard Hinnant's civil-date algorithms: exact for any proleptic Gregorian date.
int64_t days_from_civil(int y, int m, int d) {
    // Years run from March here, which puts the leap day last; January and February count to the
    // year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days before the month, with March as 0: April gives (153 * 1 + 2) / 5 = 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

DateTime datetime_from_unix(int64_t t) {
    // Rounds down for times before 1970 too: t = -1 gives day -1 and second 86399, which is
    // 23:59:59.
    int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    int64_t secs = t - days * 86400;
    DateTime dt;
    dt.hour = static_cast<int>(secs / 3600);
    dt.minute = static_cast<int>(secs % 3600 / 60);
    dt.second = static_cast<int>(secs % 60);
    dt.weekday = static_cast<int>(((days % 7) + 11) % 7);  // day 0 was a Thursday (4)
    int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing. On the last day of an era, 146096 - 100 + 4 - 1 =
    // 145999 gives year 399; without the last term it would be 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    dt.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    dt.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    dt.year = static_cast<int>(yoe + era * 400 + (dt.month <= 2));
    return dt;
}

// Ignores `weekday` and lets a surplus day roll over: February 30, 2026 becomes March 2, which is
// how the parser spots it.
int64_t unix_from_datetime(const DateTime& dt) {
    return days_from_civil(dt.year, dt.month, dt.day) * 86400 + dt.hour * 3600 + dt.minute * 60 +
           dt.second;
}

std::string date_key(const DateTime& dt) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", dt.year, dt.month, dt.day);
    return buf;
}

std::string date_key_from_unix(int64_t t) { return date_key(datetime_from_unix(t)); }

std::string format_iso8601_utc(int64_t t) {
    DateTime dt = datetime_from_unix(t);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", dt.year, dt.month, dt.day,
                  dt.hour, dt.minute, dt.second);
    return buf;
}

// Takes a date alone or with a time; seconds, fraction and zone are optional, and no zone means
// UTC.
std::optional<double> parse_iso8601_utc(std::string_view s) {
    auto digits = [&](size_t pos, size_t n) -> std::optional<int> {
        if (pos + n > s.size()) return std::nullopt;
        int v = 0;
        for (size_t i = pos; i < pos + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return std::nullopt;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    auto y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2);
    // `digits` fails past the end, so the separators are read only once the text is known to be
    // long enough.
    if (!y || !mo || !d || s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    if (*mo < 1 || *mo > 12 || *d < 1 || *d > 31) return std::nullopt;
    DateTime dt{*y, *mo, *d, 0, 0, 0, 0};
    // The day must exist in its month (no 2026-02-30).
    if (datetime_from_unix(unix_from_datetime(dt)).day != *d) return std::nullopt;
    size_t pos = 10;
    double frac = 0.0;
    int offset_min = 0;
    if (pos < s.size()) {
        if (s[pos] != 'T' && s[pos] != ' ') return std::nullopt;
        auto h = digits(pos + 1, 2), mi = digits(pos + 4, 2);
        if (!h || !mi || s.size() < pos + 6 || s[pos + 3] != ':') return std::nullopt;
        dt.hour = *h;
        dt.minute = *mi;
        pos += 6;
        if (pos < s.size() && s[pos] == ':') {
            auto sec = digits(pos + 1, 2);
            if (!sec) return std::nullopt;
            dt.second = *sec;
            pos += 3;
            if (pos < s.size() && s[pos] == '.') {
                double scale = 0.1;
                ++pos;
                while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
                    frac += (s[pos] - '0') * scale;
                    scale /= 10.0;
                    ++pos;
                }
            }
        }
        // Second 60 is let through and rolls into the next minute.
        if (dt.hour > 23 || dt.minute > 59 || dt.second > 60) return std::nullopt;
        if (pos < s.size()) {
            if (s[pos] == 'Z' && pos + 1 == s.size()) {
                pos = s.size();
            } else if ((s[pos] == '+' || s[pos] == '-') && s.size() == pos + 6 && s[pos + 3] == ':') {
                auto oh = digits(pos + 1, 2), om = digits(pos + 4, 2);
                if (!oh || !om) return std::nullopt;
                // Local time is ahead of UTC for a plus sign, so the offset is subtracted below:
                // 12:00+02:00 is 10:00 UTC.
                offset_min = (*oh * 60 + *om) * (s[pos] == '-' ? -1 : 1);
                pos = s.size();
            } else {
                return std::nullopt;
            }
        }
    }
    return static_cast<double>(unix_from_datetime(dt) - offset_min * 60) + frac;
}

}  // namespace velk
