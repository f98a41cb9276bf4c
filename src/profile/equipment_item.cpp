/*
 * Turns item definitions into EquipmentItem values and describes their bonuses as text. from_json
 * reads an item through DefinitionReader. For display, stat_rows lists the stats in a fixed order,
 * factors works out the multipliers from the reality and hell levels, and row_factor picks the
 * ones that apply to a row. The summary and the absolute detail lines both walk these same rows,
 * which keeps their entries side by side. PvP passives come from a separate table keyed by item id
 * and are added to the summary as one line.
 */
#include "profile/equipment_item.h"

#include <array>
#include <cmath>

#include "profile/definition_reader.h"

namespace velk {

// Looked up by exact item id. Members not named in an entry keep their defaults, and
// pvp_passive_text leaves out those that are 0.
const std::vector<PvpPassiveEntry> PVP_PASSIVES = {
    {"elem_eternel_xp", {.xp = 10}},
    {"coeur_eternel_pvp_moleculaire", {.pct_hp = 100, .pct_def = 100}},
    {"noyau_eternel_pvp_cellulaire", {.pct_atk = 100}},
    {"elem_eternel_pvp_organique", {.matter = 25, .endergy = 25}},
    {"elem_eternel_pvp_humain", {.pct_atk = 200, .crit_dmg = 10}},
    {"elem_eternel_pvp_solaire", {.pct_hp = 300, .pct_def = 300}},
    {"elem_eternel_pvp_galactique", {.pct_atk = 300, .crit = 5, .crit_dmg = 25}},
    {"elem_eternel_pvp_cosmique", {.xp = 25, .matter = 50, .endergy = 50, .loot = 1}},
};

namespace {

// Tells which multipliers a row gets: MAIN and OTHER each have their own reality factor and share
// the hell factor, NONE is shown as it is.
enum class Scale { MAIN, OTHER, NONE };

// One stat line of the summary, in summary order; `value` is the raw field as shown (sizes and
// event chance already in percent). A label of its own (a translated one) is read only when
// its line shows.
struct StatRow {
    double value;
    Scale scale;
    // A view, not a copy, so it must point to text that outlives the row. The literals in
    // stat_rows do; a translated text built on the spot might not.
    std::string_view label;
    bool flat = false;   // "+%s ATK" rather than "+%s%% ATK"
    bool whole = false;  // written as a whole number, unscaled
};

constexpr size_t STAT_ROW_COUNT = 25;
// An index into the array from stat_rows. If a row is added or removed before it, this must move
// too, or the translated label lands on the wrong line and the life line has none.
constexpr size_t LIFE_ROW = 21;  // its label is translated

// Row order is the order of the lines on screen. Sizes and the event chance are stored as
// fractions and turned into percent here, so 0.25 becomes 25.
std::array<StatRow, STAT_ROW_COUNT> stat_rows(const EquipmentItem& it, const ItemContext& ctx) {
    return {{
        {static_cast<double>(it.flat_atk), Scale::MAIN, "ATK", true},
        {static_cast<double>(it.flat_hp), Scale::MAIN, "HP", true},
        {static_cast<double>(it.flat_def), Scale::MAIN, "DEF", true},
        {static_cast<double>(it.flat_luck), Scale::MAIN, "LCK", true},
        {it.percent_atk, Scale::MAIN, "ATK"},
        {it.percent_hp, Scale::MAIN, "HP"},
        {it.percent_def, Scale::MAIN, "DEF"},
        {it.percent_luck, Scale::MAIN, "LCK"},
        {it.crit_chance, Scale::OTHER, "CRIT"},
        {it.xp_bonus, Scale::OTHER, "XP"},
        {it.crit_damage, Scale::OTHER, "CRIT DMG"},
        {it.move_speed, Scale::OTHER, "MSPD"},
        {it.attack_speed, Scale::OTHER, "ATK SPD"},
        {it.lifesteal, Scale::NONE, "LIFESTEAL"},
        {it.resilience, Scale::OTHER, "RES"},
        {static_cast<double>(it.extra_projectiles), Scale::NONE, "PROJ", true, true},
        {it.projectile_size_bonus * 100.0, Scale::OTHER, "SIZE"},
        {it.damage_percent_bonus, Scale::OTHER, "DMG"},
        {it.overall_dmg, Scale::NONE, "OVERALL DMG"},
        {it.overall_res, Scale::NONE, "OVERALL RES"},
        {it.special_event_chance * 100.0, Scale::NONE, "EVENT"},
        {it.final_hp_percent, Scale::OTHER, {}},  // LIFE_ROW
        {it.loot_chance_bonus, Scale::NONE, "LOOT"},
        {it.matter_percent_bonus, Scale::OTHER, "MATTER"},
        // Endergy gain raises the absolute award in a last stand.
        {it.endergy_percent_bonus, Scale::OTHER, ctx.last_stand_active() ? "ABSOLUTE" : "ENDERGY"},
    }};
}

double row_factor(const StatRow& row, const ItemFactors& f) {
    switch (row.scale) {
        case Scale::MAIN:
            return f.main * f.hell;
        case Scale::OTHER:
            return f.other * f.hell;
        case Scale::NONE:
            break;
    }
    return 1.0;
}

// Cuts the fraction off instead of rounding: 2.9 gives "2".
std::string whole_text(double v) {
    return std::to_string(static_cast<int64_t>(v));
}

}  // namespace

// An override_rl of 0 or more replaces the item's own reality level, so 0 shows the item unscaled
// by reality; a negative one means the level is asked from ctx. At level 4, main is 1 + 0.5 * 4 =
// 3 and other is 1 + 0.25 * 4 = 2. The hell factor is set independently of both.
ItemFactors EquipmentItem::factors(const ItemContext& ctx, int64_t override_rl) const {
    ItemFactors f;
    int64_t rl = override_rl >= 0 ? override_rl : ctx.reality_level(item_id);
    if (scales_with_reality() && rl > 0) {
        f.main = 1.0 + 0.5 * static_cast<double>(rl);
        f.other = 1.0 + 0.25 * static_cast<double>(rl);
    }
    if (ctx.is_hell_scaled_item(item_id)) f.hell = ctx.sin_stat_mult(item_id);
    return f;
}

std::string EquipmentItem::get_display_name(const ItemContext& ctx) const {
    std::string key = "ITEM_" + item_id;
    std::string name = ctx.t(key);
    // Getting the key itself back counts as having no translation. The name then falls back to
    // item_name, and to item_id if that is empty.
    if (name == key) name = item_name.empty() ? item_id : item_name;
    if (is_eternal) name = concat({ETERNAL_PREFIX, name});
    if (ctx.is_hell_scaled_item(item_id)) {
        int64_t level = ctx.sin_hell_level(item_id);
        // The suffix starts at level 2; at level 1 the name stays plain.
        if (level > 1) name += concat({" ", hell_level_suffix(level)});
    }
    return name;
}

std::string EquipmentItem::get_stat_summary(const ItemContext& ctx, int64_t override_rl) const {
    std::string out;
    fill_stat_summary(out, ctx, override_rl);
    return out;
}

// Clears and refills the caller's string. The stat rows come first, then the elite synergies, then
// the PvP passive, and a placeholder text if none of them wrote a line.
void EquipmentItem::fill_stat_summary(std::string& out, const ItemContext& ctx,
                                      int64_t override_rl) const {
    out.clear();
    // Starts a line with its "+", putting a line break only between lines, so the text neither
    // begins nor ends with one.
    auto line = [&out] {
        if (!out.empty()) out += '\n';
        out += '+';
    };
    ItemFactors f = factors(ctx, override_rl);
    const auto rows = stat_rows(*this, ctx);
    for (size_t i = 0; i < rows.size(); ++i) {
        const StatRow& row = rows[i];
        // Zero, negative and NaN values get no line. get_abs_detail_lines uses the same test and
        // has to keep it, as its entries are matched to these lines by position.
        if (!(row.value > 0)) continue;
        line();
        if (row.whole) {
            out += whole_text(row.value);
            out += ' ';
        } else {
            out += stat_number_text(row.value * row_factor(row, f));
            out += row.flat ? " " : "% ";
        }
        if (i == LIFE_ROW) out += ctx.t("STAT_LIFE");
        else out += row.label;
    }
    // Synergy values are printed as ctx gives them, without the reality and hell factors.
    EliteSynergy syn = ctx.elite_item_synergy(item_id);
    if (syn.pct_atk > 0) {
        line();
        out += stat_number_text(syn.pct_atk);
        out += "% ATK (";
        out += ctx.t("ITEM_noyau_eternel_orgueil");
        out += ')';
    }
    if (syn.pct_hp > 0) {
        line();
        out += stat_number_text(syn.pct_hp);
        out += "% HP/DEF (";
        out += ctx.t("ITEM_coeur_eternel_gourmandise");
        out += ')';
    }
    if (pvp_passive(item_id)) {
        const std::string passive = pvp_passive_text(item_id);
        if (!passive.empty()) {
            // Adds the line break by hand rather than through line(), because the passive text
            // already carries a "+" for each part.
            if (!out.empty()) out += '\n';
            out += fill_placeholder(ctx.t("PVP_PASSIVE_LINE"), passive);
        }
    }
    if (out.empty()) out = ctx.t("NO_BONUS");
}

// Gives the share of each stat line that abs_percent stands for: a flat 40 with a factor of 1.5 at
// 50 percent gives 40 * 1.5 * 0.5 = 30. Entries cover the stat rows only, so synergy and passive
// lines of the summary have no partner. With abs_percent at 0 or below the list is empty.
std::vector<std::string> EquipmentItem::get_abs_detail_lines(const ItemContext& ctx,
                                                             double abs_percent) const {
    std::vector<std::string> out;
    if (abs_percent <= 0) return out;
    const double m = abs_percent / 100.0;
    ItemFactors f = factors(ctx);
    for (const StatRow& row : stat_rows(*this, ctx)) {
        if (!(row.value > 0)) continue;
        if (row.scale == Scale::NONE)
            out.emplace_back();  // keeps entry i beside summary line i
        else
            out.push_back(concat(
                {"+", stat_number_text(row.value * row_factor(row, f) * m), row.flat ? "" : "%"}));
    }
    return out;
}

// The pointer leads into the PVP_PASSIVES table, so the caller does not own it. Null means that
// the item has no passive.
const PvpPassive* EquipmentItem::pvp_passive(std::string_view id) {
    for (const auto& e : PVP_PASSIVES)
        if (id == e.item_id) return &e.passive;
    return nullptr;
}

// Joins the non-zero parts in the order listed here: elem_eternel_pvp_humain gives "+200% ATK,
// +10% CRIT DMG". An id without a passive gives an empty text.
std::string EquipmentItem::pvp_passive_text(std::string_view id) {
    const PvpPassive* p = pvp_passive(id);
    if (!p) return "";
    const std::pair<double, const char*> parts[] = {
        {p->pct_atk, "ATK"},   {p->pct_hp, "HP"},         {p->pct_def, "DEF"},
        {p->crit, "CRIT"},     {p->crit_dmg, "CRIT DMG"}, {p->xp, "XP"},
        {p->matter, "MATTER"}, {p->endergy, "ENDERGY"},   {p->loot, "LOOT"},
    };
    std::string out;
    for (const auto& [value, name] : parts) {
        if (value == 0) continue;
        if (!out.empty()) out += ", ";
        out += concat({"+", whole_text(value), "% ", name});
    }
    return out;
}

// Reads every field before judging, so one call reports all problems of a definition. A new field
// needs its own read here, otherwise its key is refused as unknown.
std::optional<EquipmentItem> EquipmentItem::from_json(const Json& obj, const std::string& source,
                                                      std::string& error) {
    EquipmentItem it;
    DefinitionReader r(obj, source);
    r.text("item_id", it.item_id);
    // An absent id and an empty one are both refused, since names, levels and passives are looked
    // up by it.
    if (it.item_id.empty()) r.problem("\"item_id\" is missing");
    r.text("item_name", it.item_name);
    r.text("description", it.description);
    // Starts from the item's default slot, which stays if the key is absent. The names below must
    // stand in the order of the SlotType values, because the index is cast straight to the enum.
    int slot = static_cast<int>(it.slot_type);
    r.choice("slot_type", slot, {"noyau", "coeur", "element"});
    it.slot_type = static_cast<SlotType>(slot);
    r.text("icon", it.icon);
    r.text("mob_texture", it.mob_texture);
    r.color("icon_tint", it.icon_tint);
    r.whole("tier", it.tier, 0);
    r.flag("shop_item", it.shop_item);
    r.whole("shop_price", it.shop_price, 0);
    r.flag("is_eternal", it.is_eternal);
    r.flag("scales_with_rl", it.scales_with_rl);
    r.flag("reality_only", it.reality_only);
    // No bounds from here on, so negative bonuses are accepted; the summary just shows no line for
    // them.
    r.whole("flat_atk", it.flat_atk);
    r.whole("flat_hp", it.flat_hp);
    r.whole("flat_def", it.flat_def);
    r.whole("flat_luck", it.flat_luck);
    r.real("percent_atk", it.percent_atk);
    r.real("percent_hp", it.percent_hp);
    r.real("percent_def", it.percent_def);
    r.real("percent_luck", it.percent_luck);
    r.real("final_hp_percent", it.final_hp_percent);
    r.real("crit_chance", it.crit_chance);
    r.real("xp_bonus", it.xp_bonus);
    r.real("crit_damage", it.crit_damage);
    r.real("move_speed", it.move_speed);
    r.real("attack_speed", it.attack_speed);
    r.real("lifesteal", it.lifesteal);
    r.real("resilience", it.resilience);
    r.whole("extra_projectiles", it.extra_projectiles);
    r.real("overall_dmg", it.overall_dmg);
    r.real("overall_res", it.overall_res);
    r.real("projectile_speed_bonus", it.projectile_speed_bonus);
    r.real("projectile_size_bonus", it.projectile_size_bonus);
    r.real("aura_size_bonus", it.aura_size_bonus);
    r.real("damage_percent_bonus", it.damage_percent_bonus);
    r.real("special_event_chance", it.special_event_chance);
    r.real("loot_chance_bonus", it.loot_chance_bonus);
    r.real("matter_percent_bonus", it.matter_percent_bonus);
    r.real("endergy_percent_bonus", it.endergy_percent_bonus);
    // With any problem the half-filled item is dropped and error holds the full list.
    if (!r.finish(error)) return std::nullopt;
    return it;
}

}  // namespace velk
