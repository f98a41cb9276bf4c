#pragma once
// Daily and weekly quests: six of twelve drawn every UTC day and every UTC week (from Monday),
// counted across runs, each paid once when collected, plus a completion bonus per list.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "rules/meta_hooks.h"

namespace velk {

class SaveManager;
class Clock;
class Random;

struct QuestDef {
    std::string_view id;
    std::string_view name_key;
    int64_t daily_target;
};

inline constexpr std::array<QuestDef, 12> QUEST_POOL = {{
    {"kill_enemies", "QUEST_KILL_ENEMIES", 500},
    {"choose_size", "QUEST_CHOOSE_SIZE", 5},
    {"choose_crit", "QUEST_CHOOSE_CRIT", 5},
    {"choose_aspd", "QUEST_CHOOSE_ASPD", 5},
    {"kill_bosses", "QUEST_KILL_BOSSES", 5},
    {"use_dash", "QUEST_USE_DASH", 20},
    {"pickup_exploration", "QUEST_PICKUP_EXPLORATION", 5},
    {"fuse_attack", "QUEST_FUSE_ATTACK", 1},
    {"choose_proj", "QUEST_CHOOSE_PROJ", 5},
    {"launch_runs", "QUEST_LAUNCH_RUNS", 3},
    {"choose_res", "QUEST_CHOOSE_RES", 5},
    {"choose_dmg", "QUEST_CHOOSE_DMG", 5},
}};
inline constexpr int64_t DAILY_QUEST_COUNT = 6;
inline constexpr int64_t DAILY_BONUS_THRESHOLD = 5;
inline constexpr int64_t WEEKLY_BONUS_THRESHOLD = 5;
inline constexpr int64_t WEEKLY_TARGET_MULT = 10;

// "YYYY-MM-DD" of the UTC day, and of the Monday that starts its UTC week.
std::string quest_day_key(int64_t unix_seconds);
std::string quest_week_key(int64_t unix_seconds);
// The share of the reward base paid for a reward between `low` and `high` percent.
double quest_reward_ratio(double low, double high, int64_t mult_levels);
int64_t quest_reward(int64_t reward_base, double low, double high, int64_t mult_levels);

class Quests {
public:
    // `request_save` writes the profile after a quest advance; by default at once. The game
    // hands in a write shared by the frame, since kills advance a quest many times a frame.
    Quests(SaveManager& save, Clock& clock, Random& random, MetaEndergyHooks& endergy,
           std::function<void()> request_save = {});

    void check_quest_reset();
    void advance_quest(std::string_view id, int64_t amount = 1);
    // The pool record; nullopt for an id outside the pool.
    std::optional<QuestDef> get_quest_def(std::string_view id) const;
    int64_t get_quest_target(std::string_view id, bool weekly) const;
    int64_t get_quest_progress(std::string_view id, bool weekly) const;
    bool is_quest_complete(std::string_view id, bool weekly) const;
    bool is_quest_collected(std::string_view id, bool weekly) const;
    // Returns the endergy that reached the balance, 0 when nothing was paid.
    double collect_quest(std::string_view id, bool weekly);
    int64_t get_completed_quest_count(bool weekly) const;
    double collect_quest_bonus(bool weekly);
    bool has_pending_quest_rewards() const;

    int64_t get_daily_quest_reward() const;
    int64_t get_daily_bonus_reward() const;
    int64_t get_weekly_quest_reward() const;
    int64_t get_weekly_bonus_reward() const;

    std::string _get_utc_date_string() const;
    std::string _get_utc_week_start() const;

private:
    void _roll_quests(bool weekly);
    int64_t mult_levels() const;
    // Entries for the listed quests that have no progress yet (daily, weekly), made at the
    // first advance (the run's start) and moved into the progress at a quest's first step.
    void _keep_spare_progress();
    std::array<std::map<std::string, int64_t>, 2> spare_progress_;

    SaveManager& save_;
    Clock& clock_;
    Random& random_;
    MetaEndergyHooks& endergy_;
    std::function<void()> request_save_;
};

}  // namespace velk
