#pragma once
// Clocks as a seam: the monotonic milliseconds since start, UTC Unix time and the local wall
// clock. Game code reads time only through a Clock, so tests and replays can step it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velk {

struct DateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int weekday = 4;  // 0 = Sunday ... 6 = Saturday (1970-01-01 was a Thursday)
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t ticks_msec() const = 0;
    // Seconds since 1970-01-01 00:00 UTC, with a fraction.
    virtual double unix_time() const = 0;
    // Minutes east of UTC of the local wall clock at `unix_time()`.
    virtual int utc_offset_minutes() const = 0;

    int64_t unix_seconds() const;
    DateTime utc() const;
    DateTime local() const;
};

// The real clocks; `start_unix` (from --now) moves the UTC clock so that it starts there.
class SystemClock : public Clock {
public:
    SystemClock();
    explicit SystemClock(double start_unix);
    uint64_t ticks_msec() const override;
    double unix_time() const override;
    int utc_offset_minutes() const override;

private:
    double unix_offset_ = 0.0;
    int64_t start_ns_;
};

// A clock that moves only when told to (tests, fixed-step runs).
class ManualClock : public Clock {
public:
    explicit ManualClock(double unix_time = 1767225600.0 /* 2026-01-01 00:00 UTC */,
                         int utc_offset_minutes = 0)
        : unix_(unix_time), offset_(utc_offset_minutes) {}
    uint64_t ticks_msec() const override { return static_cast<uint64_t>(ticks_ms_); }
    double unix_time() const override { return unix_; }
    int utc_offset_minutes() const override { return offset_; }

    void advance(double seconds) {
        unix_ += seconds;
        ticks_ms_ += seconds * 1000.0;
    }
    void set_unix_time(double t) { unix_ = t; }
    void set_utc_offset_minutes(int m) { offset_ = m; }

private:
    double unix_;
    double ticks_ms_ = 0.0;
    int offset_;
};

// Calendar helpers on UTC.
DateTime datetime_from_unix(int64_t unix_seconds);
int64_t unix_from_datetime(const DateTime& dt);  // weekday ignored
int64_t days_from_civil(int year, int month, int day);
// "YYYY-MM-DD" with leading zeros.
std::string date_key(const DateTime& dt);
std::string date_key_from_unix(int64_t unix_seconds);
// "2026-12-31T12:00:00Z" (also without Z, with a fraction or a ±hh:mm offset, or a bare date).
std::optional<double> parse_iso8601_utc(std::string_view text);
std::string format_iso8601_utc(int64_t unix_seconds);

}  // namespace velk
