#pragma once
// One row of a league pool, daily leaderboard, last-stand leaderboard or speedrun board. The
// player's own row outside the listed top carries a negative rank.
#include <cstdint>
#include <string>

namespace velk {

struct RankingEntry {
    std::string user_id;
    int64_t rank = 0;
    std::string player_name;
    double max_level = 0.0;  // league and daily scores
    int64_t max_wave = 0;    // last-stand records
};

}  // namespace velk
