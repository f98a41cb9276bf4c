/*
 * Builds a creature definition from JSON and computes its base stats from level, tier and
 * percentages. One DefinitionReader takes the fields and gathers the problems, the loot ids are
 * then resolved through ItemLookup, and a definition is returned only when the reader finishes
 * without a problem. The formulas keep no state; hit points and damage share the tier factor,
 * experience and gold ignore it.
 */
#include "profile/mob_data.h"

#include <algorithm>
#include <cmath>

#include "profile/definition_reader.h"

namespace velk {

// The thresholds are tested from the highest down, so their order matters. Below tier 7 the factor
// rises in a line, from 0.35 at tier 1 to 0.89 at tier 6; tier 99 falls under the first test.
double MobData::tier_factor() const {
    if (tier >= 15) return 0.55;
    if (tier >= 9) return 0.85;
    if (tier >= 7) return 1.0;
    return 0.35 + static_cast<double>(tier - 1) * 0.108;
}

// Level 10 at tier 7 with hp_percent 1.0 gives 10 + 500 + 5 = 515.
double MobData::get_max_hp() const {
    const double L = static_cast<double>(level);
    return (10.0 + 50.0 * L + 0.05 * L * L) * hp_percent * tier_factor();
}

double MobData::get_damage() const {
    const double L = static_cast<double>(level);
    return (20.0 + 5.0 * L + 0.005 * L * L) * dmg_percent * tier_factor();
}

double MobData::get_xp_value() const {
    // The square is a whole number before the division (exact in a double for any real level).
    const double L = static_cast<double>(level);
    // Level 12 with xp_percent 1.0 gives 60 + 12 = 72.
    return xp_percent * (5.0 * L + (L * L) / 12.0);
}

double MobData::get_gold_value() const {
    const double L = static_cast<double>(level);
    // The bound at 0 keeps a negative level from making the square root NaN.
    return gold_percent * (18.0 + 2.0 * L + 2.5 * std::sqrt(std::max(L, 0.0)));
}

std::optional<MobData> MobData::from_json(const Json& obj, const std::string& source,
                                          const ItemLookup& items, std::string& error) {
    MobData m;
    DefinitionReader r(obj, source);
    r.text("mob_name", m.mob_name);
    if (m.mob_name.empty()) r.problem("\"mob_name\" is empty");
    r.text("sprite_texture", m.sprite_texture);
    r.whole("tier", m.tier, 1, 99);
    // The range above still lets 35 to 98 through, so they are refused here.
    if (m.tier > 34 && m.tier != 99) r.problem("\"tier\" must be 1 ... 34, or 99");
    r.whole("level", m.level, 1);
    int path = static_cast<int>(m.path_tag);
    // The result is cast back to PathTag, so the names must stay in the order of its values.
    r.choice("path_tag", path, {"NONE", "MER", "TERRE"});
    m.path_tag = static_cast<PathTag>(path);
    r.real("hp_percent", m.hp_percent, 0.1, 5.0);
    r.real("dmg_percent", m.dmg_percent, 0.1, 5.0);
    r.real("xp_percent", m.xp_percent, 0.1, 5.0);
    r.real("gold_percent", m.gold_percent, 0.1, 5.0);
    r.whole("spawn_weight", m.spawn_weight, 1, 100);
    std::string matrix_id, item_id;
    r.text("loot_matrix", matrix_id);
    r.real("loot_matrix_chance", m.loot_matrix_chance, 0.0, 1.0);
    r.flag("rotate_to_player", m.rotate_to_player);
    r.real("base_angle", m.base_angle);
    r.flag("flip_only", m.flip_only);
    r.flag("flip_inverted", m.flip_inverted);
    r.real("flip_tilt", m.flip_tilt);
    r.text("loot_equipment", item_id);
    r.real("loot_equipment_chance", m.loot_equipment_chance, 0.0, 1.0);
    r.flag("is_elite", m.is_elite);
    r.flag("hard_mode_only", m.hard_mode_only);
    if (!matrix_id.empty()) {
        // Calling an empty std::function throws, so a lookup that was not supplied counts as an
        // unknown id.
        m.loot_matrix = items.matrix ? items.matrix(matrix_id) : nullptr;
        if (!m.loot_matrix) r.problem("\"loot_matrix\" names no known matrix: " + matrix_id);
    }
    if (!item_id.empty()) {
        m.loot_equipment = items.equipment ? items.equipment(item_id) : nullptr;
        if (!m.loot_equipment) r.problem("\"loot_equipment\" names no known item: " + item_id);
    }
    if (!r.finish(error)) return std::nullopt;
    return m;
}

}  // namespace velk
