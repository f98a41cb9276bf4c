// The character screen's live stats: the two headline figures, the four primary stats, the
// secondary stats with their caps, and the absolute multipliers once the tree is in play.
#include <cmath>
#include <cstdio>

#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
// `mx` fills the first and third margins and `my` the second and fourth, so opposite sides match.
StyleBoxFlat panel_style(Color fill, double radius, double mx, double my) {
    StyleBoxFlat s;
    s.bg_color = fill;
    s.set_corner_radius_all(radius);
    s.content_margin = {mx, my, mx, my};
    return s;
}
// Every cell expands, so the columns share the width. Labels are aligned right and their values
// left, which brings each pair together at the column edge.
Label* cell(Control* grid, const std::string& text, double size, Color c, HAlign align) {
    auto* l = grid->add<Label>(text);
    l->font_size = size;
    l->font_color = c;
    l->horizontal_alignment = align;
    l->size_flags_horizontal = SIZE_EXPAND_FILL;
    l->mouse_filter = MouseFilter::Ignore;
    return l;
}
// The column count has to fit the cells that callers add per entry, or pairs would break across
// rows.
GridContainer* grid(Control* parent, int columns, double hsep, double vsep) {
    auto* g = parent->add<GridContainer>(columns);
    g->h_separation = hsep;
    g->v_separation = vsep;
    g->mouse_filter = MouseFilter::Ignore;
    return g;
}
void separator(Control* parent) {
    auto* s = parent->add<Separator>();
    s->margin = 2;  // 4 units in all
}
std::string pct(double v) {
    // llround takes halves away from zero, so 12.5 reads "13%"; going through an integer also
    // turns -0.4 into "0%" instead of "-0%".
    return std::to_string(int64_t(std::llround(v))) + "%";
}
std::string one_decimal(double v) {
    char buf[48];
    // snprintf cuts the text at the buffer's size, so a huge value is shortened and cannot write
    // past it.
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}
}  // namespace

// Appends a new panel on each call and does not clear `parent`. The labels receive finished
// strings, so a later change in the stats shows only after the caller empties the parent and
// builds again.
void UIUtils::build_stats_section(VBoxContainer* parent, const GameManager& gm,
                                  const SaveManager& save) const {
    if (!parent) return;
    auto* panel = parent->add<PanelContainer>("StatsPanel");
    panel->style = panel_style({0.15, 0.15, 0.15, 0.9}, 8, 15, 10);
    panel->size_flags_horizontal = SIZE_EXPAND_FILL;
    auto* stack = panel->add<VBoxContainer>();
    stack->separation = 8;

    auto* head = grid(stack, 4, 6, 4);
    auto head_pair = [&](const std::string& label, double v) {
        cell(head, label, 17, YELLOW, HAlign::Right);
        // Floored before formatting, so 99.9 is passed on as 99 and the headline does not round up
        // to a figure not yet reached.
        cell(head, GameManager::fmt(std::floor(v)), 17, {1, 1, 1, 1}, HAlign::Left);
    };
    head_pair(t("END_REAL_DMG"), gm.get_attack_damage());
    head_pair(t("END_REAL_HP"), gm.player_max_hp);

    // Always even, since each stat takes a label and a value: two stats per row with 4 columns,
    // four with 8.
    const int columns = two_column_menus() ? 4 : 8;
    separator(stack);
    auto* primary = grid(stack, columns, 6, 4);
    auto prim = [&](const char* label, double v) {
        cell(primary, label, 15, {0.6, 0.6, 0.6, 1}, HAlign::Right);
        cell(primary, GameManager::fmt(v), 15, {1, 1, 1, 1}, HAlign::Left);
    };
    prim("ATK", gm.atk);
    prim("HP", gm.hp_stat);
    prim("DEF", gm.def_stat);
    prim("LCK", gm.luck);

    separator(stack);
    auto* secondary = grid(stack, columns, 6, 4);
    // `maxed` only appends " max"; the value is not clamped here, so an attack speed of 520 reads
    // "520% max".
    auto sec = [&](const std::string& label, const std::string& value, bool maxed = false) {
        cell(secondary, label, 11, {0.5, 0.5, 0.5, 1}, HAlign::Right);
        cell(secondary, maxed ? value + " max" : value, 11, {0.85, 0.85, 0.85, 1}, HAlign::Left);
    };
    const double cap = gm.get_crit_cap();
    const bool super_crit = gm.crit_chance > 100;
    // Crit is limited before it is shown, unlike the other capped stats. With a chance of 130 and
    // a cap of 150, CRIT reads "130%" and S.CRIT the 30% above 100.
    const double crit_shown = std::min(gm.crit_chance, cap);
    sec("A.SPD", pct(gm.attack_speed_percent), gm.attack_speed_percent >= 500);
    sec("CRIT", pct(crit_shown), gm.crit_chance >= cap);
    if (super_crit) sec("S.CRIT", pct(crit_shown - 100));
    sec("C.DMG", pct(gm.crit_damage));
    // Super crits are shown at four times the crit damage: 150 gives 600, passed through fmt since
    // it grows large sooner.
    if (super_crit) sec("SC.DMG", GameManager::fmt(gm.crit_damage * 4) + "%");
    sec("DMG%", pct(gm.damage_percent));
    sec("RES", pct(gm.resilience_percent), gm.resilience_percent >= 90);
    // The stored figure is a bonus on top of a base of 100, so 25 reads "125%"; XP below works the
    // same way.
    sec(t("STAT_LIFE"), pct(100 + gm._total_life_percent));
    sec(t("STAT_VAMP"), one_decimal(gm.lifesteal_percent) + "%");
    sec("MVT", pct(gm.move_speed_percent));
    sec("PROJ", std::to_string(gm.projectile_count), gm.projectile_count >= 20);
    // Size is a factor and not a percent: 1.5 reads "150%", and the limit of 5.0 corresponds to
    // 500%.
    sec("SIZE", pct(gm.projectile_size * 100), gm.projectile_size >= 5.0);
    sec("XP", pct(100 + gm.xp_bonus));
    sec("LOOT", "+" + pct(gm.loot_chance_bonus));
    // Stored as a fraction, unlike the loot and matter bonuses around it: 0.05 becomes "+5%".
    sec("EVENT", "+" + pct(gm._equipment_event_chance_bonus * 100));
    sec("MATTER", "+" + pct(gm.matter_bonus));
    // Only the label depends on the mode; both names show the same bonus.
    sec(gm.in_last_stand ? "ABSOLUTE" : "ENDERGY", "+" + pct(gm.endergy_bonus));

    // The box below needs at least one tree node and either a last stand played or an active
    // ascension; otherwise the panel ends with the secondary stats.
    if (!((save.last_stand_ever_played || save.ascension_active) && !save.absolute_nodes.empty()))
        return;
    auto* gap = stack->add<Control>();
    gap->custom_minimum_size = {0, 10};
    gap->mouse_filter = MouseFilter::Ignore;
    auto* box = stack->add<PanelContainer>("AbsoluteBox");
    box->style = panel_style({0.08, 0.08, 0.08, 0.9}, 6, 10, 8);
    box->style.border_color = YELLOW;
    box->style.set_border_width_all(1);
    auto* inner = box->add<VBoxContainer>();
    inner->separation = 4;
    std::string title = t("ABS_MULT");
    for (char& ch : title)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    cell(inner, title, 11, YELLOW, HAlign::Center);
    // One positive bonus from tiers or equipment is enough to give all three entries a run column.
    const bool run_bonus = gm._tier_overall_dmg > 0 || gm._tier_overall_res > 0 ||
                           gm._tier_overall_vie > 0 || gm.equip_overall_dmg > 0 ||
                           gm.equip_overall_res > 0;
    // Three entries of three cells, or of two without the run column, fill exactly one row. This
    // count and the cells added by `entry` must change together.
    auto* g = grid(inner, run_bonus ? 9 : 6, 6, 2);
    const Color dim{0.3, 0.3, 0.3, 1};
    auto entry = [&](const std::string& label, double abs, double run) {
        // Lit when either source gives something: with 0 from the tree and 12 from the run, the
        // label is yellow, the tree cell a dim dash and the run cell "+12%".
        cell(g, label, 11, abs > 0 || run > 0 ? YELLOW : dim, HAlign::Right);
        if (abs > 0)
            cell(g, "+" + one_decimal(abs) + "%", 11, YELLOW, HAlign::Left);
        else
            cell(g, "\u2014", 11, dim, HAlign::Left);
        // An empty cell is still added when this entry has no run bonus, so the next entry starts
        // in its own column.
        if (run_bonus) cell(g, run > 0 ? "+" + pct(run) : "", 11, {1, 1, 1, 1}, HAlign::Left);
    };
    // Tier and equipment bonuses are summed into one run figure, 10 and 5 reading "+15%"; the life
    // entry has a tier part only.
    entry("DMG", gm.abs_overall_bonus("dmg"), gm._tier_overall_dmg + gm.equip_overall_dmg);
    entry("RES", gm.abs_overall_bonus("res"), gm._tier_overall_res + gm.equip_overall_res);
    entry(t("STAT_LIFE"), gm.abs_overall_bonus("vie"), gm._tier_overall_vie);
}

}  // namespace velk
