/*
 * Draws the daily and weekly quest lists, counts progress on them and pays their rewards. The
 * profile holds ids, progress, collected marks, bonus flag and date key for each list, and one set
 * of functions serves both through a weekly flag. check_quest_reset must run for a new day or week
 * to take effect, since advancing and collecting work on whatever lists are stored. Rewards are a
 * percentage of the last page's cost at the moment of collection, raised by purchased multiplier
 * levels.
 */
#include "rules/meta_quests.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/clock.h"
#include "engine/random.h"
#include "profile/save_manager.h"
#include "rules/meta_endergy_credit.h"

namespace velk {

namespace {

// The fields of one quest list (daily or weekly), const or not as the profile is.
template <class Save>
auto quest_list(Save& s, bool weekly) {
    // Holds pointers into the profile, so writes through it change the save directly; use it only
    // while that profile lives.
    struct List {
        decltype(&s.daily_quest_ids) ids;
        decltype(&s.daily_quest_progress) progress;
        decltype(&s.daily_quest_collected) collected;
        decltype(&s.daily_quest_bonus_collected) bonus;
    };
    if (weekly)
        return List{&s.weekly_quest_ids, &s.weekly_quest_progress, &s.weekly_quest_collected,
                    &s.weekly_quest_bonus_collected};
    return List{&s.daily_quest_ids, &s.daily_quest_progress, &s.daily_quest_collected,
                &s.daily_quest_bonus_collected};
}

}  // namespace

std::string quest_day_key(int64_t unix_seconds) {
    return date_key_from_unix(unix_seconds);
}

std::string quest_week_key(int64_t unix_seconds) {
    const int weekday = datetime_from_unix(unix_seconds).weekday;  // 0 = Sunday
    // Turns Sunday-based numbering into days since Monday: Monday 1 gives 0, Wednesday 3 gives 2
    // and Sunday 0 gives 6, so Sunday still belongs to the week begun six days earlier.
    const int since_monday = (weekday + 6) % 7;
    return date_key_from_unix(unix_seconds - int64_t{since_monday} * 86400);
}

double quest_reward_ratio(double low, double high, int64_t mult_levels) {
    // Four levels span the whole range and further ones add nothing. With low 2, high 3 and two
    // levels the result is (2 + 0.25 * 2) / 100 = 0.025.
    const double k = static_cast<double>(std::clamp<int64_t>(mult_levels, 0, 4));
    return (low + (high - low) / 4.0 * k) / 100.0;
}

int64_t quest_reward(int64_t reward_base, double low, double high, int64_t mult_levels) {
    const double amount =
        std::floor(static_cast<double>(reward_base) * quest_reward_ratio(low, high, mult_levels));
    // A small base still pays 1: a base of 10 at 2.5 percent floors to 0 and is lifted to 1, while
    // 1010 pays 25.
    return std::max<int64_t>(1, static_cast<int64_t>(amount));
}

Quests::Quests(SaveManager& save, Clock& clock, Random& random, MetaEndergyHooks& endergy,
               std::function<void()> request_save)
    : save_(save),
      clock_(clock),
      random_(random),
      endergy_(endergy),
      request_save_(std::move(request_save)) {}

std::string Quests::_get_utc_date_string() const {
    return quest_day_key(clock_.unix_seconds());
}
std::string Quests::_get_utc_week_start() const {
    return quest_week_key(clock_.unix_seconds());
}

void Quests::check_quest_reset() {
    if (!save_.quests_unlocked) return;
    const std::string today = _get_utc_date_string();
    // Keys are compared for difference, not order, so a clock moved back to another day also draws
    // a new list.
    if (save_.daily_quest_date != today) {
        _roll_quests(false);
        // The key is stored with the new list in the same write, so a restart on that day keeps
        // the list and its progress.
        save_.daily_quest_date = today;
        save_.save_data();
    }
    const std::string week = _get_utc_week_start();
    if (save_.weekly_quest_date != week) {
        _roll_quests(true);
        save_.weekly_quest_date = week;
        save_.save_data();
    }
}

// Replaces one list and wipes its progress, collected marks and bonus flag, so rewards not
// collected before the roll are gone. The two lists are drawn separately and may share ids.
void Quests::_roll_quests(bool weekly) {
    std::vector<std::string> ids;
    for (const QuestDef& q : QUEST_POOL) ids.emplace_back(q.id);
    random_.shuffle(ids);
    // Cutting a shuffled copy of the whole pool gives distinct ids. The pool must hold at least
    // this many, or resize would fill up with empty ids.
    ids.resize(static_cast<size_t>(DAILY_QUEST_COUNT));
    auto list = quest_list(save_, weekly);
    *list.ids = std::move(ids);
    list.progress->clear();
    list.collected->clear();
    *list.bonus = false;
}

void Quests::advance_quest(std::string_view id, int64_t amount) {
    if (!save_.quests_unlocked) return;
    bool changed = false;
    // An id on both lists advances both, each with its own count.
    for (bool weekly : {false, true}) {
        auto list = quest_list(save_, weekly);
        const auto listed = std::find(list.ids->begin(), list.ids->end(), id);
        if (listed == list.ids->end()) continue;
        // The list's own id is the key (no text made); a quest's first progress takes its
        // entry from the spares made earlier, so that a kill or a pick allocates nothing.
        const std::string& key = *listed;
        auto& progress = *list.progress;
        auto it = progress.find(key);
        if (it == progress.end()) {
            // Extracting moves the whole map node, key included, into the progress map without
            // allocating.
            auto spare = spare_progress_[weekly ? 1 : 0].extract(key);
            if (spare) {
                spare.mapped() = 0;
                it = progress.insert(std::move(spare)).position;
            } else {
                // Reached when no spare was prepared, such as at the first advance after a new
                // draw.
                it = progress.emplace(key, 0).first;
            }
        }
        // Progress is not capped at the target; completion tests for at least the target, so
        // overshoot does no harm.
        it->second += amount;
        changed = true;
    }
    // Runs even when the id is on neither list, so any advance, such as one for launching a run,
    // prepares entries for later quests.
    _keep_spare_progress();
    if (!changed) return;
    if (request_save_)
        request_save_();
    else
        save_.save_data();
}

void Quests::_keep_spare_progress() {
    for (bool weekly : {false, true}) {
        auto list = quest_list(save_, weekly);
        auto& spares = spare_progress_[weekly ? 1 : 0];
        // Skipping ids that already have progress or a spare makes repeated calls cheap. Spares
        // for ids no longer listed stay and serve again if drawn later.
        for (const std::string& id : *list.ids)
            if (!list.progress->contains(id) && !spares.contains(id)) spares.emplace(id, 0);
    }
}

std::optional<QuestDef> Quests::get_quest_def(std::string_view id) const {
    for (const QuestDef& q : QUEST_POOL)
        if (q.id == id) return q;
    return std::nullopt;
}

int64_t Quests::get_quest_target(std::string_view id, bool weekly) const {
    const auto def = get_quest_def(id);
    // An unknown id gets target 1, not 0, so with no progress it does not count as complete.
    if (!def) return 1;
    // A weekly target is ten times the daily one: 500 kills become 5000.
    return def->daily_target * (weekly ? WEEKLY_TARGET_MULT : 1);
}

int64_t Quests::get_quest_progress(std::string_view id, bool weekly) const {
    const auto& progress = *quest_list(save_, weekly).progress;
    // Uses find rather than operator[], so asking about an untouched quest adds no entry to the
    // saved map.
    auto it = progress.find(std::string(id));
    return it == progress.end() ? 0 : it->second;
}

bool Quests::is_quest_complete(std::string_view id, bool weekly) const {
    return get_quest_progress(id, weekly) >= get_quest_target(id, weekly);
}

bool Quests::is_quest_collected(std::string_view id, bool weekly) const {
    const auto& collected = *quest_list(save_, weekly).collected;
    auto it = collected.find(std::string(id));
    return it != collected.end() && it->second;
}

double Quests::collect_quest(std::string_view id, bool weekly) {
    // The collected mark blocks a second payment until the next roll clears it.
    if (!is_quest_complete(id, weekly) || is_quest_collected(id, weekly)) return 0.0;
    const int64_t reward = weekly ? get_weekly_quest_reward() : get_daily_quest_reward();
    (*quest_list(save_, weekly).collected)[std::string(id)] = true;
    const double credited = credit_endergy(save_, static_cast<double>(reward), "quete");
    // One write after both the mark and the credit keeps them together in the profile.
    save_.save_data();
    return credited;
}

// Quests already collected still count, because collecting leaves their progress in place.
int64_t Quests::get_completed_quest_count(bool weekly) const {
    int64_t n = 0;
    for (const std::string& id : *quest_list(save_, weekly).ids)
        if (is_quest_complete(id, weekly)) ++n;
    return n;
}

double Quests::collect_quest_bonus(bool weekly) {
    const int64_t threshold = weekly ? WEEKLY_BONUS_THRESHOLD : DAILY_BONUS_THRESHOLD;
    auto list = quest_list(save_, weekly);
    // The bonus needs five completed quests of the six, whether or not their own rewards were
    // collected.
    if (get_completed_quest_count(weekly) < threshold || *list.bonus) return 0.0;
    *list.bonus = true;
    const int64_t reward = weekly ? get_weekly_bonus_reward() : get_daily_bonus_reward();
    const double credited = credit_endergy(save_, static_cast<double>(reward), "quete_bonus");
    save_.save_data();
    return credited;
}

// Tests the same conditions as collect_quest and collect_quest_bonus; change them together, or it
// will announce rewards that cannot be collected.
bool Quests::has_pending_quest_rewards() const {
    if (!save_.quests_unlocked) return false;
    for (bool weekly : {false, true}) {
        for (const std::string& id : *quest_list(save_, weekly).ids)
            if (is_quest_complete(id, weekly) && !is_quest_collected(id, weekly)) return true;
        const int64_t threshold = weekly ? WEEKLY_BONUS_THRESHOLD : DAILY_BONUS_THRESHOLD;
        if (get_completed_quest_count(weekly) >= threshold && !*quest_list(save_, weekly).bonus)
            return true;
    }
    return false;
}

int64_t Quests::mult_levels() const {
    return endergy_.count_stat_purchases("quest_endergy_mult");
}

// A base of 1000 pays 20 with no multiplier levels and 30 with four; the other three rewards
// differ only in their percentage range.
int64_t Quests::get_daily_quest_reward() const {
    return quest_reward(endergy_.last_page_cost(), 2, 3, mult_levels());
}
int64_t Quests::get_daily_bonus_reward() const {
    return quest_reward(endergy_.last_page_cost(), 15, 20, mult_levels());
}
int64_t Quests::get_weekly_quest_reward() const {
    return quest_reward(endergy_.last_page_cost(), 5, 7, mult_levels());
}
int64_t Quests::get_weekly_bonus_reward() const {
    return quest_reward(endergy_.last_page_cost(), 30, 40, mult_levels());
}

}  // namespace velk
