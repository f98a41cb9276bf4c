#pragma once
// The tables of tier-bonus offers: the stat bonuses, the overall bonuses that are only ever
// injected, and the rarities with their weights' multipliers.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json.h"

namespace velk {

// A short text held in place (an offer's id or text key): an offer copies without allocating.
// Longer texts are cut; the game's own are far shorter.
class OfferText {
public:
    static constexpr size_t CAPACITY = 47;
    OfferText() = default;
    OfferText(std::string_view s) { assign(s); }
    OfferText(const char* s) { assign(s); }
    OfferText(const std::string& s) { assign(s); }
    void assign(std::string_view s) {
        size_ = static_cast<uint8_t>(std::min(s.size(), CAPACITY));
        std::memcpy(data_, s.data(), size_);
    }
    std::string_view view() const { return {data_, size_}; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    bool empty() const { return size_ == 0; }
    bool starts_with(std::string_view p) const { return view().starts_with(p); }
    friend bool operator==(const OfferText& a, const OfferText& b) { return a.view() == b.view(); }
    friend bool operator==(const OfferText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const OfferText& a, const char* b) { return a.view() == b; }
    friend bool operator==(const OfferText& a, const std::string& b) { return a.view() == b; }

private:
    char data_[CAPACITY] = {};
    uint8_t size_ = 0;
};

// One choice of a tier-bonus offer. The checkpoint stores it as a JSON object (`to_json`) with
// the keys `id`, `name_key`, `desc_key`, `dmg_pct`, `repeatable`, `requires_any_attack`,
// `is_fusion`, `is_overall` and `rarity`, each only when the offer has it.
struct TierBonusOffer {
    OfferText id;  // "new_attack:<attack>", "fusion:<attack>" or the bonus's own id
    OfferText name_key, desc_key;
    std::optional<int64_t> dmg_pct;   // an attack's shown damage
    std::optional<bool> repeatable;   // a stat bonus's
    bool requires_any_attack = false;  // written with its bonus's list of attacks
    bool is_fusion = false, is_overall = false;
    std::optional<int64_t> rarity;  // a stat bonus's rolled rarity

    // A new attack or a fusion, not a stat bonus.
    bool is_attack_choice() const { return id.starts_with("new_attack:") || id.starts_with("fusion:"); }
    int64_t rarity_or(int64_t fallback) const { return rarity ? *rarity : fallback; }
    Json to_json() const;
    // What a checkpoint holds; keys it does not know are left out.
    static TierBonusOffer from_json(const Json& j);
    bool operator==(const TierBonusOffer&) const = default;
};

struct TierBonusRecord {
    std::string_view id;
    std::string_view name_key;
    std::string_view desc_key;
    bool repeatable = true;
    std::span<const std::string_view> requires_any_attack;  // empty: no requirement
};

std::span<const TierBonusRecord> all_tier_bonuses();
std::span<const TierBonusRecord> overall_bonus_choices();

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
