// The top row's reality label (with the speedrun clock written into it), the safe-area shift,
// and the openings of the time-up overlay and of a touch device's first-run controls choice
// (their screens: hud/run_overlays.h).
#include <algorithm>
#include <cmath>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/gui.h"
#include "hud/hud.h"
#include "hud/run_overlays.h"
#include "online/speedrun.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "run/player.h"
#include "text/text_fill.h"
#include "ui/audio_manager.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {


// ---------------------------------------------------------------------------------------------
// Reality label

void Hud::_build_reality_label() {
    auto* l = base_control->add<Label>("", "RealityLabel");
    l->font_size = 17;
    l->font_color = UIUtils::YELLOW;
    l->outline_size = 4;
    l->horizontal_alignment = HAlign::Right;
    l->vertical_alignment = VAlign::Center;
    l->mouse_filter = MouseFilter::Ignore;
    l->clip_text = true;
    // Mirror of the tier text: 400 wide, its right edge 45 in from the screen's edge.
    place_control(l, 1, 0, 1, 0, -445, 8, -45, 30);
    _reality_label = l;
    std::string text;
    if (save_.hell_level > 0)
        text = GameManager::get_hell_name(save_.hell_level);
    else if (save_.simulation_mode)
        text = t("SIMULATION");
    else if (save_.simulations_completed >= 4)
        text = t("WORLD");
    else if (save_.simulations_completed >= 2)
        text = fill(t("REALITY_FMT"), {save_.simulations_completed});
    else if (save_.simulations_completed == 1)
        text = t("REALITY");
    l->text = text;
    l->set_visible(!text.empty());
}

void Hud::_apply_safe_area_offset() {
    // The tier bar, tier text, level label and sidebars take the offset as they are built; the
    // reality label comes after them.
    const double safe = std::floor(save_.safe_area_offset);
    if (safe <= 0 || !_reality_label) return;
    _reality_label->offset_top += safe;
    _reality_label->offset_bottom += safe;
}

void Hud::_on_special_event_seen() {
    if (!_reality_label || save_.simulation_mode || save_.hell_level > 0) return;
    const int64_t n = save_.simulations_completed;
    if (n < 1 || n > 3) return;
    _reality_label->text = t("REALITY_GLITCHED_" + std::to_string(n));
    _reality_label->show();
}

// ---------------------------------------------------------------------------------------------
// Speedrun clock and time-up overlay

void Hud::_update_speedrun_hud() {
    if (!save_.speedrun_active || !_reality_label) return;
    Speedrun* sr = services_.find<Speedrun>();
    if (!sr) return;
    const double left = sr->remaining_s();
    if (_speedrun_title.empty()) _speedrun_title = sr->title();
    // The text changes once a second: compare in place before building a new one.
    const auto shown = int64_t(std::ceil(std::max(0.0, left)));
    if (shown != _speedrun_shown_s || _reality_label->text.rfind(_speedrun_title, 0) != 0) {
        _speedrun_shown_s = shown;
        _reality_label->text = _speedrun_title + " " + Speedrun::fmt_clock(left);
    }
    const bool warn = left > 0 && left < 60 && int64_t(std::floor(2 * left)) % 2 == 0;
    if (warn != _speedrun_warning) {
        _speedrun_warning = warn;
        _reality_label->font_color = warn ? Color{1, 1, 1, 1} : UIUtils::YELLOW;
    }
    if (sr->state() != "running" && !time_up_overlay().valid()) _on_speedrun_time_up();
}

void Hud::_on_speedrun_time_up() {
    if (!save_.speedrun_active || time_up_overlay().valid() || !is_inside_tree()) return;
    TimeUpScreen::open(*this, [this] {
        if (Speedrun* s = services_.find<Speedrun>()) s->leave();
        _return_to_menu();
    });
}

// ---------------------------------------------------------------------------------------------
// Controls choice

void Hud::show_controls_choice() {
    if (controls_choice().valid() || !is_inside_tree()) return;
    ControlsChoice::open(*this, [this](bool joystick) {
        // The running figure follows the choice at once.
        if (auto* p = dynamic_cast<Player*>(player_.get())) p->use_joystick = joystick;
    });
}

NodeRef<TimeUpScreen> Hud::time_up_overlay() const { return screens_.find<TimeUpScreen>(); }
NodeRef<ControlsChoice> Hud::controls_choice() const { return screens_.find<ControlsChoice>(); }

}  // namespace velk
