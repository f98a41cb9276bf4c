#pragma once
// The rows and lines of a league pool that the multiplayer tab and the league result screen share.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/json.h"
#include "profile/ranking_entry.h"

namespace velk {

class Control;

namespace hub {

// The hub's copy of yesterday's league result, as the backend client announced it.
struct YesterdayCopy {
    Json results = Json::array();
    int64_t rank = 0;
    double endergy = 0.0;
    double endergy_pct = 0.0;
    bool promoted = false;
    int64_t tier = 0;
    bool has_data = false;
};

// The reward band (1 to 4) of a resolved pool's row: from the percent it was paid (25, 20, 10;
// anything else, an absolute amount included, is the last band), else from its rank.
int64_t tier_from_result(const Json& row, int64_t total);
// The percent the player's own reward line shows: the one paid when it is a percent (1 to 50),
// else the percent of the band the rank falls in.
int64_t paid_reward_pct(double paid_pct, int64_t rank, int64_t total);
// The row of a resolved pool as a ranking entry.
RankingEntry entry_of_result(const Json& row);
// The rows of a resolved pool under the header of their reward section, the player's own
// (the row of `my_rank`) marked.
void add_result_rows(Control* list, const Json& results, int64_t my_rank,
                     const std::function<std::string(const std::string&)>& t);
// "Resets in %02d:%02d:%02d" filled with the time left until the next 00:00 UTC.
std::string countdown_text(const std::string& format, int64_t unix_s);
// "+1,234 Endergy (20% Endergy page)": what a league pool paid, for the tab and the result screen.
std::string league_reward_line(const std::string& reward_fmt, const std::string& page_text,
                               double endergy, int64_t pct);

}  // namespace hub

}  // namespace velk
