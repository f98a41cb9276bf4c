#pragma once
// What the hub does when it opens, as an ordered list of steps chosen from the profile, and the
// connection wait that holds Play while the online profile has not answered.
#include <cstdint>
#include <vector>

namespace velk::hub {

enum class StartStep {
    ClearDevObservation,    // a run started from the hub never keeps the developer flag
    ApplySettings,          // sound, volumes, the top inset
    FlushPendingRewards,    // metacoins and absolute won before their currency was unlocked
    CheckQuestReset,        // new daily and weekly quests on a new UTC day or week
    ApplySpeedrunGrants,    // rewards still owed from weekly speedrun events
    ConnectSpeedrunTimeUp,  // the time-up popup
    LoadRunState,           // matter, slots, matrices and equipment into the run rules, then stats
    PlaceFigure,            // the figure's centre from the viewport
    BuildUi,
    PlayTitleMusic,
    // From here on, outside the speedrun profile only.
    ConnectLeagueResult,    // once a simulation is completed (the league is unlocked)
    CopyYesterday,          // ... and the backend client holds yesterday's result
    CheckYesterdayPool,     // ... and the online profile was announced already
    ShowConnectionOverlay,  // ... or else wait for it
    RewardInit,
    SetupCloudSync,
    PollSpeedrunRewards,
    ConnectAchievements,
};

struct StartFacts {
    bool speedrun_active = false;
    int64_t simulations_completed = 0;
    bool has_yesterday_data = false;
    bool profile_announced = false;  // the backend client's once-only profile_ready has come
};

// The steps in the order they run; the speedrun profile's road ends after the title music.
std::vector<StartStep> start_steps(const StartFacts& facts);

// The connection overlay's states: absent, waiting for the online profile (Play disabled, at
// most TIMEOUT_S), fading out after the offline message (Play enabled, FADE_S), then absent.
// The state is not a widget: a rebuild of the hub keeps it and shows the overlay again.
class ConnectionWait {
public:
    static constexpr double TIMEOUT_S = 5.0;
    static constexpr double FADE_S = 1.5;
    enum class State { Absent, Waiting, Fading };

    // What the hub must do after an event.
    struct Effects {
        bool show_offline = false;   // the overlay reads the offline message and starts its fade
        bool hide = false;           // the overlay goes at once
        bool poll_and_check = false; // poll the speedrun rewards, check yesterday's pool
        bool operator==(const Effects&) const = default;
    };

    void start();
    Effects on_profile_ready(bool success);
    // Runs the time-out and the fade; the overlay goes when the fade ends.
    Effects tick(double dt);

    State state() const { return state_; }
    bool play_enabled() const { return state_ != State::Waiting; }
    double timeout_left() const { return timeout_left_; }
    // The overlay's opacity factor: 1 while waiting, falling to 0 over the fade.
    double opacity() const;

private:
    State state_ = State::Absent;
    double timeout_left_ = 0.0;
    double fade_left_ = 0.0;
};

}  // namespace velk::hub
