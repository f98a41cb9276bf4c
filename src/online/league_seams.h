#pragma once
// What the league side of the backend client uses of subsystems built apart from it: the
// reward base and item collection of the game rules, the name cache of the last stands and the
// achievements. Each registers itself in `Services` under its interface; while one is missing
// the league pays no base (the minimum of 1), grants items straight into the profile, keeps no
// names and reports no achievement.
#include <cstdint>
#include <string>
#include <vector>

#include "online/ranking_entry.h"

namespace velk {

class LeagueRewardRules {
public:
    virtual ~LeagueRewardRules() = default;
    // The endergy reward base: the largest full price among the unlocked endergy pages (with the
    // infinite upgrades when `with_infinite`).
    virtual double endergy_reward_base_cost(bool with_infinite) const = 0;
    // Adds a catalogue item to the collection; false when already owned or unknown.
    virtual bool collect_equipment(const std::string& item_id) = 0;
    virtual bool collect_matrix(const std::string& matrix_id) = 0;
    // Keeps other players' names from the day's top.
    virtual void cache_global_top_names(const std::vector<RankingEntry>& rows) = 0;
};

class LeagueAchievements {
public:
    virtual ~LeagueAchievements() = default;
    virtual void on_pool_joined(bool banner) = 0;
    virtual void on_pvp_tier(int64_t tier, bool banner) = 0;
};

}  // namespace velk
