#pragma once
// The league result screen: the outcome of yesterday's pool (the league, the player's rank, the
// pool's rows by reward section), the reward panel with the endergy paid, the promotion and,
// for a promotion into a new league, its eternal prize. It only shows: the client paid before.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/json.h"
#include "hub/reward_screen.h"

namespace velk {

class Services;

class LeagueResultScreen : public RewardScreen {
public:
    struct Result {
        Json results = Json::array();  // the pool's rows, in rank order
        int64_t my_rank = 0;
        double endergy = 0.0;  // paid
        bool promoted = false;
        int64_t tier = 0;         // the tier of that pool, before the promotion
        double stored_pct = 0.0;  // the percent stored with the yesterday record
    };
    // The prize a promotion out of a pool of `tier` shows: its id and whether it is a matrix.
    struct Prize {
        std::string id;
        bool matrix = false;
    };
    static std::optional<Prize> prize_for(int64_t tier_left);
    // The percent the endergy line shows: the own row's stored percent (when it is one), else
    // the record's, read as `hub::paid_reward_pct` does.
    static int64_t shown_pct(const Result& r);

    LeagueResultScreen(Services& services, const Result& result);

    Label* endergy_line() const { return endergy_line_; }
    Label* promoted_line() const { return promoted_line_; }
    // The prize block, null when none is shown.
    Control* prize_block() const { return prize_; }

private:
    Label* endergy_line_ = nullptr;
    Label* promoted_line_ = nullptr;
    Control* prize_ = nullptr;
};

}  // namespace velk
