// Play and Resume: the reward screens and the speedrun's end first, then the name, the question
// before a saved run is replaced, and the switch to the run scene.
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "hub/hub_naming.h"
#include "hub/hub_screen.h"
#include "online/speedrun.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "ui/audio_manager.h"
#include "ui/ui_utils.h"

namespace velk {

// Gathers what the launch decision needs into plain values, so `hub::decide_launch` works from one
// snapshot. The `reward_shown` hook may be unset, which counts as no reward screen on show.
hub::LaunchFacts HubScreen::launch_facts() const {
    hub::LaunchFacts f;
    f.connection_wait = connection_overlay_up();
    f.reward_shown = reward_shown && reward_shown();
    f.speedrun_active = save_.speedrun_active;
    // With no speedrun object this reads true; with one, it is true only while its state is
    // exactly "running".
    f.speedrun_running = !speedrun_ || speedrun_->state() == "running";
    f.selection_sounds = save_.selection_sounds_enabled;
    f.has_name = hub::has_chosen_name(save_.player_name);
    f.has_run_save = save_.has_run_save();
    return f;
}

void HubScreen::play_selection_sound() {
    if (audio_) audio_->play_sfx("pickup", 1.0, 1.2);
}

void HubScreen::_on_play() { press_launch(hub::LaunchAction::Play); }

void HubScreen::_on_resume_run() { press_launch(hub::LaunchAction::Resume); }

// Every launch press comes through here, from the buttons, or from `press_held_launch` once a held
// press is released. The facts are read afresh each time, `decide_launch` names one step, and the
// switch carries out just that step.
void HubScreen::press_launch(hub::LaunchAction action) {
    hub::LaunchFacts f = launch_facts();
    // A queued reward screen that goes up now takes this press.
    if (!f.reward_shown && reward_show_pending_now) f.reward_shows_now = reward_show_pending_now();
    const hub::LaunchDecision d = hub::decide_launch(action, f);
    if (d.selection_sound) play_selection_sound();
    switch (d.step) {
        case hub::LaunchStep::Nothing: return;
        // Remembers the press instead of acting on it. There is one slot, so a later held press
        // replaces an earlier one: Play held, then Resume held, leaves Resume.
        case hub::LaunchStep::HoldForProfile: held_launch_ = action; return;
        case hub::LaunchStep::SpeedrunTimeUp:
            if (speedrun_time_up) speedrun_time_up();
            return;
        case hub::LaunchStep::FirstName: _show_pseudo_popup(action); return;
        case hub::LaunchStep::AbandonPopup: _show_abandon_run_popup(); return;
        case hub::LaunchStep::LaunchNew: _launch_run(); return;
        case hub::LaunchStep::Resume: _resume_run(); return;
    }
}

// Tells which launch button lies under a point, counting only buttons that are visible and not
// about to be freed. Resume is tested first, so it wins where the two rectangles overlap.
std::optional<hub::LaunchAction> HubScreen::launch_button_at(Vec2 at) const {
    auto under = [at](const Button* b) {
        return b && b->is_visible_in_tree() && !b->is_queued_for_deletion() && b->global_rect().has_point(at);
    };
    if (under(_resume_btn.get())) return hub::LaunchAction::Resume;
    if (under(play_btn_.get())) return hub::LaunchAction::Play;
    return std::nullopt;
}

void HubScreen::press_held_launch() {
    // The held press stays in its slot until the connection enables play, so calling this early or
    // with nothing held does no harm.
    if (!held_launch_ || !connection_.play_enabled()) return;
    const hub::LaunchAction action = *held_launch_;
    // The slot is emptied before the press is replayed, because `press_launch` may hold the action
    // again; a reset afterwards would throw that new hold away.
    held_launch_.reset();
    press_launch(action);
}

void HubScreen::go_on_after_launch_step(hub::LaunchAction action) {
    // After the first name: the same road, without the reward and sound steps already taken.
    if (action == hub::LaunchAction::Resume && save_.has_run_save()) {
        _resume_run();
        return;
    }
    // A Resume whose save is gone falls past this test too and ends in a new run. Play with a save
    // gets the question first.
    if (save_.has_run_save()) {
        _show_abandon_run_popup();
        return;
    }
    _launch_run();
}

void HubScreen::_launch_run() {
    // Set before the scene changes, so the flag left by an earlier Resume cannot carry over into a
    // new run.
    gm_.resuming_run = false;
    if (SceneTree* t = tree()) t->change_scene(RUN_SCENE_PATH);
}

void HubScreen::_resume_run() {
    // A checkpoint that cannot be read copies nothing; the run scene then starts afresh.
    hub::copy_checkpoint_mode(save_.load_run(), save_);
    gm_.resuming_run = true;
    if (SceneTree* t = tree()) t->change_scene(RUN_SCENE_PATH);
}

void HubScreen::_show_abandon_run_popup() {
    VBoxContainer* col = _make_popup(t("RESUME_CONFIRM_TITLE"));
    popup_label(col, t("RESUME_CONFIRM_TEXT"), 16, 300);
    auto* row = col->add<HBoxContainer>("Buttons");
    row->separation = 16;
    row->alignment = BoxAlignment::Center;
    row->mouse_filter = MouseFilter::Ignore;
    auto add = [&](const std::string& key, const std::string& name) {
        auto b = ui_->make_button(t(key), {140, 44}, 14);
        b->set_name(name);
        b->focus_mode = FocusMode::All;
        return static_cast<Button*>(row->add_child(std::move(b)));
    };
    Button* restart = add("RESUME_RESTART", "RestartBtn");
    restart->pressed.connect(restart->lifetime(), [this] {
        // The save has to go here, since `_launch_run` itself leaves it in place. Cancel only
        // closes the popup and keeps the saved run.
        save_.clear_run_save();
        _close_popup();
        _launch_run();
    });
    Button* cancel = add("RESUME_CANCEL", "CancelBtn");
    cancel->pressed.connect(cancel->lifetime(), [this] { _close_popup(); });
}

}  // namespace velk
