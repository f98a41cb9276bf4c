#pragma once
// What the league side of the backend client tells the achievements, which register themselves
// in `Services` under this interface; while they are missing nothing is reported.
#include <cstdint>

namespace velk {

class LeagueAchievements {
public:
    virtual ~LeagueAchievements() = default;
    virtual void on_pool_joined(bool banner) = 0;
    virtual void on_pvp_tier(int64_t tier, bool banner) = 0;
};

}  // namespace velk
