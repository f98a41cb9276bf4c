#pragma once
// The 48 player attacks, the 28 fusion recipes and the daily overpowered fusion's rotation: the
// fixed tables that every list, offer, slot and damage tally of attacks goes through.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

struct AttackRecord {
    std::string name_key;  // "ATK_" + the id in capitals
    std::string desc_key;  // name_key + "_DESC"
    std::string icon;
    int64_t dmg_pct = 0;  // shown only; 0 shows none
};

struct AttackEntry {
    std::string id;
    AttackRecord record;
    bool is_fusion = false;
};

// Catalogue order: the codex lists base attacks in it, offers build candidates in it.
const std::vector<AttackEntry>& all_attacks();
// None for an id outside the catalogue.
const AttackRecord* find_attack(std::string_view attack_id);
bool is_fusion_attack(std::string_view attack_id);

struct FusionRecipe {
    std::string result;
    std::vector<std::string> requires_;    // the parts (`requires` is a keyword)
    std::vector<std::string> major_stats;  // every one must have been collected
};

// Table order: offers list fusions in it and a part maps to the first owned result in it.
const std::vector<FusionRecipe>& attack_fusions();
const FusionRecipe* find_fusion(std::string_view result);

inline constexpr std::array<std::string_view, 5> FIRST_CHOICE_EXCLUDED = {
    "tail", "wings", "gravitation", "stars", "alcoves"};

inline constexpr uint64_t OVERPOWERED_SHUFFLE_SEED = 987654321;
inline constexpr double OVERPOWERED_DEFAULT_BONUS_PCT = 150.0;
double overpowered_bonus_pct(std::string_view fusion_id);
// The recipe results in table order without `barriere` and `barre`.
std::vector<std::string> overpowered_rotation();
// The fusion of a UTC day number (Unix seconds / 86400). Each 26-day cycle shuffles the rotation
// with a 64-bit Mersenne twister seeded with OVERPOWERED_SHUFFLE_SEED + cycle, drawing each swap
// position by Random::randi_range, so a day always gives the same fusion on every platform.
std::string overpowered_fusion_for_day(int64_t day);

}  // namespace velk
