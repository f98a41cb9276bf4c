/*
 * Computes the player's stats from equipped items, passives of owned items, endergy upgrades and
 * the tier and phase bonuses held by GameManager. update_derived_stats collects the first three as
 * plain sums, writes the final fields and leaves the terms of the four main stats in _level_terms.
 * _derive_main_stats combines those terms with the base stats, so a level gain can refresh them
 * without summing the items again. _apply_matrix_stats_batch raises the base stats, then either
 * runs the whole derivation or takes that short way and marks the rest as pending. The short way
 * relies on terms stored by an earlier full derivation.
 */
#include "rules/derived_stats.h"

#include <algorithm>
#include <cmath>

#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk {

// Halves go up, towards positive infinity: 2.25 gives 2.3 and -2.25 gives -2.2, where std::round
// would go away from zero.
double round_to_tenth(double v) {
    return std::floor(v * 10.0 + 0.5) / 10.0;
}

// Multiplies each record's value by its number of purchases and adds the result to the sum its
// stat names. The counts come through a callback, so the function itself needs no profile.
EndergyBonuses sum_endergy_bonuses(const EndergyUpgradeTable& table,
                                   const std::function<int64_t(const std::string&)>& count) {
    EndergyBonuses e;
    for (const EndergyUpgradeRecord& r : table.page_records()) {
        int64_t n_whole = count(r.id);
        // Zero and negative counts are skipped, so a bad count cannot lower a stat.
        if (n_whole <= 0) continue;
        const double n = static_cast<double>(n_whole);
        const double add = n * r.value;
        const std::string& s = r.stat;
        // Count-like stats truncate the record's value before multiplying: three purchases of 1.5
        // add 3 projectiles, not 4.5. extra_set is assigned instead of added, so a later record
        // with that stat replaces an earlier one, and it stays empty when none was bought. A stat
        // not listed is ignored.
        if (s == "pct_atk")
            e.pct_atk += add;
        else if (s == "pct_def")
            e.pct_def += add;
        else if (s == "pct_hp")
            e.pct_hp += add;
        else if (s == "pct_luck")
            e.pct_luck += add;
        else if (s == "pct_atk_speed")
            e.attack_speed += add;
        else if (s == "pct_damage")
            e.damage += add;
        else if (s == "extra_proj")
            e.extra_proj += n * std::trunc(r.value);
        else if (s == "pct_crit")
            e.crit += add;
        else if (s == "pct_crit_damage")
            e.crit_damage += add;
        else if (s == "pct_matter")
            e.matter += add;
        else if (s == "pct_endergy")
            e.endergy += add;
        else if (s == "pct_xp")
            e.xp += add;
        else if (s == "pct_lifesteal")
            e.lifesteal += add;
        else if (s == "pct_resilience")
            e.resilience += add;
        else if (s == "pct_move_speed")
            e.move_speed += add;
        else if (s == "pct_size")
            e.size += n * 0.01;  // whatever the record's value
        else if (s == "pct_event")
            e.event += add;
        else if (s == "pct_loot")
            e.loot += add;
        else if (s == "pct_final_hp")
            e.final_hp += add;
        else if (s == "extra_phase_pickup")
            e.extra_phase_pickup += n * std::trunc(r.value);
        else if (s == "extra_set")
            e.extra_sets = n_whole;
    }
    // These go into the same sums as the page records, but only three stats are recognised here.
    for (const EndergyUpgradeRecord& r : table.infinite_upgrades()) {
        int64_t n = count(r.id);
        if (n <= 0) continue;
        const double add = static_cast<double>(n) * r.value;
        if (r.stat == "pct_damage")
            e.damage += add;
        else if (r.stat == "pct_crit_damage")
            e.crit_damage += add;
        else if (r.stat == "pct_final_hp")
            e.final_hp += add;
    }
    return e;
}

namespace {

// The sums over the equipped and owned items.
struct ItemSums {
    // Points added to a base stat before its percent multiplier.
    double flat_atk = 0, flat_hp = 0, flat_def = 0, flat_luck = 0;
    // Percent points, 25 meaning a quarter more. They are added across sources and turned into a
    // multiplier once.
    double pct_atk = 0, pct_hp = 0, pct_def = 0, pct_luck = 0;
    double crit = 0, xp = 0, crit_damage = 0, move_speed = 0, attack_speed = 0, resilience = 0;
    double projectile_speed = 0, projectile_size = 0, aura_size = 0, damage = 0;
    double matter = 0, endergy = 0, final_hp = 0;
    // This row and the next are taken from the item as they stand, without its level, hell or slot
    // factors.
    double lifesteal = 0, extra_projectiles = 0, event = 0, loot = 0;
    double overall_dmg = 0, overall_res = 0;
};

// The four main stats scale with the item's main factor, most others with its other factor. The
// hell factor and the absolute slot bonus multiply both.
void add_item(ItemSums& s, const EquipmentItem& it, const GameManager& gm, double abs_mult) {
    const ItemFactors f = it.factors(gm);
    const double main = f.main * f.hell * abs_mult;
    const double other = f.other * f.hell * abs_mult;
    auto flat = [&](int64_t v) {
        // Rounding to a tenth before cutting keeps a product stored as 8.9999999 from losing a
        // whole point. A real fraction is still dropped: 7 * 1.25 = 8.75 becomes 8.8, then 8.
        return std::trunc(round_to_tenth(static_cast<double>(v) * main));
    };
    auto scaled = [](double v, double m) { return round_to_tenth(v * m); };
    s.flat_atk += flat(it.flat_atk);
    s.flat_hp += flat(it.flat_hp);
    s.flat_def += flat(it.flat_def);
    s.flat_luck += flat(it.flat_luck);
    const EliteSynergy syn = gm.get_elite_item_synergy(it.item_id);
    // The synergy is added after the scaling, so the item's factors do not multiply it.
    s.pct_atk += scaled(it.percent_atk, main) + syn.pct_atk;
    s.pct_hp += scaled(it.percent_hp, main) + syn.pct_hp;
    s.pct_def += scaled(it.percent_def, main) + syn.pct_def;
    s.pct_luck += scaled(it.percent_luck, main);
    s.crit += scaled(it.crit_chance, other);
    s.xp += scaled(it.xp_bonus, other);
    s.crit_damage += scaled(it.crit_damage, other);
    s.move_speed += scaled(it.move_speed, other);
    s.attack_speed += scaled(it.attack_speed, other);
    s.resilience += scaled(it.resilience, other);
    s.projectile_speed += scaled(it.projectile_speed_bonus, other);
    s.projectile_size += scaled(it.projectile_size_bonus, other);
    s.aura_size += scaled(it.aura_size_bonus, other);
    s.damage += scaled(it.damage_percent_bonus, other);
    s.matter += scaled(it.matter_percent_bonus, other);
    s.endergy += scaled(it.endergy_percent_bonus, other);
    s.final_hp += scaled(it.final_hp_percent, other);
    s.lifesteal += it.lifesteal;
    s.extra_projectiles += static_cast<double>(it.extra_projectiles);
    s.event += it.special_event_chance;
    s.loot += it.loot_chance_bonus;
    s.overall_dmg += it.overall_dmg;
    s.overall_res += it.overall_res;
}

// Passive values enter unscaled, with no level, hell or slot factor.
void add_passive(ItemSums& s, const PvpPassive& p) {
    s.pct_atk += p.pct_atk;
    s.pct_hp += p.pct_hp;
    s.pct_def += p.pct_def;
    s.crit += p.crit;
    s.crit_damage += p.crit_dmg;
    s.xp += p.xp;
    s.matter += p.matter;
    s.endergy += p.endergy;
    s.loot += p.loot;
}

// A whole count from a real sum that may be far out of range (a damaged profile).
int64_t to_whole(double v) {
    // Clamped before the cast, because converting a double outside the range of int64_t is
    // undefined behaviour. The bound lies just below the type's maximum of about 9.22e18.
    return static_cast<int64_t>(std::clamp(v, -9.0e18, 9.0e18));
}

}  // namespace

// The derived fields are assigned from scratch instead of adjusted, so a second call does not
// stack bonuses.
void GameManager::update_derived_stats() {
    // 1-2. Equipped items; only the first two element slots take an absolute slot bonus.
    ItemSums I;
    auto abs_mult = [&](const char* slot) { return 1.0 + abs_equip_bonus(slot) / 100.0; };
    if (equipped_noyau) add_item(I, *equipped_noyau, *this, abs_mult("noyau"));
    if (equipped_coeur) add_item(I, *equipped_coeur, *this, abs_mult("coeur"));
    // Limits the loop to slots that exist and are unlocked; an item left in a locked slot gives
    // nothing.
    const int64_t slots = std::clamp<int64_t>(get_element_slots(), 0, ELEMENT_SLOT_COUNT);
    for (int64_t i = 0; i < slots; ++i) {
        const EquipmentRef& it = equipped_elements[static_cast<size_t>(i)];
        if (!it) continue;
        double a = i == 0 ? abs_mult("element_1") : i == 1 ? abs_mult("element_2") : 1.0;
        add_item(I, *it, *this, a);
    }
    // Kept as members because get_attack_damage and take_damage add them to other overall bonuses
    // at each hit.
    equip_overall_dmg = I.overall_dmg;
    equip_overall_res = I.overall_res;

    // 3. Passives of owned items, equipped or not.
    for (const PvpPassiveEntry& p : PVP_PASSIVES)
        if (owns_equipment(p.item_id)) add_passive(I, p.passive);

    // 4-6. Endergy upgrades.
    EndergyBonuses E;
    // Without a table E keeps its defaults and the upgrades add nothing.
    if (const EndergyUpgradeTable* table = endergy_table())
        E = sum_endergy_bonuses(
            *table, [this](const std::string& id) { return get_endergy_purchase_count(id); });
    extra_phase_pickup = to_whole(E.extra_phase_pickup);
    // Three purchases give 2 + 3 = 5 sets. With none bought, the saved max_sets is left alone
    // rather than put back to 2.
    if (E.extra_sets) {
        save_.max_sets = 2 + *E.extra_sets;
        save_._init_sets();
    }

    // 7. Final values; the four main stats with the maximum hit points below.
    _level_terms.flat = {I.flat_atk, I.flat_hp, I.flat_def, I.flat_luck};
    // Percents from items and upgrades are added before they multiply: 30 and 20 give 1.5, not 1.3
    // * 1.2 = 1.56. The order atk, hp, def, luck must match the indexes in _derive_main_stats.
    _level_terms.mult = {1.0 + (I.pct_atk + E.pct_atk) / 100.0, 1.0 + (I.pct_hp + E.pct_hp) / 100.0,
                         1.0 + (I.pct_def + E.pct_def) / 100.0,
                         1.0 + (I.pct_luck + E.pct_luck) / 100.0};
    // Not capped here: is_crit applies the cap, and the part above 100 feeds the super crit.
    crit_chance = 5.0 + I.crit + _tier_crit_chance + E.crit + _phase_bonus_crit;
    xp_bonus = I.xp + E.xp + _phase_bonus_xp + _tier_xp_bonus;
    crit_damage = 200.0 + I.crit_damage + _tier_crit_damage + E.crit_damage + _phase_bonus_cdmg;
    move_speed_percent = 100.0 + I.move_speed + E.move_speed + _phase_bonus_mspd;
    attack_speed_percent = std::min(
        100.0 + I.attack_speed + _tier_attack_speed + E.attack_speed + _phase_bonus_aspd, 500.0);
    lifesteal_percent = I.lifesteal + E.lifesteal;
    // The cap of 90 leaves at least a tenth of the damage at that step of take_damage.
    resilience_percent =
        std::min(I.resilience + _tier_resilience + _phase_bonus_res + E.resilience, 90.0);
    matter_bonus = E.matter + I.matter;
    endergy_bonus = E.endergy + I.endergy;
    // Tier and phase shares are rounded up separately, so 0.2 from each gives two extra
    // projectiles, not one. The limit of 20 applies to the total.
    projectile_count =
        to_whole(std::min(1.0 + I.extra_projectiles + std::ceil(_tier_projectile_count) +
                              E.extra_proj + std::ceil(_phase_bonus_proj),
                          20.0));
    attack_delay = 0.55;
    projectile_size =
        std::min(1.0 + I.projectile_size + _tier_projectile_size + E.size + _phase_bonus_size, 5.0);
    projectile_speed = 300.0 + I.projectile_speed + _tier_projectile_speed;
    // The upgrades' size bonus enters both projectile and aura size, but only the projectile size
    // is limited to 5.
    aura_size = 1.0 + I.aura_size + _tier_aura_size + E.size + _phase_bonus_aura_size;
    damage_percent = 100.0 + I.damage + _tier_damage_percent + E.damage + _phase_bonus_dmg;
    _equipment_event_chance_bonus = I.event + E.event;
    loot_chance_bonus = I.loot + E.loot;

    // 8. The weekly speedrun counts the items' event chance twice and adds its own bonuses.
    if (save_.speedrun_active) {
        // I.event is already in the sum once, so adding it times the multiplier less one brings it
        // to the full multiple. The upgrades' share is not multiplied.
        _equipment_event_chance_bonus += I.event * (SPEEDRUN_ITEM_EVENT_MULT - 1.0) +
                                         speedrun_event_bonus(save_.speedrun_variant);
        loot_chance_bonus += SPEEDRUN_LOOT_BONUS_PCT;
        endergy_bonus += SPEEDRUN_ENDERGY_BONUS_PCT;
    }

    // 9-10. Life; only level-up gains heal, so a lower maximum clamps and a higher one does not.
    _total_life_percent = _tier_hp_percent + I.final_hp + E.final_hp;
    _level_terms.life_mult = 1.0 + _total_life_percent / 100.0;
    _level_terms.vie_mult = 1.0 + (abs_overall_bonus("vie") + _tier_overall_vie) / 100.0;
    // Needs all the terms above, and must run before the clamp below, which compares with the new
    // maximum.
    _derive_main_stats();
    if (player_current_hp > player_max_hp) player_current_hp = player_max_hp;
    // A full derivation covers whatever a level gain had postponed.
    _derivation_pending = false;
    stats_changed.emit();
}

void GameManager::_derive_main_stats() {
    const LevelTerms& t = _level_terms;
    // The flat part is added before the multiplier, so percents also raise item points: (10 + 5) *
    // 1.2 = 18.
    atk = (base_atk + t.flat[0]) * t.mult[0];
    hp_stat = (base_hp + t.flat[1]) * t.mult[1];
    def_stat = (base_def + t.flat[2]) * t.mult[2];
    luck = (base_luck + t.flat[3]) * t.mult[3];
    // One point of hp_stat is worth ten hit points, and the two life factors multiply each other:
    // 50 * 10 * 1.2 * 1.5 = 900.
    player_max_hp = hp_stat * 10.0 * t.life_mult * t.vie_mult;
}

// Owning the matrix is enough, it need not be equipped. An entry with 2 points adds 10 to each
// base stat over 5 levels.
void GameManager::_apply_pvp_matrix_passive(int64_t levels) {
    const double n = static_cast<double>(levels);
    for (const PvpPerLevelEntry& p : PVP_PASSIVE_PER_LEVEL) {
        const auto& owned = save_.collected_matrix_ids;
        if (std::find(owned.begin(), owned.end(), p.matrix_id) == owned.end()) continue;
        const double gain = static_cast<double>(p.points) * n;
        base_atk += gain;
        base_hp += gain;
        base_def += gain;
        base_luck += gain;
    }
}

// Adds the gains of several levels at once to the base stats, then heals by the rise of the
// maximum.
void GameManager::_apply_matrix_stats_batch(int64_t levels) {
    _apply_pvp_matrix_passive(levels);
    if (equipped_matrix) {
        const PowerMatrix& m = *equipped_matrix;
        const double factor = m.gain_factor(*this);
        // Any other matrix uses a synergy of zeros.
        const CycleSynergy s =
            m.matrix_id == "matrix_eternel_cycle" ? get_cycle_synergy() : CycleSynergy{};
        // Levels stay whole numbers in the profile but are multiplied as reals: a batch can
        // hold billions of levels.
        const double n = static_cast<double>(levels);
        auto gain = [&](int64_t per_level, double synergy) {
            // Fractions are cut once per batch, not per level, so the batch size matters: 3 per
            // level at factor 1.25 gives 7 for two levels together, but 3 + 3 = 6 one at a time.
            return std::floor(
                round_to_tenth((static_cast<double>(per_level) * factor + synergy) * n));
        };
        base_atk += gain(m.atk_per_level, s.atk);
        base_hp += gain(m.hp_per_level, s.hp);
        base_def += gain(m.def_per_level, s.def);
        base_luck += gain(m.luck_per_level, s.luck);
    }
    // Read before either derivation below replaces it, as the healing is measured against it.
    const double before = player_max_hp;
    if (_derive_at_frame_end) {
        // Only the base stats changed: what they enter is fresh for every reader of this
        // frame, and the rest of the derivation waits for the frame's end.
        _derive_main_stats();
        if (player_current_hp > player_max_hp) player_current_hp = player_max_hp;
        // stats_changed is not emitted on this way; update_derived_stats emits it and clears the
        // mark.
        _derivation_pending = true;
    } else {
        update_derived_stats();
    }
    const double rise = player_max_hp - before;
    // Level gains heal by the amount the maximum grew: 400 of 1000 becomes 450 of 1050. A fall
    // takes nothing here, as the clamp has already handled it.
    if (rise > 0) player_current_hp += rise;
}

// Uses find so that asking about an upgrade never bought gives 0 without adding an entry to the
// profile.
int64_t GameManager::get_endergy_purchase_count(const std::string& id) const {
    auto it = save_.endergy_purchases.find(id);
    return it == save_.endergy_purchases.end() ? 0 : it->second;
}

}  // namespace velk
