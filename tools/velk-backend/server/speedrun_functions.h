#pragma once
// The weekly speedrun on the local backend: the week calendar on the server's clock (settable
// for tests), attempts and their limits, result submissions until an attempt's end plus the
// grace the client assumes, each player's best of the week, the board with its reward bands
// once the week is over, and merges of a former account's week into the caller's.
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/json.h"

namespace velk::backend {

class BackendServer;
class BackendStore;

struct SpeedrunRules {
    int64_t attempts_max = 3;
    double duration_s = 3600.0;
    double grace_s = 110.0;  // submissions still accepted after an attempt's end
    // A level is plausible when it is at most head_start + levels_per_s x the seconds the
    // attempt had run when it was reached.
    double level_head_start = 10.0;
    double levels_per_s = 2.0;
    double clock_slack_s = 5.0;  // device and server clocks may differ this much
    size_t board_top = 50;
    std::set<std::string> testers;  // accounts with unlimited attempts
};

class SpeedrunFunctions {
public:
    static constexpr int64_t WEEK_S = 604800;
    static constexpr int64_t LAUNCH_WINDOW_S = 597600;

    explicit SpeedrunFunctions(SpeedrunRules rules = {});

    // Adds speedrunStart, speedrunStatus, speedrunSubmit and speedrunBoard to the server. The
    // server must not outlive this object.
    void install(BackendServer& server);

    // The server's clock in Unix seconds: the system clock unless set.
    void set_now(std::optional<double> unix_s);
    void advance(double seconds);
    double now() const;

    // The four functions: the "result" for the calling account and the request's "data".
    Json start(const std::string& uid, const Json& data);
    Json status(const BackendStore& store, const std::string& uid, const Json& data);
    Json submit(const std::string& uid, const Json& data);
    Json board(const std::string& uid, const Json& data);

    static int64_t week_start_of(double unix_s);
    static std::string week_of(double unix_s);
    static std::string variant_for(const std::string& week);
    static bool altered_for(const std::string& week);

private:
    struct Attempt {
        double started_at = 0;
        double ends_at = 0;
    };
    struct Entry {
        std::vector<Attempt> attempts;
        double best_level = 0;
        double reached_s = 0;
        double best_at = 0;
        std::string name;
    };
    double _now() const;  // with the lock held
    Json _attempt_reply(const std::string& status, const std::string& week, const std::string& uid,
                        const Entry& entry, double t) const;
    std::string _merge(const BackendStore& store, const std::string& uid, const std::string& former,
                       const std::string& week);

    SpeedrunRules rules_;
    mutable std::mutex mutex_;
    std::optional<double> now_;
    std::map<std::string, std::map<std::string, Entry>> weeks_;  // week -> account -> entry
};

}  // namespace velk::backend
