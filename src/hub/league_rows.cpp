/*
 * Gives the league screens one shared reading of a resolved pool's rows, plus the countdown and
 * reward texts. add_result_rows turns each JSON row into a RankingEntry, sorts it into a reward
 * section through tier_from_result and hands the finished rows to ranking_rows.
 */
#include "hub/league_rows.h"

#include <vector>

#include "engine/ui/control.h"
#include "online/firebase.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "ui/ranking_rows.h"

namespace velk {

namespace hub {

int64_t tier_from_result(const Json& row, int64_t total) {
    if (const Json* paid = json_find(row, "endergy_reward")) {
        // Once the field is found the rank is no longer consulted: a value that cannot be read as
        // a number counts as 0 and lands in band 4.
        const double pct = json_as_num(*paid).value_or(0.0);
        if (pct == 25) return 1;
        if (pct == 20) return 2;
        if (pct == 10) return 3;
        return 4;
    }
    return Firebase::rank_tier(json_int(row, "rank", 0), total);
}

int64_t paid_reward_pct(double paid_pct, int64_t rank, int64_t total) {
    // The cast drops the fraction, so 12.5 is shown as 12.
    if (paid_pct >= 1 && paid_pct <= 50) return int64_t(paid_pct);
    return Firebase::tier_reward_pct(Firebase::rank_tier(rank, total));
}

RankingEntry entry_of_result(const Json& row) {
    RankingEntry e;
    e.user_id = json_str(row, "user_id");
    e.player_name = json_str(row, "player_name");
    e.max_level = json_num(row, "max_level");
    e.rank = json_int(row, "rank", 0);
    return e;
}

std::string countdown_text(const std::string& format, int64_t unix_s) {
    int64_t day = unix_s % 86400;
    // The remainder of a negative time is negative in C++. For -1 it is -1, which becomes 86399
    // and leaves 00:00:01. Exactly at midnight the full 24:00:00 is shown.
    if (day < 0) day += 86400;
    const int64_t r = 86400 - day;
    return fill(format, {r / 3600, (r % 3600) / 60, r % 60});
}

void add_result_rows(Control* list, const Json& results, int64_t my_rank,
                     const std::function<std::string(const std::string&)>& t) {
    if (!results.is_array()) return;
    const int64_t total = int64_t(results.size());
    std::vector<ranking_rows::SectionedRow> rows;
    for (const Json& r : results) {
        // A skipped row still counts in total, which is the size of the whole array.
        if (!r.is_object()) continue;
        const RankingEntry e = entry_of_result(r);
        rows.push_back({Firebase::tier_section(tier_from_result(r, total)), e.rank,
                        ranking_rows::make_level_row(e, e.rank == my_rank, t)});
    }
    ranking_rows::add_sectioned(list, std::move(rows), [&t](const std::string& s, bool first) {
        return ranking_rows::make_section_separator(s, first, t);
    });
}

std::string league_reward_line(const std::string& reward_fmt, const std::string& page_text,
                               double endergy, int64_t pct) {
    return fill(reward_fmt, {GameManager::fmt(endergy)}) + " (" + std::to_string(pct) + "% " +
           page_text + ")";
}

}  // namespace hub

}  // namespace velk
