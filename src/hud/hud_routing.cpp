// The HUD is the run's first listener of every input event. An event walks down the HUD's screen
// stack first (each popup, panel and choice screen answers for itself, and Back goes to each
// screen's `back` on the way); what every screen lets by reaches the run's own menu and shortcut
// keys here. What is acted on is marked handled so that focus navigation and the on-screen
// controls see only the rest.
#include "hud/hud.h"

#include <cmath>

#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/gui.h"
#include "engine/ui/line_edit.h"
#include "hud/attack_choice_screen.h"
#include "hud/dps_screen.h"
#include "hud/end_screen.h"
#include "menus/menu_host.h"
#include "hud/tier_bonus_screen.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "rules/meta_rules.h"
#include "run/player.h"
#include "ui/key_input.h"
#include "ui/pad_input.h"

namespace velk {

InputAnswer Hud::popup_input(const InputEvent& ev, bool stops_swipes) {
    // Back (Escape, the pad's back and pause) goes on to the popup's `back`.
    if (ev.type == InputEvent::Type::Key) {
        if (ev.key == keys::ESCAPE || ev.key == KeyInput::DPS_KEY) return InputAnswer::Pass;
        return _key_blocks_gui(ev) ? InputAnswer::Take : InputAnswer::Stop;
    }
    if (!ev.is_pad()) return stops_swipes ? InputAnswer::Stop : InputAnswer::Pass;
    auto is = [&](const char* a) { return action_pressed(services_, ev, a); };
    if (is("pad_back") || is("pad_pause")) return InputAnswer::Pass;
    if (_is_pad_nav_or_accept(ev)) return InputAnswer::Stop;  // the popup's OK by focus
    const bool button_press = ev.type == InputEvent::Type::PadButton && ev.pressed;
    return button_press || is("pad_dps") || is("pad_event") ? InputAnswer::Take
                                                            : InputAnswer::Stop;
}

std::optional<BackKind> Hud::_back_of(const InputEvent& ev) const {
    if (ev.type == InputEvent::Type::Key)
        return ev.key == keys::ESCAPE && ev.pressed && !ev.echo ? std::optional(BackKind::Step)
                                                                : std::nullopt;
    if (!ev.is_pad()) return std::nullopt;
    if (action_pressed(services_, ev, "pad_back")) return BackKind::Step;
    // The pause button closes a menu whole, its inner level and all.
    if (action_pressed(services_, ev, "pad_pause")) return BackKind::Whole;
    return std::nullopt;
}

void Hud::on_input(const InputEvent& ev) {
    using T = InputEvent::Type;
    PadInput* pad = services_.find<PadInput>();
    // The screens on the stack answer first, newest first, Back included; the HUD's own keys get
    // what they let by.
    if (ev.is_pad()) {
        if (!pad || !pad->observe(ev)) return;  // the pad option is off
        if (screens_.walk(ev, _back_of(ev)) == InputAnswer::Pass && _pad_input(ev))
            ev.set_handled();
        return;
    }
    if (ev.type == T::Key) {
        if (pad) pad->observe(ev);
        if (screens_.walk(ev, _back_of(ev)) == InputAnswer::Pass && _key_input(ev))
            ev.set_handled();
        return;
    }
    if (screens_.walk(ev) == InputAnswer::Pass) _swipe_input(ev);
}

// Swipes between the open menus.
void Hud::_swipe_input(const InputEvent& ev) { menus_->track_swipe(ev); }

// ---------------------------------------------------------------------------------------------
// Screen-state tests

bool Hud::_pad_blocking_overlay() const {
    return tier_bonus_overlay().valid() || attack_choice_overlay().valid() ||
           story_overlay().valid() || quest_overlay().valid() || fusion_overlay().valid() ||
           sim_exit_overlay().valid() || top_popup() != nullptr;
}

bool Hud::_pad_edge_allowed() const {
    return !game_over_overlay().valid() && !tier_bonus_overlay().valid() &&
           !attack_choice_overlay().valid() && !gm_.is_dead && _get_active_menu() < 0 &&
           !quest_overlay().valid() && !fusion_overlay().valid();
}

bool Hud::_is_pad_nav_or_accept(const InputEvent& ev) const {
    const Input* in = services_.find<Input>();
    if (!in) return false;
    for (const char* a : {"ui_accept", "ui_up", "ui_down", "ui_left", "ui_right"})
        if (in->has_action(a) && in->event_is_action(ev, a)) return true;
    return false;
}

std::function<void()> Hud::_tier_reroll_cb() const {
    const TierBonusScreen* s = tier_bonus_overlay().get();
    return s ? s->reroll : nullptr;
}

std::function<void()> Hud::_tier_ban_cb() const {
    const TierBonusScreen* s = tier_bonus_overlay().get();
    return s ? s->toggle_ban : nullptr;
}

std::function<void()> Hud::_atk_reroll_cb() const {
    const AttackChoiceScreen* s = attack_choice_overlay().get();
    return s && !s->picked ? s->reroll : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Closings and openings

// Everything of the run that Back closes is a screen on the stack (the popups, the codex, the
// simulation-exit question, the side panels, the damage meter, the menus, each with its inner
// level): the run has no Back step of its own.
bool Hud::_pad_close_menu(bool inner) {
    return screens_.back(inner ? BackKind::Step : BackKind::Whole);
}

void Hud::_shortcut_dps() {
    if (dps_overlay().valid()) {
        _nav_toggle_dps();
        return;
    }
    if (gm_.has_dps_meter && _get_active_menu() < 0 && !_pad_blocking_overlay()) _nav_toggle_dps();
}

void Hud::_shortcut_event() {
    const Button* b = _nav_event_btn.get();
    if (!b || !b->is_visible() || b->has_queued_ancestor()) return;
    if (tier_bonus_overlay().valid() || attack_choice_overlay().valid()) return;
    _nav_toggle_event();
}

void Hud::_pad_next_set() {
    if (!_ingame_set_bar.valid() || save_.max_sets < 2) return;
    if (game_over_overlay().valid() || gm_.is_dead || _pad_blocking_overlay()) return;
    _on_ingame_set_pressed((save_.active_set + 1) % save_.max_sets);
}

void Hud::_pad_select_set(int index) {
    if (!_ingame_set_bar.valid() || index < 0 || index >= save_.max_sets) return;
    if (game_over_overlay().valid() || gm_.is_dead || _pad_blocking_overlay()) return;
    if (index == save_.active_set) return;
    _on_ingame_set_pressed(index);
}

bool Hud::_pad_trigger(const InputEvent& ev, const std::string& action) {
    const Input* in = services_.find<Input>();
    if (!in || ev.type != InputEvent::Type::PadAxis || !in->has_action(action)) return false;
    if (!in->event_is_action_pressed(ev, action) || !in->is_action_just_pressed(action))
        return false;
    // One trigger pull sends several axis events in a frame: it acts once.
    auto it = _trigger_frames.find(action);
    if (it != _trigger_frames.end() && it->second == in->frame()) return false;
    _trigger_frames[action] = in->frame();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The gamepad

bool Hud::_pad_input(const InputEvent& ev) {
    const Input* in = services_.find<Input>();
    if (!in) return false;
    auto is = [&](const char* a) {
        return in->has_action(a) && in->event_is_action_pressed(ev, a);
    };
    // Popups, side panels, the choice screens and the story answered on the stack already.
    if (_pad_trigger(ev, "pad_dps")) {
        _shortcut_dps();
        return true;
    }
    if (_pad_trigger(ev, "pad_event")) {
        _shortcut_event();
        return true;
    }
    // Back that reaches here was let through by every screen (`on_input`'s walk).
    if (is("pad_back")) return false;
    if (is("pad_pause")) {
        if (!_pad_blocking_overlay()) _nav_toggle_entity();
        return true;
    }
    if (_get_active_menu() >= 0 && (is("pad_tab_prev") || is("pad_tab_next"))) {
        _swipe_navigate(is("pad_tab_prev") ? -1 : 1);
        return true;
    }
    if (is("pad_quest")) {
        if (save_.quests_unlocked && _pad_edge_allowed()) _toggle_quest_overlay();
        return true;
    }
    if (is("pad_fusion")) {
        if (gm_.has_info_skills && _pad_edge_allowed()) _toggle_fusion_overlay();
        return true;
    }
    if (is("pad_set_next")) {
        _pad_next_set();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The keyboard

bool Hud::_key_blocks_gui(const InputEvent& ev) const {
    const Input* in = services_.find<Input>();
    if (!in || !in->event_is_action(ev, "ui_accept")) return false;
    // Enter presses the focused button of a menu or overlay: without it a player with only a
    // keyboard could not use them. Space stays the dash's and presses nothing.
    if (ev.key == keys::RETURN || ev.key == keys::KP_ENTER) return false;
    const Gui* gui = services_.find<Gui>();
    return !(gui && dynamic_cast<const LineEdit*>(gui->focus_owner()));
}

bool Hud::_key_input(const InputEvent& ev) {
    if (ev.type != InputEvent::Type::Key) return false;
    // Acts on the press alone; the rows that take a key take its release and repeats too.
    const bool press = ev.pressed && !ev.echo;
    const KeyCode k = ev.key;
    const bool space = k == keys::SPACE;
    // Popups, side panels, the choice screens and the story answered on the stack already.
    // Back that reaches here was let through by every screen (`on_input`'s walk).
    if (k == keys::ESCAPE) {
        if (press && !_pad_blocking_overlay()) _nav_toggle_entity();
        return true;
    }
    if (k == KeyInput::DPS_KEY) {
        if (press) _shortcut_dps();
        return true;
    }
    if (_pad_blocking_overlay() || _get_active_menu() >= 0) return _key_blocks_gui(ev);
    if (k == KeyInput::EVENT_KEY) {
        if (press) _shortcut_event();
        return true;
    }
    if (k == KeyInput::FUSION_KEY) {
        if (press && gm_.has_info_skills && _pad_edge_allowed()) _toggle_fusion_overlay();
        return true;
    }
    if (k == KeyInput::QUEST_KEY) {
        if (press && save_.quests_unlocked && _pad_edge_allowed()) _toggle_quest_overlay();
        return true;
    }
    if (const int set = KeyInput::set_index(ev); set >= 0) {
        if (press) _pad_select_set(set);
        return true;
    }
    const SceneTree* tr = tree();
    if ((tr && tr->is_paused()) || gm_.is_dead) return _key_blocks_gui(ev);
    KeyInput* keys_in = services_.find<KeyInput>();
    MetaRules* meta = services_.find<MetaRules>();
    if (space) {
        if (press)
            if (auto* p = dynamic_cast<Player*>(player_.get())) p->start_dash_keyboard();
        return true;
    }
    if (k == KeyInput::HOLD_KEY) {
        if (press && meta && meta->counters().is_hold_unlocked()) meta->counters().activate_hold();
        return true;
    }
    if (keys_in && k == keys_in->freeze_key()) {
        if (press && meta && meta->counters().is_freeze_unlocked())
            meta->counters().activate_freeze();
        return true;
    }
    if (keys_in && keys_in->is_move_key(k)) {
        if (press) keys_in->note_move_key(k);
        return true;
    }
    return _key_blocks_gui(ev);
}

}  // namespace velk
