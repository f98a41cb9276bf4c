// The HUD of a last stand: no matter or endergy counters, the stand's name at the top right,
// the absolute earned in the run, and the two-line intro of a fresh stand that holds it until
// the player dismisses it.
#include <cmath>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "hud/hud.h"
#include "hud/run_overlays.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "ui/ui_utils.h"

namespace velk {

void Hud::_setup_last_stand_hud() {
    gold_label->hide();
    endergy_label->hide();
    bestiary_panel_prev->hide();
    if (_reality_label) {
        const char* key = save_.stand_tier == 2   ? "FINAL_STAND_LABEL"
                          : save_.stand_tier == 3 ? "ULTIMATE_STAND_LABEL"
                                                  : "LAST_STAND_LABEL";
        _reality_label->text = t(key);
        _reality_label->font_color = UIUtils::YELLOW;
        _reality_label->show();
    }
    auto* l = base_control->add<Label>("", "AbsoluteLabel");
    l->font_size = 18;
    l->font_color = UIUtils::YELLOW;
    l->outline_size = 3;
    l->outline_color = {0, 0, 0, 1};
    l->horizontal_alignment = HAlign::Center;
    l->mouse_filter = MouseFilter::Ignore;
    place_control(l, 0, 1, 1, 1, 10, -86, -10, -58);
    _absolute_label = l;
    _update_absolute_label();
    // Read now: the director clears the flag once it has restored the run.
    const bool fresh = !gm_.resuming_run;
    if (SceneTree* tr = tree())
        tr->call_deferred([ref = NodeRef<Hud>(this), fresh] {
            Hud* h = ref.get();
            if (!h) return;
            // A resumed stand's total is restored after the HUD starts.
            h->_update_absolute_label();
            if (fresh) h->_show_last_stand_intro();
        });
}

void Hud::_update_absolute_label() {
    if (!_absolute_label) return;
    _absolute_label->text =
        t("ABSOLUTE") + " : " + GameManager::fmt(std::floor(gm_.last_stand_absolute_gained));
}

void Hud::_on_absolute_awarded(double) {
    _update_absolute_label();
}

void Hud::_show_last_stand_intro() {
    // A stand that ended before its intro came up (a quit in the first frame) shows none.
    if (last_stand_intro().valid() || game_over_overlay().valid()) return;
    LastStandIntro::open(*this);
}

NodeRef<LastStandIntro> Hud::last_stand_intro() const { return screens_.find<LastStandIntro>(); }

}  // namespace velk
