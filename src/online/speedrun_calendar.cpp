// The speedrun's calendar, weekly variants, texts, state and attempt counters.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/clock.h"
#include "engine/services.h"
#include "online/firebase.h"
#include "online/speedrun.h"
#include "online/speedrun_seams.h"
#include "profile/save_manager.h"
#include "rules/number_format.h"
#include "rules/scaling.h"
#include "text/text_fill.h"

namespace velk {

namespace {
// Rounds toward minus infinity, where C++ division truncates toward zero: -1 by 7 gives -1 instead
// of 0. Dates before the epoch therefore stay in the right day and week.
int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
// Result lies in 0..b-1 for a positive b, even when a is negative, so it can serve as an array
// index.
int64_t pos_mod(int64_t a, int64_t b) {
    return ((a % b) + b) % b;
}
constexpr int64_t DAY_S = 86400;
}  // namespace

int64_t Speedrun::week_start_of(double unix) {
    int64_t d = floor_div(static_cast<int64_t>(std::floor(unix)), DAY_S);
    // Adding 3 makes the remainder the number of days since Monday. Day 0 gives 3, so its week
    // starts on day -3; day 4 is a Monday and gives 0.
    return (d - pos_mod(d + 3, 7)) * DAY_S;  // day 0 is a Thursday
}

// A week is identified everywhere by the date of its Monday in UTC.
std::string Speedrun::week_of(double unix) {
    return date_key_from_unix(week_start_of(unix));
}

int64_t Speedrun::week_start_unix(std::string_view week) {
    int y = 0, m = 0, d = 0;
    // sscanf needs a terminated string, which a string_view does not guarantee.
    std::string text(week);
    // An unreadable key yields 0, the same value as the epoch day itself.
    if (std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) != 3) return 0;
    return days_from_civil(y, m, d) * DAY_S;
}

int64_t Speedrun::week_index(std::string_view week) {
    // Day 4 is the first Monday after the epoch, so that week has index 0 and the days before it
    // have index -1.
    return floor_div(week_start_unix(week) / DAY_S - 4, 7);
}

int64_t Speedrun::rotation_index(std::string_view week) {
    int64_t n = week_index(week), s = week_index(ROTATION_START);
    // Counting restarts at 0 in the ROTATION_START week; earlier weeks use their plain index plus
    // WEEK_OFFSET.
    return n >= s ? n - s : n + WEEK_OFFSET;
}

std::string Speedrun::current_week() const {
    return week_of(now());
}
std::string Speedrun::last_week() const {
    return week_of(now() - WEEK_S);
}

bool Speedrun::launches_closed() const {
    // The forced closure is tested first, so it wins when both overrides are set. Forcing the
    // window open also requires _simulated().
    if (_dev() && dev_closed) return true;
    if (_dev() && dev_open && _simulated()) return false;
    // The window ends 7200 s before the week does. An attempt of DURATION_S launched at the last
    // moment thus still ends within its own week.
    return now() - static_cast<double>(week_start_of(now())) >= LAUNCH_WINDOW_S;
}

double Speedrun::next_week_in_s() const {
    return std::max(0.0, static_cast<double>(week_start_of(now()) + WEEK_S) - now());
}

double Speedrun::launch_left_s() const {
    return std::max(0.0, static_cast<double>(week_start_of(now()) + LAUNCH_WINDOW_S) - now());
}

// ---- Variant and texts

std::string Speedrun::variant_for(std::string_view week) const {
    if (_dev() && !dev_variant.empty()) return dev_variant;
    // Variants repeat every three weeks and the altered flag every two, so all six pairings appear
    // over six weeks. Index 4, for example, gives 4 % 3 = 1, "world", and 4 % 2 = 0, not altered.
    return std::string(VARIANTS[static_cast<size_t>(pos_mod(rotation_index(week), 3))]);
}

bool Speedrun::altered_for(std::string_view week) const {
    if (_dev() && dev_altered >= 0) return dev_altered == 1;
    return pos_mod(rotation_index(week), 2) == 1;
}

std::string Speedrun::today_variant() const {
    return variant_for(current_week());
}
bool Speedrun::today_altered() const {
    return altered_for(current_week());
}
// The attempt record comes before the calendar, so texts about an attempt keep describing what was
// played after the week has changed.
std::string Speedrun::variant() const {
    std::string v = json_str(meta, "variant");
    return v.empty() ? today_variant() : v;
}
bool Speedrun::altered() const {
    return meta.empty() ? today_altered() : json_bool(meta, "altered");
}

std::string Speedrun::title_key(std::string_view variant, bool altered) {
    // Any variant other than "sim" and "world" gets the hell title.
    std::string key = variant == "sim"     ? "SPEEDRUN_TITLE_SIM"
                      : variant == "world" ? "SPEEDRUN_TITLE_WORLD"
                                           : "SPEEDRUN_TITLE_HELL";
    return altered ? key + "_ALT" : key;
}

std::string Speedrun::title() const {
    return _t(title_key(variant(), altered()));
}
std::string Speedrun::today_title() const {
    return _t(title_key(today_variant(), today_altered()));
}

std::string Speedrun::bonus_text(std::string_view variant, bool altered) const {
    std::vector<std::string> lines = {
        fill(_t("SPEEDRUN_BONUSES_FMT"),
             {SPEEDRUN_ENDERGY_BONUS_PCT, SPEEDRUN_LOOT_BONUS_PCT, SPEEDRUN_ITEM_EVENT_MULT})};
    // Rounding matters because a fraction such as 0.29 times 100 falls just below 29 and would
    // truncate to 28. A bonus that rounds to 0 gets no line.
    int64_t event = std::llround(speedrun_event_bonus(variant) * 100.0);
    if (event > 0) lines.push_back(fill(_t("SPEEDRUN_EVENT_BONUS_FMT"), {event}));
    if (altered) lines.push_back(fill(_t("SPEEDRUN_ALTERED_FMT"), {SPEEDRUN_ALTERED_TIER_LEVEL}));
    return join_lines(lines);
}

std::string Speedrun::rules_text(const std::string& mode_title) const {
    if (attempts_max() == 1) return fill(_t("SPEEDRUN_RULES_TEXT"), {mode_title});
    return fill(_t("SPEEDRUN_RULES_MULTI_TEXT"), {mode_title, attempts_max()});
}

std::string Speedrun::result_text() const {
    std::string b = fmt_score(best_level());
    if (!can_retry()) return fill(_t("SPEEDRUN_DONE_FMT"), {b});
    int64_t n = attempt_n(), m = attempts_max();
    // The attempt number is capped at the maximum, which can be lower than the recorded attempt,
    // so the text cannot read "3 of 2".
    return join_lines({fill(_t("SPEEDRUN_ATTEMPT_DONE_FMT"), {std::min(n, m), m, b}), "",
                       fill(_t("SPEEDRUN_ATTEMPTS_LEFT_FMT"), {attempts_left()}),
                       fill(_t("SPEEDRUN_BEST_KEPT_FMT"), {m})});
}

// ---- State and counters

bool Speedrun::is_unlocked() const {
    if (save_.speedrun_active || save_.speedrun_unlocked) return true;
    if (save_.hell_max_unlocked >= 2) return true;
    // The threshold may have been reached in the profile that is not currently loaded, so that one
    // counts too.
    return save_.inactive_profile.is_object() &&
           json_int(save_.inactive_profile, "hell_max_unlocked") >= 2;
}

// Returns "sync" while account or reward work is unsettled, or an empty string when entry is free.
// A service that is not registered blocks nothing.
std::string Speedrun::entry_blocker() const {
    if (const auto* fb = services_.find<Firebase>()) {
        if (fb->is_authenticated && !fb->_profile_loaded_ok) return "sync";
        if (fb->_resolving_yesterday || fb->_pool_join_pending) return "sync";
    }
    if (const auto* cloud = services_.find<CloudSyncState>())
        if (cloud->is_startup_check_running() || cloud->has_pending_conflict()) return "sync";
    if (rank_in_flight_) return "sync";
    return "";
}

// Stricter than entry_blocker(): starting also waits for the identity, the status request and the
// cloud save's startup check.
std::string Speedrun::start_blocker() const {
    if (!entry_blocker().empty() || _identity_pending() || status_in_flight_) return "sync";
    if (const auto* cloud = services_.find<CloudSyncState>(); cloud && cloud->has_cloud()) {
        // A failed check counts as finished, so an error cannot block the start for good. With the
        // service unavailable, a known sign-in state is enough, or else _ms() passing
        // CLOUD_GRACE_MS.
        bool entry_ok =
            cloud->startup_check_done() || cloud->startup_check_failed() ||
            (!cloud->service_available() && (cloud->auth_known() || _ms() > CLOUD_GRACE_MS));
        if (!entry_ok) return "sync";
    }
    return "";
}

double Speedrun::now() const {
    // The offset stored in the attempt record corrects the device clock. The calendar, state() and
    // the countdown all read this one clock, so they agree with each other.
    double t = _device_now() + json_num(meta, "clock_offset");
    if (_dev() && _simulated()) t += static_cast<double>(dev_week_shift * WEEK_S);
    return t;
}

// The order of the tests matters. A running attempt outlasts the launch deadline, and a finished
// one still shows its result once launches close. A record from an earlier week falls through to
// "closed" or "available".
std::string Speedrun::state() const {
    if (!meta.empty() && now() < json_num(meta, "ends_at")) return "running";
    if (!meta.empty() && json_str(meta, "week") == current_week()) return "finished";
    if (launches_closed()) return "closed";
    return "available";
}

double Speedrun::remaining_s() const {
    return std::max(0.0, json_num(meta, "ends_at") - now());
}

double Speedrun::best_level() const {
    if (meta.empty()) return 0.0;
    std::string s = state();
    // The record then belongs to an earlier week, and its level must not appear as this week's
    // best.
    if (s == "available" || s == "closed") return 0.0;
    return json_num(meta, "best_level");
}

std::string Speedrun::attempt_key(std::string_view week, int64_t n) {
    // The first attempt keeps the bare week as its key; the second of 2026-12-14 becomes
    // "2026-12-14#2".
    if (n <= 1) return std::string(week);
    return std::string(week) + "#" + std::to_string(n);
}

int64_t Speedrun::attempt_n() const {
    return std::max<int64_t>(1, json_int(meta, "attempt", 1));
}

// Unlike attempt_n(), which is at least 1 whatever the record holds, this gives 0 when there is no
// attempt this week.
int64_t Speedrun::attempt() const {
    if (meta.empty() || json_str(meta, "week") != current_week()) return 0;
    return attempt_n();
}

int64_t Speedrun::attempts_max() const {
    // The clamp keeps a stored value within 1 to 5; a record without one counts as 3.
    return std::clamp<int64_t>(json_int(meta, "attempts_max", ATTEMPTS_DEFAULT), 1,
                               ATTEMPTS_HARD_MAX);
}

int64_t Speedrun::attempts_left() const {
    // Before the first attempt of the week this is 0, so a zero here does not by itself mean that
    // the attempts are used up.
    if (attempt() == 0) return 0;
    int64_t left = meta.contains("attempts_left")
                       ? std::max<int64_t>(0, json_int(meta, "attempts_left"))
                       : std::max<int64_t>(0, attempts_max() - attempt_n());
    // The tries record can only lower the count. With a maximum of 3, a stored remainder of 2 and
    // 2 tries used, the result is min(2, 1) = 1.
    if (tries_apply())
        left = std::max<int64_t>(
            0, std::min(left, attempts_max() - tries_used(json_str(meta, "week"))));
    return left;
}

int64_t Speedrun::next_attempt() const {
    int64_t n = attempt_n() + 1;
    // Tries already recorded push the number on: after attempt 1 with 2 tries used, the next is 3,
    // not 2.
    if (tries_apply()) n = std::max(n, tries_used(json_str(meta, "week")) + 1);
    // Past the maximum the number falls back to 1, so check can_retry() before treating it as a
    // retry.
    return n <= attempts_max() ? n : 1;
}

bool Speedrun::can_retry() const {
    return state() == "finished" && attempts_left() > 0 && !launches_closed();
}

Json Speedrun::_reply_counters(const Json& reply) {
    // A reply without "attempts_max" is read as a single-attempt event with nothing left, whatever
    // other counters it carries.
    if (!reply.contains("attempts_max"))
        return {{"attempt", 1}, {"attempts_max", 1}, {"attempts_left", 0}, {"tester", false}};
    return {{"attempt", std::max<int64_t>(1, json_int(reply, "attempt", 1))},
            {"attempts_max",
             std::clamp<int64_t>(json_int(reply, "attempts_max", 1), 1, ATTEMPTS_HARD_MAX)},
            {"attempts_left", std::max<int64_t>(0, json_int(reply, "attempts_left", 0))},
            {"tester", json_bool(reply, "tester")}};
}

// ---- Time formats

std::string Speedrun::fmt_clock(double seconds) {
    // Rounding up keeps 00:01 on screen until the time is really over. Minutes do not roll into
    // hours, so a full run starts at 60:00.
    auto s = static_cast<int64_t>(std::ceil(std::max(0.0, seconds)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60));
    return buf;
}

std::string Speedrun::fmt_long(double seconds) const {
    auto s = static_cast<int64_t>(std::ceil(std::max(0.0, seconds)));
    // Seconds are dropped from one day upward: 90061 s gives 1 day, 1 hour, 1 minute. Since
    // rounding comes first, 86399.5 s already shows as a full day.
    int64_t d = s / DAY_S, h = (s % DAY_S) / 3600, m = (s % 3600) / 60;
    if (d > 0) return fill(_t("SPEEDRUN_DHM_FMT"), {d, h, m});
    return fill("%02d:%02d:%02d", {h, m, s % 60});
}

}  // namespace velk
