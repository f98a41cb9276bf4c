#pragma once
// The definition of one creature: name, picture, tier and level, path, stat percentages, spawn
// weight, loot and sprite options, with the formulas of its base stats. Read from one JSON file
// under resources/mobs (format: docs/content-format.md).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/json.h"
#include "profile/equipment_item.h"
#include "profile/power_matrix.h"

namespace velk {

// Resolves the loot ids of a creature file against the item registry.
struct ItemLookup {
    std::function<MatrixRef(const std::string&)> matrix;
    std::function<EquipmentRef(const std::string&)> equipment;
};

struct MobData {
    enum class PathTag : int { NONE = 0, MER = 1, TERRE = 2 };

    std::string mob_name = "Unknown";
    std::string sprite_texture;
    int64_t tier = 1;  // 1 to 34; 99 for the glitch, rift and within creatures
    int64_t level = 1;
    PathTag path_tag = PathTag::NONE;
    double hp_percent = 1.0;
    double dmg_percent = 1.0;
    double xp_percent = 1.0;
    double gold_percent = 1.0;
    int64_t spawn_weight = 50;
    MatrixRef loot_matrix;
    double loot_matrix_chance = 0.0;
    bool rotate_to_player = false;
    double base_angle = 0.0;
    bool flip_only = false;
    bool flip_inverted = false;
    double flip_tilt = 0.0;
    EquipmentRef loot_equipment;
    double loot_equipment_chance = 0.0;
    bool is_elite = false;
    bool hard_mode_only = false;

    // Hit points and damage scale by the tier; tiers 7 and 8 are the strongest per level.
    double tier_factor() const;
    double get_max_hp() const;
    double get_damage() const;
    double get_xp_value() const;
    double get_gold_value() const;

    // Loot ids must name known definitions; the authoring ranges are checked.
    static std::optional<MobData> from_json(const Json& obj, const std::string& source,
                                            const ItemLookup& items, std::string& error);
};

}  // namespace velk
