// The two bestiary sidebars: the creatures of the current and the previous tier (or of the
// running phase) with their hit points and damage as this run scales them. Rebuilt only when the
// cache key (tier and phase) or, in a last stand, the wave changes.
#include <algorithm>
#include <cmath>

#include "engine/services.h"
#include "hud/hud.h"
#include "profile/save_manager.h"
#include "rules/bosses.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {
constexpr const char* GLITCH_NAMES[] = {"0", "1", "0 Absolu", "1 Absolu"};

// The stand-entity icon: a yellow ring; black with a white ring, or white.
class StandEntityIcon : public Control {
public:
    StandEntityIcon() : Control("StandEntityIcon") {
        custom_minimum_size = {30, 30};
        mouse_filter = MouseFilter::Ignore;
    }

protected:
    void _draw_control(Canvas& canvas) override {
        const bool black = get_meta("entity_color", "black").get<std::string>() == "black";
        canvas.draw_circle({15, 15}, 12, UIUtils::YELLOW, false, 1.5);
        if (black) {
            canvas.draw_circle({15, 15}, 10, {0, 0, 0, 1});
            canvas.draw_circle({15, 15}, 8, {1, 1, 1, 1}, false, 1.5);
        } else {
            canvas.draw_circle({15, 15}, 10, {1, 1, 1, 1});
        }
    }
};

Label* text_line(Control* parent, const std::string& text, double size, Color color) {
    auto* l = UIUtils::add_label(parent, "Line", text, size, color, 2);
    l->clip_text = true;
    l->size_flags_horizontal = SIZE_EXPAND_FILL;
    return l;
}
}  // namespace

void Hud::set_mob_database(const std::vector<MobData>* mobs) {
    RunHud::set_mob_database(mobs);
    _mob_by_tier.clear();
    if (mobs)
        for (const MobData& m : *mobs) _mob_by_tier[m.tier].push_back(m);
    _bestiary_last_tier = -1;
    _active_elite_mob.reset();
    _update_bestiary();
}

void Hud::_on_elite_mob_spawned() {
    if (!gm_.elite_pending_mobs.empty()) _active_elite_mob = gm_.elite_pending_mobs.back();
    _bestiary_last_tier = -1;
    _update_bestiary();
}

void Hud::_on_elite_mob_killed() {
    _active_elite_mob.reset();
    _bestiary_last_tier = -1;
    _update_bestiary();
}

void Hud::clear_column(VBoxContainer* col) {
    for (auto& c : col->children()) c->queue_free();
}

bool Hud::is_boss_mob(const MobData& m) const {
    for (const auto& row : BOSS_TIERS)
        if (row.tier == m.tier) return m.mob_name == gm_.get_boss_name(m.tier);
    return false;
}

void Hud::_update_bestiary() {
    RunHud::_update_bestiary();
    const bool on = save_.show_enemy_list;
    bestiary_panel->set_visible(on);
    bool prev_rows = false;
    for (auto& c : bestiary_container_prev->children()) prev_rows = prev_rows || !c->is_queued_for_deletion();
    bestiary_panel_prev->set_visible(on && !gm_.in_last_stand && prev_rows);
    if (!on) return;
    if (gm_.in_last_stand) {
        update_bestiary_last_stand();
        return;
    }
    const GameManager& g = gm_;
    const int64_t tier = g.current_max_tier;
    const bool glitch = g.in_glitch_phase, within = g.in_within_phase;
    const bool rift = g.in_special_event && g.is_faille_mode;
    if (g.in_special_event && !g.is_faille_mode) return;
    const int64_t key = tier * 10 + (glitch ? 1 : 0) + (g.boss_active ? 2 : 0) + (rift ? 4 : 0) + (within ? 8 : 0);
    if (key == _bestiary_last_tier) return;
    _bestiary_last_tier = key;
    clear_column(bestiary_container);
    clear_column(bestiary_container_prev);
    ++bestiary_rebuilds;
    // A previous-tier column left empty (tier 1, the phases) shows no empty frame.
    struct ShowPrevWithRows {
        Hud& h;
        ~ShowPrevWithRows() {
            bool rows = false;
            for (auto& c : h.bestiary_container_prev->children())
                rows = rows || !c->is_queued_for_deletion();
            h.bestiary_panel_prev->set_visible(rows);
        }
    } show_prev_with_rows{*this};
    const auto special = _mob_by_tier.find(99);
    if (within) {
        if (special == _mob_by_tier.end()) return;
        const double l = g.within_base_level * g.get_within_mob_mult();
        for (const MobData& m : special->second) {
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
        if (special == _mob_by_tier.end()) return;
        const RiftRecord& rec = g._get_faille_data(g.current_faille_type);
        for (const MobData& m : special->second) {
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
    std::vector<int64_t> tiers;
    if (glitch) tiers = {99};
    else {
        tiers.push_back(tier);
        if (prev > 0) tiers.push_back(prev);
    }
    const std::string path = g.chosen_path == Path::MER ? "MER" : g.chosen_path == Path::TERRE ? "TERRE" : "NONE";
    for (int64_t lt : tiers) {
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
            if (m.path_tag != MobData::PathTag::NONE) {
                const std::string tag = m.path_tag == MobData::PathTag::MER ? "MER" : "TERRE";
                if (tag != path) continue;
                if (tier >= 15 && m.mob_name != "Armada Chasseur" && m.mob_name != "Armada de chasseurs") continue;
            }
            const bool boss = is_boss_mob(m);
            if (boss && !g.boss_active) continue;
            add_bestiary_entry(col, m, boss, m.get_max_hp() * g.get_simulation_mob_hp_mult(),
                               m.get_damage() * g.get_simulation_mob_dmg_mult());
        }
    }
    if (_active_elite_mob && !glitch && (_active_elite_mob->tier == tier || _active_elite_mob->tier == prev)) {
        const MobData& e = *_active_elite_mob;
        add_bestiary_entry(bestiary_container, e, false, e.get_max_hp() * g.get_simulation_mob_hp_mult(),
                           e.get_damage() * g.get_simulation_mob_dmg_mult());
    }
}

void Hud::add_bestiary_entry(VBoxContainer* col, const MobData& mob, bool boss, double hp, double dmg) {
    if (hp < 0) hp = mob.get_max_hp();
    if (dmg < 0) dmg = mob.get_damage();
    Control* holder = col;
    if (boss) {
        auto* frame = col->add<PanelContainer>("BossFrame");
        frame->style.bg_color = {0.12, 0.12, 0.12, 0.9};
        frame->style.set_border_width_all(2);
        frame->style.border_color = UIUtils::YELLOW;
        frame->style.set_corner_radius_all(4);
        frame->style.content_margin = {4, 2, 4, 2};
        frame->mouse_filter = MouseFilter::Ignore;
        holder = frame;
    }
    auto* row = holder->add<HBoxContainer>("Entry");
    row->separation = 6;
    row->mouse_filter = MouseFilter::Ignore;
    row->set_meta("mob_name", mob.mob_name);
    row->set_meta("boss", boss);
    row->set_meta("hp", hp);
    row->set_meta("dmg", dmg);
    auto* pic = row->add<TextureRect>(images_ && !mob.sprite_texture.empty() ? images_->load(mob.sprite_texture) : Texture{},
                                     "Picture");
    pic->custom_minimum_size = {30, 30};
    pic->expand = true;
    pic->size_flags_vertical = SIZE_SHRINK_CENTER;
    pic->mouse_filter = MouseFilter::Ignore;
    if (mob.mob_name == "Dark Multivers") pic->modulate = {0.2, 0.2, 0.2, 1};
    if (mob.mob_name == "Everything and Nothing Deus" && save_.hell_level > 0) {
        const Color yellow{0.996, 0.816, 0.196, 1};
        const Color dark{0.05, 0.05, 0.05, 1};
        pic->look = save_.hell_level >= 10 ? OutlineLook::hell_boss(dark, yellow)
                                           : OutlineLook::hell_boss(yellow, {0, 0, 0, 1});
    }
    auto* text = row->add<VBoxContainer>("Text");
    text->separation = -2;
    text->size_flags_horizontal = SIZE_EXPAND_FILL;
    text->mouse_filter = MouseFilter::Ignore;
    text->set_clip_contents(true);
    const std::string name = tr_ ? tr_->mob(mob.mob_name) : mob.mob_name;
    if (boss) {
        text_line(text, fill(t("BESTIARY_BOSS_FMT"), {name}), 16, UIUtils::YELLOW);
        text_line(text, fill(t("BESTIARY_BOSS_STATS"), {GameManager::fmt(hp * 4.0), GameManager::fmt(dmg * 1.5)}), 10,
                  {0.55, 0.55, 0.55, 1});
    } else {
        text_line(text, fill(t("BESTIARY_MOB_FMT"), {GameManager::fmt(double(mob.level)), name}), 16, UIUtils::LIGHT_TEXT);
        text_line(text, fill(t("BESTIARY_MOB_STATS"), {GameManager::fmt(hp), GameManager::fmt(dmg)}), 10,
                  {0.55, 0.55, 0.55, 1});
    }
}

void Hud::update_bestiary_last_stand() {
    const GameManager& g = gm_;
    const int64_t wave = g.last_stand_wave;
    if (wave == _ls_bestiary_wave) return;
    _ls_bestiary_wave = wave;
    clear_column(bestiary_container);
    clear_column(bestiary_container_prev);
    ++bestiary_rebuilds;
    // A previous-tier column left empty (tier 1, the phases) shows no empty frame.
    struct ShowPrevWithRows {
        Hud& h;
        ~ShowPrevWithRows() {
            bool rows = false;
            for (auto& c : h.bestiary_container_prev->children())
                rows = rows || !c->is_queued_for_deletion();
            h.bestiary_panel_prev->set_visible(rows);
        }
    } show_prev_with_rows{*this};
    const double e = double(wave) * 3000.0;
    const double hp = (10 + 50 * e + 0.05 * e * e) * g.get_last_stand_hp_mult() * g.get_stand_hp_wave_mult(wave);
    const double dmg = g.get_stand_dmg_base() * g.get_stand_dmg_wave_mult(wave);
    add_ls_bestiary_entry(bestiary_container, true, hp * 0.8, dmg * 1.2, int64_t(e));
    add_ls_bestiary_entry(bestiary_container, false, hp * 1.2, dmg * 0.8, int64_t(e));
}

void Hud::add_ls_bestiary_entry(VBoxContainer* col, bool black, double hp, double dmg, int64_t level) {
    auto* row = col->add<HBoxContainer>("Entry");
    row->separation = 6;
    row->mouse_filter = MouseFilter::Ignore;
    auto* icon = row->add<StandEntityIcon>();
    icon->set_meta("entity_color", black ? "black" : "white");
    auto* text = row->add<VBoxContainer>("Text");
    text->separation = -2;
    text->size_flags_horizontal = SIZE_EXPAND_FILL;
    text->mouse_filter = MouseFilter::Ignore;
    const std::string name = "Lv." + GameManager::fmt(double(level)) + (black ? " Entity \u25A1" : " Entity \u25A0");
    row->set_meta("mob_name", name);
    text_line(text, name, 16, UIUtils::LIGHT_TEXT);
    text_line(text, fill(t("BESTIARY_MOB_STATS"), {GameManager::fmt(std::floor(hp)), GameManager::fmt(std::floor(dmg))}), 10,
              {0.55, 0.55, 0.55, 1});
}

}  // namespace velk
