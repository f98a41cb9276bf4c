#pragma once
// A large late-game profile for the benchmarks and the tools that stress the game (target
// velk_test_support): long id lists, many purchases and nodes, full set banks, quests and
// ledger, and the other ascension profile as large as the live one.
#include <string>
#include <vector>

#include "profile/save_manager.h"

namespace velk::bench {

inline std::vector<std::string> ids(const std::string& prefix, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

// `scale` multiplies the lists' lengths (1: about 0.15 MB with the twin; 11: about 1.5 MB); the absolute tree keeps its 120 nodes.
inline void fill_late_game(SaveManager& s, int scale = 1) {
    s.gold = 8.4e17;
    s.endergy = 2.9e11;
    s.simulations_completed = 120;
    s.hell_max_unlocked = 100;
    s.collected_equipment_ids = ids("element_tier_item_", 600 * scale);
    s.collected_matrix_ids = ids("matrix_power_", 150 * scale);
    s.ever_looted_ids = ids("element_tier_item_", 750 * scale);
    s.ever_fused_ids = ids("fusion_", 40 * scale);
    s.ever_seen_elite_names = ids("Elite Creature Name ", 300 * scale);
    s.ever_seen_tier99_names = ids("Glitch Creature ", 120 * scale);
    s.ever_seen_hard_mode_names = ids("Hell Creature ", 120 * scale);
    s.cached_top_names = ids("★ Top Player ", 100);
    s.achievements_unlocked = ids("ach_", 49);
    s.bosses_defeated = ids("Boss Name ", 40);
    for (const auto& id : s.collected_equipment_ids) s.equipment_reality_levels[id] = 120;
    for (const auto& id : s.collected_matrix_ids) s.equipment_reality_levels[id] = 120;
    for (int i = 0; i < 300 * scale; ++i) s.endergy_purchases["end_upgrade_" + std::to_string(i)] = 25;
    s.endergy_purchases["end_inf_dmg"] = 9000000000000000000LL;
    for (int i = 0; i < 40; ++i) s.metacoin_upgrades["meta_" + std::to_string(i)] = 3;
    for (int i = 0; i < 120; ++i)
        s.absolute_nodes.push_back(AbsoluteNode{"attack", std::to_string(i % 6), 10});
    s.max_sets = 8;
    s._init_sets();
    s.inactive_bank_sets = s.equipment_sets;
    s.daily_quest_ids = ids("daily_", 6);
    s.weekly_quest_ids = ids("weekly_", 6);
    for (const auto& q : s.daily_quest_ids) s.daily_quest_progress[q] = 999999;
    s.speedrun_ledger = Json{{"shards", 4000}, {"attempts", Json::array()}};
    for (int i = 0; i < 50 * scale; ++i)
        s.speedrun_ledger["attempts"].push_back(
            Json{{"date", "2026-01-05#" + std::to_string(i)}, {"time", 3599.5}, {"paid", true}});
    s.firebase_refresh_token = std::string(300, 'r');
    // The other ascension profile, as large as the live one.
    Json other = s.save_object();
    Json profile = Json::object();
    for (auto key : SaveManager::PROFILE_KEYS) profile[key] = other[key];
    s.inactive_profile = profile;
    s.ascension_unlocked = true;
    s.ascension_active = true;
}

}  // namespace velk::bench
