#pragma once
// A run with the real HUD and its choice screens, the starting attack taken, for the edge tabs
// and the side panels: quests unlocked and the fusions info owned unless a test says otherwise.
#include <cmath>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "hud/attack_choice_screen.h"
#include "hud/edge_tabs.h"
#include "hud/fusion_panel.h"
#include "hud/hud_fixture.h"
#include "hud/quest_panel.h"
#include "hud/tier_bonus_screen.h"
#include "rules/meta_rules.h"

namespace velk::test {

struct PanelRun : HudEnv {
    explicit PanelRun(bool quests = true, bool fusions = true, int64_t mode = 1) {
        stand_in_picks = false;
        save().quests_unlocked = quests;
        save().edge_buttons_mode = mode;
        open();
        gm().player_invincible = true;
        if (!hud().attack_choice_overlay().valid()) step();
        if (auto* s = static_cast<AttackChoiceScreen*>(hud().attack_choice_overlay().get()))
            on_attack_chosen(hud(), s->offered.front());
        run_for(0.3);
        // Offers that the start may bring are taken, so that a test starts on the plain screen.
        for (int i = 0; i < 5 && hud().tier_bonus_overlay().valid(); ++i) {
            run_for(0.25);
            if (auto* s = static_cast<TierBonusScreen*>(hud().tier_bonus_overlay().get());
                s && !s->cards.empty())
                tap(centre_of(s->cards.front().get()));
            run_for(0.3);
        }
        gm().has_info_skills = fusions;
        step();
    }
    ManualClock& clock() { return static_cast<ManualClock&>(*platform.clock); }
    Quests& quests() { return services->get<MetaRules>().meta().quests; }
    QuestPanel* quest_panel() { return static_cast<QuestPanel*>(hud().quest_overlay().get()); }
    FusionPanel* fusion_panel() { return static_cast<FusionPanel*>(hud().fusion_overlay().get()); }
    TierBonusScreen* tier_screen() {
        return static_cast<TierBonusScreen*>(hud().tier_bonus_overlay().get());
    }
    Control* holder() { return hud()._edge_btn_holder.get(); }

    // Today's quests fixed (the date set, so that the reset check keeps them).
    void set_daily(const std::vector<std::string>& ids) {
        save().daily_quest_ids = ids;
        save().daily_quest_progress.clear();
        save().daily_quest_collected.clear();
        save().daily_quest_bonus_collected = false;
        save().daily_quest_date = quests()._get_utc_date_string();
        save().weekly_quest_date = quests()._get_utc_week_start();
    }
    void complete(const std::string& id, bool weekly = false) {
        auto& progress = weekly ? save().weekly_quest_progress : save().daily_quest_progress;
        progress[id] = quests().get_quest_target(id, weekly);
    }

    Vec2 centre_of(Control* c) {
        gui().layout();
        const Rect r = c->global_rect();
        return r.position + r.size * 0.5;
    }
    void tap(Vec2 p, int finger = 0) {
        input().dispatch(InputEvent::touch(finger, p, true));
        input().dispatch(InputEvent::touch(finger, p, false));
    }
    void click(Vec2 p) {
        input().dispatch(InputEvent::mouse_button(p, true));
        input().dispatch(InputEvent::mouse_button(p, false));
    }
    void pad(PadButton b) {
        input().dispatch(InputEvent::pad_button_event(0, b, true));
        input().dispatch(InputEvent::pad_button_event(0, b, false));
        step();
    }
    void key(KeyCode k) {
        input().dispatch(InputEvent::key_event(k, true));
        input().dispatch(InputEvent::key_event(k, false));
    }
    // The tabs under `parent` (direct children), in order.
    std::vector<EdgeTabButton*> tabs_of(Control* parent) {
        std::vector<EdgeTabButton*> out;
        if (!parent) return out;
        for (Control* c : child_controls(parent))
            if (auto* t = dynamic_cast<EdgeTabButton*>(c); t && !t->has_queued_ancestor())
                out.push_back(t);
        return out;
    }
    EdgeTabButton* tab_of(Control* parent, EdgeTab which) {
        for (EdgeTabButton* t : tabs_of(parent))
            if (t->tab == which) return t;
        return nullptr;
    }
    // Opens a tier-bonus screen with two plain stat offers.
    void open_tier_screen() {
        TierBonusOffer a;
        a.id = "damage";
        a.name_key = "BONUS_DAMAGE";
        a.desc_key = "DETAIL_DAMAGE";
        a.rarity = 0;
        TierBonusOffer b = a;
        b.id = "crit_chance";
        b.name_key = "BONUS_CRIT";
        show_tier_bonus_choice(hud(), {a, b});
        run_for(0.25);
    }
};

}  // namespace velk::test
