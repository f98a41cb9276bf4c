// The two bestiary sidebars: the creatures of the current and the previous tier (or of the
// running phase) with their hit points and damage as this run scales them. Rebuilt only when the
// cache key (tier and phase) or, in a last stand, the wave changes.
#include <algorithm>
#include <cmath>

#include "engine/services.h"
#include "hud/bestiary_row.h"
#include "hud/hud.h"
#include "profile/save_manager.h"
#include "rules/bosses.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
// The creatures of tier 99 that the glitch phase lists. They are matched by exact name against the
// table, so a renamed entry would drop out of the sidebar.
constexpr const char* GLITCH_NAMES[] = {"0", "1", "0 Absolu", "1 Absolu"};
// Room kept in each row's texts: the longest creature name with its level or stats fits.
constexpr size_t ROW_TEXT_ROOM = 128;
// Rows made ahead for each sidebar beyond the longest tier of the table (its elite).
constexpr size_t ROWS_SPARE = 1;

Label* text_line(Control* parent, double size, Color color) {
    auto* l = UIUtils::add_label(parent, "Line", "", size, color, 2);
    // The line takes the width the row leaves it and cuts a longer text.
    l->clip_text = true;
    l->size_flags_horizontal = SIZE_EXPAND_FILL;
    l->text.reserve(ROW_TEXT_ROOM);
    return l;
}

StyleBoxFlat boss_frame_style() {
    StyleBoxFlat s;
    s.bg_color = {0.12, 0.12, 0.12, 0.9};
    s.set_border_width_all(2);
    s.border_color = UIUtils::YELLOW;
    s.set_corner_radius_all(4);
    s.content_margin = {4, 2, 4, 2};
    return s;
}
}  // namespace

StandEntityIcon::StandEntityIcon() : Control("StandEntityIcon") {
    // The same 30 by 30 as the row's picture, so the texts start at the same place whichever of
    // the two is shown.
    custom_minimum_size = {30, 30};
    mouse_filter = MouseFilter::Ignore;
}

void StandEntityIcon::_draw_control(Canvas& canvas) {
    canvas.draw_circle({15, 15}, 12, UIUtils::YELLOW, false, 1.5);
    // Both kinds share the yellow ring. The black one is a dark disc with a white ring inside it,
    // the other a plain white disc.
    if (black) {
        canvas.draw_circle({15, 15}, 10, {0, 0, 0, 1});
        canvas.draw_circle({15, 15}, 8, {1, 1, 1, 1}, false, 1.5);
    } else {
        canvas.draw_circle({15, 15}, 10, {1, 1, 1, 1});
    }
}

// Builds every part once, since rows are reused for different entries. Picture and icon both exist
// from the start, and each fill shows one and hides the other.
BestiaryRow::BestiaryRow() : PanelContainer("Entry") {
    mouse_filter = MouseFilter::Ignore;
    mob_name.reserve(ROW_TEXT_ROOM);
    set_boss(false);
    row = add<HBoxContainer>("Entry");
    row->separation = 6;
    row->mouse_filter = MouseFilter::Ignore;
    picture = row->add<TextureRect>(Texture{}, "Picture");
    picture->custom_minimum_size = {30, 30};
    picture->expand = true;
    picture->size_flags_vertical = SIZE_SHRINK_CENTER;
    picture->mouse_filter = MouseFilter::Ignore;
    icon = row->add<StandEntityIcon>();
    icon->hide();
    text = row->add<VBoxContainer>("Text");
    text->separation = -2;
    text->size_flags_horizontal = SIZE_EXPAND_FILL;
    text->mouse_filter = MouseFilter::Ignore;
    name_line = text_line(text, 16, UIUtils::LIGHT_TEXT);
    stats_line = text_line(text, 10, {0.55, 0.55, 0.55, 1});
}

// Replaces the whole frame style, so each fill has to call it: a row that last showed a boss would
// otherwise keep the yellow border.
void BestiaryRow::set_boss(bool on) {
    boss = on;
    style = on ? boss_frame_style() : StyleBoxFlat::make_empty();
}

void Hud::set_mob_database(const std::vector<MobData>* mobs) {
    RunHud::set_mob_database(mobs);
    // The lists are filled by appending, so a second database without this would add its creatures
    // to those of the first.
    _mob_by_tier.clear();
    // The table's pictures are read now, at the run's start, and decoded off the frame: a
    // creature listed for the first time at a tier change waits for no disk.
    if (mobs)
        for (const MobData& m : *mobs) {
            // The creature is copied, so the lists here do not depend on the caller's table
            // staying alive.
            _mob_by_tier[m.tier].push_back(m);
            if (images_ && !m.sprite_texture.empty()) images_->prefetch(m.sprite_texture);
        }
    // The longest list a tier shows, and its elite, in rows made now; the events' lists (the
    // creatures of tier 99) add rows when one first needs them.
    size_t longest = 2;
    for (const auto& [tier, list] : _mob_by_tier)
        if (tier != 99) longest = std::max(longest, list.size());
    for (int side = 0; side < 2; ++side) {
        VBoxContainer* col = side == 0 ? bestiary_container : bestiary_container_prev;
        if (!col) continue;
        auto& rows = _bestiary_rows[side];
        rows.reserve(longest + ROWS_SPARE + 8);
        // Rows from an earlier call are kept and only the missing ones are made. With a longest
        // list of 6, each sidebar ends up with at least 7.
        while (rows.size() < longest + ROWS_SPARE) {
            rows.push_back(col->add<BestiaryRow>());
            rows.back()->hide();
        }
    }
    // No key built from a tier of 0 or more equals -1, so the next update outside a last stand
    // cannot take the list for current.
    _bestiary_last_tier = -1;
    _active_elite_mob.reset();
    _update_bestiary();
}

void Hud::_on_elite_mob_spawned() {
    if (!gm_.elite_pending_mobs.empty()) _active_elite_mob = gm_.elite_pending_mobs.back();
    // The elite is not part of the cache key, so the key has to be dropped by hand for its row to
    // appear; the kill handler does the same to remove it.
    _bestiary_last_tier = -1;
    _update_bestiary();
}

void Hud::_on_elite_mob_killed() {
    _active_elite_mob.reset();
    _bestiary_last_tier = -1;
    _update_bestiary();
}

// Only sets the count of used rows back to 0. The rows stay in place and visible until the fill
// takes them again or finish_bestiary_fill hides them.
void Hud::clear_column(VBoxContainer* col) {
    _bestiary_shown[col == bestiary_container ? 0 : 1] = 0;
}

// The next kept row of `col`, shown; made when the column has none left.
BestiaryRow* Hud::next_bestiary_row(VBoxContainer* col) {
    // Any column other than bestiary_container counts as the previous-tier one.
    const int side = col == bestiary_container ? 0 : 1;
    auto& rows = _bestiary_rows[side];
    size_t& shown = _bestiary_shown[side];
    if (shown == rows.size()) rows.push_back(col->add<BestiaryRow>());
    // The count doubles as the index of the next free row, so rows are handed out in the order
    // they stand in the column.
    BestiaryRow* r = rows[shown++];
    r->show();
    return r;
}

// The rows left over from a longer list are hidden, and a previous-tier column without rows
// (tier 1, the phases) shows no empty frame.
void Hud::finish_bestiary_fill() {
    // After a list of 6 is replaced by one of 4, the count is 4 and the rows at index 4 and 5 are
    // hidden.
    for (int side = 0; side < 2; ++side)
        for (size_t i = _bestiary_shown[side]; i < _bestiary_rows[side].size(); ++i)
            _bestiary_rows[side][i]->hide();
    bestiary_panel_prev->set_visible(_bestiary_shown[1] > 0);
}

// A creature is the boss only if its tier has an entry in BOSS_TIERS and its name is the one for
// the chosen path; the boss of the other path does not count.
bool Hud::is_boss_mob(const MobData& m) const {
    for (const auto& row : BOSS_TIERS)
        if (row.tier == m.tier) return m.mob_name == boss_name_for(m.tier, int64_t(gm_.chosen_path));
    return false;
}

void Hud::_update_bestiary() {
    RunHud::_update_bestiary();
    const bool on = save_.show_enemy_list;
    bestiary_panel->set_visible(on);
    // The count is the one left by the last fill; a rebuild further down sets this panel again
    // through finish_bestiary_fill.
    bestiary_panel_prev->set_visible(on && !gm_.in_last_stand && _bestiary_shown[1] > 0);
    // Leaves the key alone while the sidebars are off, so a change made meanwhile is noticed when
    // they are switched on again.
    if (!on) return;
    if (gm_.in_last_stand) {
        update_bestiary_last_stand();
        return;
    }
    const GameManager& g = gm_;
    const int64_t tier = g.current_max_tier;
    const bool glitch = g.in_glitch_phase, within = g.in_within_phase;
    const bool rift = g.in_special_event && g.is_faille_mode;
    // A special event that is no rift has no list of its own; the sidebar keeps what it showed
    // before.
    if (g.in_special_event && !g.is_faille_mode) return;
    // The tier is shifted by one decimal place and the phase flags are added: tier 12 with its
    // boss active gives 122, and the same tier without it 120.
    const int64_t key = tier * 10 + (glitch ? 1 : 0) + (g.boss_active ? 2 : 0) + (rift ? 4 : 0) + (within ? 8 : 0);
    if (key == _bestiary_last_tier) return;
    _bestiary_last_tier = key;
    clear_column(bestiary_container);
    clear_column(bestiary_container_prev);
    ++bestiary_rebuilds;
    // The destructor runs at every return below, so leftover rows are hidden even when a branch
    // ends early or finds no creatures. It has to stand after both columns are cleared.
    struct FinishFill {
        Hud& h;
        ~FinishFill() { h.finish_bestiary_fill(); }
    } finish_fill{*this};
    const auto special = _mob_by_tier.find(99);
    if (within) {
        if (special == _mob_by_tier.end()) return;
        // The effective level feeds both curves below. At 100 the health curve gives 10 + 5000 +
        // 500 = 5510 and the damage curve 20 + 500 + 50 = 570, before the factors.
        const double l = g.within_base_level * g.get_within_mob_mult();
        for (const MobData& m : special->second) {
            // The rare creature joins the two fixed names only once its name is set.
            const bool listed = m.mob_name == "Paradoxe" || m.mob_name == "Anomalie" ||
                                (!g.within_rare_name.empty() && m.mob_name == g.within_rare_name);
            if (!listed) continue;
            const double hp = (10 + 50 * l + 0.05 * l * l) * m.hp_percent * 0.55 * g.get_simulation_mob_hp_mult();
            const double dmg = (20 + 5 * l + 0.005 * l * l) * m.dmg_percent * 0.55 * g.get_simulation_mob_dmg_mult();
            add_bestiary_entry(bestiary_container, m, false, hp, dmg);
        }
        return;
    }
    if (rift) {
        // The event's creatures sit in tier 99 too, so without that list there is nothing to show.
        if (special == _mob_by_tier.end()) return;
        const RiftRecord& rec = g._get_faille_data(g.current_faille_type);
        for (const MobData& m : special->second) {
            // Only the creatures this rift names as common or rare are listed, out of all those in
            // tier 99.
            const bool listed = std::find(rec.common_mobs.begin(), rec.common_mobs.end(), m.mob_name) != rec.common_mobs.end() ||
                                std::find(rec.rare_mobs.begin(), rec.rare_mobs.end(), m.mob_name) != rec.rare_mobs.end();
            if (!listed) continue;
            add_bestiary_entry(bestiary_container, m, false,
                               g.special_event_base_hp * m.hp_percent * g.get_simulation_mob_hp_mult(),
                               g.special_event_base_dmg * m.dmg_percent * g.get_simulation_mob_dmg_mult());
        }
        return;
    }
    const int64_t prev = tier > 1 ? tier - 1 : -1;
    // At tier 5 this is 5 and 4; at tier 1 the second is -1 and is skipped. The glitch phase reads
    // tier 99 alone, so its previous column stays empty.
    int64_t tiers[2] = {glitch ? 99 : tier, glitch ? -1 : prev};
    for (int64_t lt : tiers) {
        if (lt <= 0) continue;
        auto it = _mob_by_tier.find(lt);
        if (it == _mob_by_tier.end()) continue;
        for (const MobData& m : it->second) {
            VBoxContainer* col = bestiary_container;
            if (glitch) {
                if (std::find(std::begin(GLITCH_NAMES), std::end(GLITCH_NAMES), m.mob_name) == std::end(GLITCH_NAMES))
                    continue;
            } else if (lt == prev) {
                col = bestiary_container_prev;
            }
            if (m.hard_mode_only && save_.hell_level <= 0) continue;
            // A creature tied to a path is listed only on that path; untagged ones pass on both.
            if (m.path_tag != MobData::PathTag::NONE) {
                const bool on_path = m.path_tag == MobData::PathTag::MER ? g.chosen_path == Path::MER
                                                                          : g.chosen_path == Path::TERRE;
                if (!on_path) continue;
                // The test uses the current tier, not the creature's own, so at tier 15 it also
                // thins out the tagged creatures of tier 14 in the previous column.
                if (tier >= 15 && m.mob_name != "Armada Chasseur" && m.mob_name != "Armada de chasseurs") continue;
            }
            const bool boss = is_boss_mob(m);
            // The boss stays out of the list until its fight begins. The flag is part of the cache
            // key, so the start of the fight brings its row in.
            if (boss && !g.boss_active) continue;
            add_bestiary_entry(col, m, boss, m.get_max_hp() * g.get_simulation_mob_hp_mult(),
                               m.get_damage() * g.get_simulation_mob_dmg_mult());
        }
    }
    // The elite comes last and goes into the current column even when it belongs to the previous
    // tier. An elite from any other tier is left out.
    if (_active_elite_mob && !glitch && (_active_elite_mob->tier == tier || _active_elite_mob->tier == prev)) {
        const MobData& e = *_active_elite_mob;
        add_bestiary_entry(bestiary_container, e, false, e.get_max_hp() * g.get_simulation_mob_hp_mult(),
                           e.get_damage() * g.get_simulation_mob_dmg_mult());
    }
}

void Hud::add_bestiary_entry(VBoxContainer* col, const MobData& mob, bool boss, double hp, double dmg) {
    // A negative value stands for the creature's own base value, taken without the simulation
    // factors.
    if (hp < 0) hp = mob.get_max_hp();
    if (dmg < 0) dmg = mob.get_damage();
    BestiaryRow* r = next_bestiary_row(col);
    r->set_boss(boss);
    r->mob_name = mob.mob_name;
    r->hp = hp;
    r->dmg = dmg;
    TextureRect* pic = r->picture;
    // The row may last have held any other entry, one of the last stand included, so each part is
    // set again here rather than only what differs.
    pic->show();
    r->icon->hide();
    pic->texture = images_ && !mob.sprite_texture.empty() ? images_->load(mob.sprite_texture) : Texture{};
    pic->modulate = mob.mob_name == "Dark Multivers" ? Color{0.2, 0.2, 0.2, 1} : Color{1, 1, 1, 1};
    // Cleared first, so the look of the one special case below does not stay on a reused row.
    pic->look = OutlineLook{};
    if (mob.mob_name == "Everything and Nothing Deus" && save_.hell_level > 0) {
        const Color yellow{0.996, 0.816, 0.196, 1};
        const Color dark{0.05, 0.05, 0.05, 1};
        // From hell level 10 the dark colour comes first and yellow second; levels 1 to 9 pass
        // yellow first and black second.
        pic->look = save_.hell_level >= 10 ? OutlineLook::hell_boss(dark, yellow)
                                           : OutlineLook::hell_boss(yellow, {0, 0, 0, 1});
    }
    r->text->set_clip_contents(true);
    // A view, not a copy: it is used only within this call. The row's mob_name keeps the
    // untranslated name.
    const std::string_view name = tr_ ? tr_->mob_text(mob.mob_name) : std::string_view(mob.mob_name);
    if (boss) {
        r->name_line->font_color = UIUtils::YELLOW;
        fill_into(r->name_line->text, tr_text(tr_, "BESTIARY_BOSS_FMT"), {name});
        // The boss factors are applied only to the text: 1000 and 100 are shown as 4000 and 150,
        // while the row's hp and dmg keep the values passed in.
        fill_into(r->stats_line->text, tr_text(tr_, "BESTIARY_BOSS_STATS"),
                  {GameManager::fmt(hp * 4.0), GameManager::fmt(dmg * 1.5)});
    } else {
        r->name_line->font_color = UIUtils::LIGHT_TEXT;
        fill_into(r->name_line->text, tr_text(tr_, "BESTIARY_MOB_FMT"), {GameManager::fmt(double(mob.level)), name});
        fill_into(r->stats_line->text, tr_text(tr_, "BESTIARY_MOB_STATS"), {GameManager::fmt(hp), GameManager::fmt(dmg)});
    }
}

void Hud::update_bestiary_last_stand() {
    const GameManager& g = gm_;
    const int64_t wave = g.last_stand_wave;
    // The wave alone decides whether to rebuild here; the tier key is neither read nor changed.
    if (wave == _ls_bestiary_wave) return;
    _ls_bestiary_wave = wave;
    clear_column(bestiary_container);
    clear_column(bestiary_container_prev);
    ++bestiary_rebuilds;
    struct FinishFill {
        Hud& h;
        ~FinishFill() { h.finish_bestiary_fill(); }
    } finish_fill{*this};
    // Each wave adds 3000 levels. Wave 1 gives a health curve of 10 + 150000 + 450000 = 600010
    // before the stand's factors.
    const double e = double(wave) * 3000.0;
    const double hp = (10 + 50 * e + 0.05 * e * e) * g.get_last_stand_hp_mult() * g.get_stand_hp_wave_mult(wave);
    const double dmg = g.get_stand_dmg_base() * g.get_stand_dmg_wave_mult(wave);
    // The two entities share the same base values with opposite weights: the black one has less
    // health and hits harder, the other the reverse.
    add_ls_bestiary_entry(bestiary_container, true, hp * 0.8, dmg * 1.2, int64_t(e));
    add_ls_bestiary_entry(bestiary_container, false, hp * 1.2, dmg * 0.8, int64_t(e));
}

// Fills a row from numbers alone, without a table entry, so the drawn icon takes the place of the
// picture.
void Hud::add_ls_bestiary_entry(VBoxContainer* col, bool black, double hp, double dmg, int64_t level) {
    BestiaryRow* r = next_bestiary_row(col);
    r->set_boss(false);
    r->hp = hp;
    r->dmg = dmg;
    r->picture->hide();
    r->icon->show();
    r->icon->black = black;
    r->text->set_clip_contents(false);
    // The name is put together in the row's own string, which has room reserved for it, and then
    // copied to the visible line.
    r->mob_name = "Lv.";
    r->mob_name += GameManager::fmt(double(level));
    r->mob_name += black ? " Entity \u25A1" : " Entity \u25A0";
    r->name_line->font_color = UIUtils::LIGHT_TEXT;
    r->name_line->text = r->mob_name;
    // Rounding down affects only the text; the row keeps the exact values.
    fill_into(r->stats_line->text, tr_text(tr_, "BESTIARY_MOB_STATS"),
              {GameManager::fmt(std::floor(hp)), GameManager::fmt(std::floor(dmg))});
}

}  // namespace velk
