#pragma once
// The tables of tier-bonus offers: the stat bonuses, the overall bonuses that are only ever
// injected, and the rarities with their weights' multipliers.
#include <array>
#include <string_view>
#include <vector>

namespace velk {

struct TierBonusRecord {
    std::string_view id;
    std::string_view name_key;
    std::string_view desc_key;
    bool repeatable = true;
    std::vector<std::string_view> requires_any_attack;  // empty: no requirement
};

const std::vector<TierBonusRecord>& all_tier_bonuses();
const std::vector<TierBonusRecord>& overall_bonus_choices();

struct RarityRecord {
    std::string_view name_key;
    double multiplier;
    std::string_view colour;
};

inline constexpr std::array<RarityRecord, 5> RARITIES = {{
    {"RARITY_NORMAL", 1.0, "ffffff"},
    {"RARITY_UNCOMMON", 1.25, "fee899"},
    {"RARITY_RARE", 1.5, "fedf66"},
    {"RARITY_EPIC", 1.75, "fed84c"},
    {"RARITY_LEGENDARY", 2.0, "fed132"},
}};

// The five rarity weights for a luck-to-level ratio r.
std::array<double, 5> rarity_weights(double r);
// The chance that an overall bonus is injected, before the metacoin factor: 0 below a ratio of
// 25 or a reference tier (or wave) of 20.
double overall_injection_chance(double r, double reference);

}  // namespace velk
