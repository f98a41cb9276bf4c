#pragma once
// What the profile store needs of services that are created after it. Each is implemented by
// its own subsystem and registered in `Services` under the interface type
// (services.add_ref<LeagueAccount>(firebase)); `SaveManager` looks them up when it needs them
// and does without them while they are missing (tests, headless tools).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velk {

struct AbsoluteNode;

// The league side of the backend account (the backend client).
class LeagueAccount {
public:
    virtual ~LeagueAccount() = default;
    // The anonymous sign-up or a token refresh succeeded.
    virtual bool league_signed_in() const = 0;
    // The player's online profile was read since the last sign-in or account switch.
    virtual bool league_profile_loaded() const = 0;
    // The live profile's league tier (1 ... 47) and pool ("" for none).
    virtual int64_t league_tier() const = 0;
    virtual std::string league_pool_id() const = 0;
    // Hands the newly live profile's league position to the client (ascension swap).
    virtual void set_league(int64_t tier, const std::string& pool_id) = 0;
};

// The audio outputs (the audio service).
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void set_master_muted(bool muted) = 0;
    virtual void set_sfx_volume(double v) = 0;
    virtual void set_music_volume(double v) = 0;
};

// The two progress rules that weigh a save that is not loaded (the meta-progression rules).
class SaveSummaryRules {
public:
    virtual ~SaveSummaryRules() = default;
    // Endergy pages unlocked by these purchase counts; 1 for none.
    virtual int64_t count_endergy_pages_for(const std::map<std::string, int64_t>& counts) const = 0;
    // Absolute spent on these bought nodes of the absolute tree.
    virtual double abs_total_spent_for(const std::vector<AbsoluteNode>& nodes) const = 0;
};

}  // namespace velk
