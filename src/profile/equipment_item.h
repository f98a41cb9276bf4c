#pragma once
// The definition of one piece of equipment: slot kind, stats, the flags that decide how it
// scales, and the texts every menu, popup and the HUD use to name it and list its stats. Read
// from one JSON file under resources/equipment (format: docs/content-format.md).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json.h"
#include "engine/math.h"
#include "profile/item_context.h"

namespace velk {

// Stored and compared as its number.
enum class SlotType : int { NOYAU = 0, COEUR = 1, ELEMENT = 2 };

// The multipliers of one item's stats: `main` for the flat and percent main stats, `other` for
// the remaining scaled stats, `hell` for every scaled stat of a hell-scaled item.
struct ItemFactors {
    double main = 1.0;
    double other = 1.0;
    double hell = 1.0;
};

// Bonuses that an owned item gives whether it is equipped or not.
struct PvpPassive {
    double pct_atk = 0, pct_hp = 0, pct_def = 0, crit = 0, crit_dmg = 0, xp = 0, matter = 0,
           endergy = 0, loot = 0;
};
struct PvpPassiveEntry {
    const char* item_id;
    PvpPassive passive;
};
extern const std::vector<PvpPassiveEntry> PVP_PASSIVES;

struct EquipmentItem {
    std::string item_id;
    std::string item_name;
    std::string description;
    SlotType slot_type = SlotType::ELEMENT;
    std::string icon;         // picture path, "" for none
    std::string mob_texture;  // picture of the creature it comes from, "" for none
    Color icon_tint;
    int64_t tier = 0;
    bool shop_item = false;
    int64_t shop_price = 0;
    bool is_eternal = false;
    bool scales_with_rl = false;
    bool reality_only = false;
    int64_t flat_atk = 0, flat_hp = 0, flat_def = 0, flat_luck = 0;
    double percent_atk = 0, percent_hp = 0, percent_def = 0, percent_luck = 0;
    double final_hp_percent = 0;
    double crit_chance = 0;
    double xp_bonus = 0;
    double crit_damage = 0;
    double move_speed = 0;
    double attack_speed = 0;
    double lifesteal = 0;
    double resilience = 0;
    int64_t extra_projectiles = 0;
    double overall_dmg = 0;
    double overall_res = 0;
    double projectile_speed_bonus = 0;
    double projectile_size_bonus = 0;
    double aura_size_bonus = 0;
    double damage_percent_bonus = 0;
    double special_event_chance = 0;
    double loot_chance_bonus = 0;
    double matter_percent_bonus = 0;
    double endergy_percent_bonus = 0;

    // Shop items never scale by reality level; eternal ones only with `scales_with_rl`.
    bool scales_with_reality() const { return !shop_item && (!is_eternal || scales_with_rl); }
    // The multipliers at the profile's reality level, or at `override_rl` when it is 0 or more.
    ItemFactors factors(const ItemContext& ctx, int64_t override_rl = -1) const;

    std::string get_display_name(const ItemContext& ctx) const;
    std::string get_stat_summary(const ItemContext& ctx, int64_t override_rl = -1) const;
    // The same text written over `out`, which keeps its room (a drop's popup fills it in play).
    void fill_stat_summary(std::string& out, const ItemContext& ctx,
                           int64_t override_rl = -1) const;
    // The absolute-tree share of each summary stat line; entry i stands beside line i.
    std::vector<std::string> get_abs_detail_lines(const ItemContext& ctx, double abs_percent) const;

    static const PvpPassive* pvp_passive(std::string_view item_id);
    static std::string pvp_passive_text(std::string_view item_id);

    // A definition from its file's JSON object; nullopt with every problem in `error`.
    static std::optional<EquipmentItem> from_json(const Json& obj, const std::string& source,
                                                  std::string& error);
};

using EquipmentRef = std::shared_ptr<const EquipmentItem>;

}  // namespace velk
