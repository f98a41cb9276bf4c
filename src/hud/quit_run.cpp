// Ending a run from a menu, and the confirmation that leaves a simulation for the next reality.
#include <algorithm>
#include <cmath>

#include "engine/media/canvas_item.h"
#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/widgets.h"
#include "hud/end_screen.h"
#include "hud/hud_port.h"
#include "online/firebase.h"
#include "platform/play_games_manager.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "run/run_rules.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

using end_kit::add_label;

// The local save is settled before anything is sent: a stand's record is stored, its score goes
// out, then the run save is cleared and the run score submitted. Clearing and the run score apply
// to every quit, not just to stands. Firebase and the cloud are both optional; without them the
// local part still happens.
void send_run_quit(Services& services, GameManager& gm, bool stand_standing) {
    SaveManager& save = services.get<SaveManager>();
    Firebase* firebase = services.find<Firebase>();
    // Quitting a stand ends it as a death does: its record and weighted wave score go out.
    if (stand_standing) {
        // The record only ever rises, but the score is sent either way. With a best wave of 10,
        // quitting at 12 stores 12, while quitting at 8 leaves 10 and still submits 8 times the
        // tier's weight.
        if (gm.last_stand_wave > gm.get_stand_best_wave())
            gm.set_stand_best_wave(gm.last_stand_wave);
        save.save_data();
        if (firebase)
            firebase->submit_last_stand_score(gm.last_stand_wave *
                                              stand_score_weight(gm.stand_tier));
    }
    save.clear_run_save();
    if (firebase) firebase->submit_run_score();
    // Asked for last, after the record is stored and the run save cleared.
    if (auto* cloud = services.find<PlayGamesManager>()) cloud->auto_save_to_cloud(false);
}

SimExitConfirm::SimExitConfirm(HudPort& hud)
    : Screen("SimExitPopup"), hud_(hud) {}

SimExitConfirm* SimExitConfirm::open(HudPort& hud) {
    // At most one confirmation stands at a time: a second request gets the one already on the
    // stack, with no new nodes and no second push.
    if (SimExitConfirm* standing = hud.screens().find<SimExitConfirm>()) return standing;
    auto* c = hud.layer().add<SimExitConfirm>(hud);
    hud.screens().push(c);
    c->build();
    return c;
}

void SimExitConfirm::build() {
    // `open` calls this with a live HUD in hand, so the reference is taken without the null check
    // that the input and button handlers make.
    HudPort& hud = *hud_.get();
    Services& services = hud.services();
    auto t = [&hud](const char* k) { return hud.t(k); };
    Control* layer = this;
    layer->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    layer->mouse_filter = MouseFilter::Stop;
    layer->set_z_index(120);
    auto* dim = layer->add<ColorRect>(Color{0, 0, 0, 0.85}, "Dim");
    dim->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    dim->mouse_filter = MouseFilter::Stop;

    double visible_w = DESIGN_WIDTH;
    if (const Gui* gui = services.find<Gui>()) visible_w = gui->visible_size().x;
    // Leaves 40 on either side of the screen, within limits: a visible width of 400 gives 320, one
    // of 280 would give 200 and is raised to 220, and one of 1080 is held at 340.
    const double content_w = std::clamp(visible_w - 80, 220.0, 340.0);
    auto* center = layer->add<CenterContainer>("Center");
    center->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    center->mouse_filter = MouseFilter::Ignore;
    auto* panel = center->add<PanelContainer>("Panel");
    panel->style.bg_color = {0.08, 0.08, 0.08, 0.97};
    panel->style.set_border_width_all(2);
    panel->style.border_color = UIUtils::YELLOW;
    panel->style.set_corner_radius_all(10);
    panel->style.set_content_margin_all(18);
    panel->mouse_filter = MouseFilter::Stop;
    auto* col = panel->add<VBoxContainer>("Column");
    col->separation = 12;
    col->mouse_filter = MouseFilter::Ignore;
    col->custom_minimum_size = {content_w, 0};
    auto* title = add_label(col, "Title", t("SIM_EXIT_TITLE"), 22, UIUtils::YELLOW, 2);
    title->horizontal_alignment = HAlign::Center;
    title->autowrap = Autowrap::Smart;
    auto* body = add_label(col, "Body", t("SIM_EXIT_BODY"), 15, UIUtils::LIGHT_TEXT);
    body->autowrap = Autowrap::Smart;
    // The text wraps, so it is given the column's width to wrap at.
    body->custom_minimum_size = {content_w, 0};
    auto* row = col->add<HBoxContainer>("Buttons");
    row->alignment = BoxAlignment::Center;
    row->separation = 14;
    row->mouse_filter = MouseFilter::Ignore;
    Button* stay_btn = end_kit::add_button(services, row, "StayButton", t("SIM_EXIT_CANCEL"),
                                           {1, 1, 1, 1}, "sim_exit_stay", true, 0.0);
    stay_btn->custom_minimum_size = {120, 44};
    stay_btn->pressed.connect(life_, [this] { stay(); });
    Button* exit = end_kit::add_button(services, row, "ExitButton", t("SIM_EXIT_CONFIRM"),
                                       UIUtils::YELLOW, "sim_exit_confirm", false, 0.0);
    exit->custom_minimum_size = {120, 44};
    exit->pressed.connect(life_, [this] { leave(); });
    hud._ensure_nav_on_top();
}

InputAnswer SimExitConfirm::input(const InputEvent& ev) {
    return key(ev) ? InputAnswer::Take : InputAnswer::Pass;
}

// Returns true only for a key that the focus step used. Releases, repeats and events that are not
// keys fall through as false, which `input` answers with `Pass`.
bool SimExitConfirm::key(const InputEvent& ev) {
    HudPort* h = hud();
    if (!h || ev.type != InputEvent::Type::Key || !ev.pressed || ev.echo) return false;
    if (ev.key == keys::ESCAPE) return false;  // Back: `back` stays
    return end_kit::step_focus(this, ev, h->services(), nullptr);
}

void SimExitConfirm::stay() {
    // The popup can still get a press after it was closed and before it is deleted; that press
    // must not close it or register the menu button a second time.
    if (is_queued_for_deletion()) return;
    close();
    HudPort* h = hud();
    if (!h) return;
    // The end screen may be standing beneath. Its menu button is registered with the pad again, so
    // that the pad has a control to go on from once this popup's own buttons are gone. Without an
    // end screen or a pad there is nothing to hand back.
    EndScreen* end = h->screens().find<EndScreen>();
    if (Button* m = end ? end->_go_menu_btn.get() : nullptr)
        if (PadInput* pad = h->services().find<PadInput>()) pad->register_control(m, true, 0.0);
}

void SimExitConfirm::leave() {
    // The popup is closed before the reset runs, so the reset does not find it still open. The HUD
    // is looked up afresh afterwards, since `stay` returns nothing about it.
    stay();
    if (HudPort* h = hud()) h->gm_ref().perform_simulation_reset();
}

}  // namespace velk
