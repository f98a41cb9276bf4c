#pragma once
// The numbers the run scene's phase handlers work out: the base stats of a special event's
// creatures, the within creatures' base level and the last-stand wave message. The handlers
// themselves are members of RunScene (phases.cpp).
#include <cstdint>
#include <string>
#include <vector>

#include "profile/mob_data.h"

namespace velk {

inline constexpr int PHASE_OPENING_SPAWNS = 20;  // glitch, event and within starts
inline constexpr int EVENT_CLOSING_SPAWNS = 15;
inline constexpr int64_t LAST_STAND_PICKUP_WAVE_INTERVAL = 10;
inline constexpr double WITHIN_FALLBACK_LEVEL = 30'000'000.0;

struct EventBaseStats {
    double hp, dmg, xp, gold;
};
// The bases an event takes when no creature of its reference tier is known.
inline constexpr EventBaseStats EVENT_FALLBACK_STATS{1000, 100, 50, 50};

// The average stats of the definitions of `ref_tier` (its boss `boss_name` left out) times
// `mult`; the fallback when there is none.
EventBaseStats special_event_stats(const std::vector<MobData>& mobs, int64_t ref_tier,
                                   const std::string& boss_name, double mult);
// The average level of the definitions of the within base tier (its boss left out).
double within_base_level(const std::vector<MobData>& mobs, const std::string& boss_name);
// "Wave 10 : x1.5 Absolute"
std::string wave_absolute_text(int64_t wave, double multiplier);

}  // namespace velk
