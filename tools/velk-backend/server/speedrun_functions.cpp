/*
 * Runs the weekly speedrun on the server's clock: starting timed attempts, reporting them, taking
 * in reached levels and publishing a ranked board. install() hooks the four calls into the server,
 * and they share weeks_, which maps a week's Monday date to the entries of its accounts. A start
 * opens an attempt, a submit can then raise that entry's best level, and the board reads the
 * entries once the week is over. Each method that touches the clock or the entries takes mutex_
 * first, while the helpers with a leading underscore rely on the caller holding it.
 */
#include "velk-backend/server/speedrun_functions.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/clock.h"
#include "velk-backend/server/backend_server.h"
#include "velk-backend/server/backend_store.h"

namespace velk::backend {

namespace {

constexpr int64_t DAY_S = 86400;
constexpr const char* VARIANTS[] = {"sim", "world", "hell"};
constexpr const char* ROTATION_START = "2026-12-14";

// A reward band, reaching down to the best `top` percent of the ranked players. Bands are
// cumulative, so BANDS must stay sorted by rising top for the first match to be the best one.
struct Band {
    const char* id;
    int64_t top;
    double endergy_pct;
    double absolute_pct;
};
constexpr Band BANDS[] = {{"top1", 1, 100.0, 50.0},
                          {"top5", 5, 75.0, 37.5},
                          {"top10", 10, 50.0, 25.0},
                          {"top25", 25, 25.0, 12.5},
                          {"top50", 50, 10.0, 5.0}};
constexpr Band REST = {"rest", 100, 5.0, 2.5};

// Plain division rounds toward zero, which would misplace dates before 1970: -1 / 7 gives 0, while
// the floor is -1.
int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Counts Mondays since 1970-01-05, which is day 4 of Unix time and gets index 0. Text that does
// not parse as a date also gives 0.
int64_t week_index(const std::string& week) {
    int y = 0, m = 0, d = 0;
    if (std::sscanf(week.c_str(), "%d-%d-%d", &y, &m, &d) != 3) return 0;
    return floor_div(days_from_civil(y, m, d) - 4, 7);
}

// Restarts the count at ROTATION_START, so 2026-12-14 gives 0 and 2026-12-21 gives 1; earlier
// weeks keep their count since 1970.
int64_t rotation_index(const std::string& week) {
    int64_t n = week_index(week), s = week_index(ROTATION_START);
    return n >= s ? n - s : n;
}

int64_t pos_mod(int64_t a, int64_t b) {
    return ((a % b) + b) % b;
}

double ms(double unix_s) {
    return std::floor(unix_s * 1000.0);
}

}  // namespace

SpeedrunFunctions::SpeedrunFunctions(SpeedrunRules rules) : rules_(std::move(rules)) {}

// The lambdas hold `this`, so this object must outlive the server's use of them. Only status
// passes the store on, because merging accounts reads player documents.
void SpeedrunFunctions::install(BackendServer& server) {
    server.add_function("speedrunStart",
                        [this](BackendStore&, const std::string& uid, const Json& data) {
                            return FunctionResult(start(uid, data));
                        });
    server.add_function("speedrunStatus",
                        [this](BackendStore& store, const std::string& uid, const Json& data) {
                            return FunctionResult(status(store, uid, data));
                        });
    server.add_function("speedrunSubmit",
                        [this](BackendStore&, const std::string& uid, const Json& data) {
                            return FunctionResult(submit(uid, data));
                        });
    server.add_function("speedrunBoard",
                        [this](BackendStore&, const std::string& uid, const Json& data) {
                            return FunctionResult(board(uid, data));
                        });
}

void SpeedrunFunctions::set_now(std::optional<double> unix_s) {
    std::lock_guard lock(mutex_);
    now_ = unix_s;
}

// This also pins the clock: time stands still at the new moment until the next advance() or
// set_now().
void SpeedrunFunctions::advance(double seconds) {
    std::lock_guard lock(mutex_);
    now_ = _now() + seconds;
}

double SpeedrunFunctions::now() const {
    std::lock_guard lock(mutex_);
    return _now();
}

double SpeedrunFunctions::_now() const {
    if (now_) return *now_;
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

int64_t SpeedrunFunctions::week_start_of(double unix_s) {
    int64_t d = floor_div(static_cast<int64_t>(std::floor(unix_s)), DAY_S);
    // Day 0 of Unix time was a Thursday, three days after a Monday, hence the 3. For Wednesday
    // 2026-12-16, day 20803, the remainder is 2 and the week starts on day 20801, Monday
    // 2026-12-14 at 00:00 UTC.
    return (d - pos_mod(d + 3, 7)) * DAY_S;
}

std::string SpeedrunFunctions::week_of(double unix_s) {
    return date_key_from_unix(week_start_of(unix_s));
}

std::string SpeedrunFunctions::variant_for(const std::string& week) {
    return VARIANTS[pos_mod(rotation_index(week), 3)];
}

// Alternates weekly while the variants cycle by three, so a pairing returns after six weeks:
// 2026-12-21 is "world" and altered.
bool SpeedrunFunctions::altered_for(const std::string& week) {
    return pos_mod(rotation_index(week), 2) == 1;
}

// The start and end times come from the latest attempt, but best_level and reached_s from the
// whole week. `attempt` is at least 1 even with none used, and a tester is shown the full number
// of attempts left.
Json SpeedrunFunctions::_attempt_reply(const std::string& status, const std::string& week,
                                       const std::string& uid, const Entry& entry, double t) const {
    bool tester = rules_.testers.count(uid) > 0;
    auto used = static_cast<int64_t>(entry.attempts.size());
    Json reply = {{"status", status},
                  {"week", week},
                  {"variant", variant_for(week)},
                  {"altered", altered_for(week)},
                  {"best_level", entry.best_level},
                  {"reached_s", entry.reached_s},
                  {"server_now", ms(t)},
                  {"attempt", std::max<int64_t>(used, 1)},
                  {"attempts_max", rules_.attempts_max},
                  {"attempts_left",
                   tester ? rules_.attempts_max : std::max<int64_t>(0, rules_.attempts_max - used)},
                  {"tester", tester}};
    if (!entry.attempts.empty()) {
        reply["started_at"] = ms(entry.attempts.back().started_at);
        reply["ends_at"] = ms(entry.attempts.back().ends_at);
    }
    return reply;
}

Json SpeedrunFunctions::start(const std::string& uid, const Json& data) {
    std::lock_guard lock(mutex_);
    double t = _now();
    std::string week = week_of(t);
    // Creates the entry even if no attempt follows; status and submit treat an entry without
    // attempts as not started.
    Entry& entry = weeks_[week][uid];
    if (const Json* name = json_find(data, "name"); name && name->is_string())
        entry.name = name->get<std::string>();
    // Tested first, so that calling again during a run returns the same attempt and uses up none,
    // even after the launch window has closed.
    if (!entry.attempts.empty() && t < entry.attempts.back().ends_at)
        return _attempt_reply("running", week, uid, entry, t);
    if (t - static_cast<double>(week_start_of(t)) >= LAUNCH_WINDOW_S) {
        if (entry.attempts.empty()) return {{"status", "closed"}, {"week", week}};
        return _attempt_reply("finished", week, uid, entry, t);
    }
    bool tester = rules_.testers.count(uid) > 0;
    auto used = static_cast<int64_t>(entry.attempts.size());
    // Another attempt of the week only when the player asks for one and has one left.
    if (used > 0 && (!json_bool(data, "retry") || (!tester && used >= rules_.attempts_max)))
        return _attempt_reply("finished", week, uid, entry, t);
    entry.attempts.push_back({t, t + rules_.duration_s});
    return _attempt_reply("started", week, uid, entry, t);
}

std::string SpeedrunFunctions::_merge(const BackendStore& store, const std::string& uid,
                                      const std::string& former, const std::string& week) {
    if (former.empty() || former == uid) return "refused";
    // Only the former account itself can name where it went: its own player document, which
    // no other account may write.
    auto doc = store.document("players/" + former);
    const Json* fields = doc ? json_find(*doc, "fields") : nullptr;
    const Json* into = fields ? json_find(*fields, "merged_into") : nullptr;
    if (!into || json_str(*into, "stringValue") != uid) return "refused";
    auto& entries = weeks_[week];
    auto it = entries.find(former);
    if (it == entries.end() || it->second.attempts.empty()) return "none";
    Entry& mine = entries[uid];
    const Entry& old = it->second;
    // Attempts add up, so one of the caller's and two of the former account's make three used
    // ones. Sorting restores the order by start that back() relies on.
    mine.attempts.insert(mine.attempts.end(), old.attempts.begin(), old.attempts.end());
    std::sort(mine.attempts.begin(), mine.attempts.end(),
              [](const Attempt& a, const Attempt& b) { return a.started_at < b.started_at; });
    // The three values describe one result and move together; on equal levels the caller keeps its
    // own.
    if (old.best_level > mine.best_level) {
        mine.best_level = old.best_level;
        mine.reached_s = old.reached_s;
        mine.best_at = old.best_at;
    }
    if (mine.name.empty()) mine.name = old.name;
    // `old` refers into this entry, so erasing comes last. With it gone, asking again answers
    // "none" instead of counting the attempts twice.
    entries.erase(it);
    return "merged";
}

Json SpeedrunFunctions::status(const BackendStore& store, const std::string& uid,
                               const Json& data) {
    std::lock_guard lock(mutex_);
    double t = _now();
    std::string week = week_of(t);
    // Merging comes before the lookup, so the reply below already shows the joined entry.
    Json merges = Json::object();
    if (const Json* from = json_find(data, "merge_from"); from && from->is_array())
        for (const auto& id : *from)
            if (id.is_string()) merges[id.get<std::string>()] = _merge(store, uid, id, week);
    Json reply;
    auto& entries = weeks_[week];
    auto it = entries.find(uid);
    if (it == entries.end() || it->second.attempts.empty())
        reply = {{"status", "none"}, {"week", week}, {"server_now", ms(t)}};
    else
        reply = _attempt_reply(t < it->second.attempts.back().ends_at ? "running" : "finished",
                               week, uid, it->second, t);
    if (!merges.empty()) reply["merges"] = merges;
    return reply;
}

Json SpeedrunFunctions::submit(const std::string& uid, const Json& data) {
    std::lock_guard lock(mutex_);
    double t = _now();
    // The week comes from the caller and not the clock, so a run that crosses into the next week
    // still finds its entry.
    std::string week = json_str(data, "week");
    auto wit = weeks_.find(week);
    auto eit = wit == weeks_.end() ? decltype(wit->second.end()){} : wit->second.find(uid);
    if (wit == weeks_.end() || eit == wit->second.end() || eit->second.attempts.empty())
        return {{"status", "not_started"}, {"server_now", ms(t)}};
    Entry& entry = eit->second;
    Json reply = {{"server_now", ms(t)}, {"best_level", entry.best_level}};
    const Attempt& last = entry.attempts.back();
    if (t > last.ends_at + rules_.grace_s) {
        reply["status"] = "too_late";
        return reply;
    }
    double level = json_num(data, "level", -1.0);
    double reached = json_num(data, "reached_s", -1.0);
    // Levels are reported by the device: refuse what the attempt's running time cannot explain.
    double ran = std::min(t, last.ends_at) - last.started_at;
    // With a head start of 10 and 2 levels per second, for example, 100 seconds explain at most
    // level 210.
    bool plausible = std::isfinite(level) && std::isfinite(reached) && level > 0 && reached >= 0 &&
                     reached <= ran + rules_.clock_slack_s &&
                     reached <= rules_.duration_s + rules_.clock_slack_s &&
                     level <= rules_.level_head_start + rules_.levels_per_s * reached;
    if (!plausible) {
        reply["status"] = "implausible";
        return reply;
    }
    if (level <= entry.best_level) {
        reply["status"] = "not_better";
        return reply;
    }
    entry.best_level = level;
    entry.reached_s = reached;
    entry.best_at = t;
    reply["status"] = "ok";
    reply["best_level"] = level;
    return reply;
}

Json SpeedrunFunctions::board(const std::string& uid, const Json& data) {
    std::lock_guard lock(mutex_);
    double t = _now();
    std::string week = json_str(data, "week");
    if (week.empty()) week = week_of(t - WEEK_S);
    int y = 0, m = 0, d = 0;
    if (std::sscanf(week.c_str(), "%d-%d-%d", &y, &m, &d) != 3)
        return {{"status", "bad_week"}, {"week", week}};
    // Published once the week is over: no attempt can still submit then.
    if (t < static_cast<double>(days_from_civil(y, m, d) * DAY_S + WEEK_S))
        return {{"status", "not_published"}, {"week", week}};
    struct Row {
        std::string uid;
        const Entry* entry;
    };
    std::vector<Row> rows;
    if (auto wit = weeks_.find(week); wit != weeks_.end())
        for (const auto& [id, entry] : wit->second)
            if (entry.best_level > 0) rows.push_back({id, &entry});
    // The user id settles full ties, so the same entries rank the same way on each call.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.entry->best_level != b.entry->best_level)
            return a.entry->best_level > b.entry->best_level;
        if (a.entry->reached_s != b.entry->reached_s)
            return a.entry->reached_s < b.entry->reached_s;
        return a.uid < b.uid;
    });
    auto total = static_cast<int64_t>(rows.size());
    Json bands = Json::array();
    std::vector<int64_t> limits;
    for (const Band& b : BANDS) {
        // Rounds up, so a small board still fills its top band: 30 players give the limits 1, 2,
        // 3, 8 and 15.
        limits.push_back((total * b.top + 99) / 100);
        bands.push_back({{"id", b.id},
                         {"top", b.top},
                         {"endergy_pct", b.endergy_pct},
                         {"absolute_pct", b.absolute_pct},
                         {"limit", limits.back()}});
    }
    Json top = Json::array();
    Json me = nullptr;
    // The loop goes on past board_top, because the caller's own row may be at any rank; `me` stays
    // null if there is none.
    for (size_t i = 0; i < rows.size(); ++i) {
        auto rank = static_cast<int64_t>(i + 1);
        const Entry& e = *rows[i].entry;
        if (i < rules_.board_top)
            top.push_back({{"rank", rank},
                           {"uid", rows[i].uid},
                           {"name", e.name},
                           {"level", e.best_level},
                           {"reached_s", e.reached_s}});
        if (rows[i].uid != uid) continue;
        const Band* band = &REST;
        // Limits never fall from one band to the next, so the first one that reaches the rank is
        // the best band: of 30 players, rank 4 is in top25 and rank 16 in rest.
        for (size_t k = 0; k < limits.size(); ++k)
            if (limits[k] >= rank) {
                band = &BANDS[k];
                break;
            }
        me = {{"rank", rank},
              {"level", e.best_level},
              {"reached_s", e.reached_s},
              {"band", band->id},
              {"endergy_pct", band->endergy_pct},
              {"absolute_pct", band->absolute_pct}};
    }
    return {{"status", "ok"},
            {"week", week},
            {"variant", variant_for(week)},
            {"altered", altered_for(week)},
            {"total", total},
            {"bands", bands},
            {"top", top},
            {"me", me}};
}

}  // namespace velk::backend
