#pragma once
// What the league side of the backend client uses of subsystems built apart from it: the item
// collection of the game rules and the achievements. Each registers itself in `Services` under
// its interface; while one is missing the league grants items straight into the profile and
// reports no achievement.
#include <cstdint>
#include <string>

namespace velk {

class LeagueRewardRules {
public:
    virtual ~LeagueRewardRules() = default;
    // Adds a catalogue item to the collection; false when already owned or unknown.
    virtual bool collect_equipment(const std::string& item_id) = 0;
    virtual bool collect_matrix(const std::string& matrix_id) = 0;
};

class LeagueAchievements {
public:
    virtual ~LeagueAchievements() = default;
    virtual void on_pool_joined(bool banner) = 0;
    virtual void on_pvp_tier(int64_t tier, bool banner) = 0;
};

}  // namespace velk
