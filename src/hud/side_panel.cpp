/*
 * Builds the frame of a side panel and answers input for it while it stands on the HUD's stack.
 * `begin` puts the panel in the tree and on the stack with its background and title; `finish` then
 * adds the list and the Return button and needs the background that `begin` stored. Keys and Back
 * close a panel through the HUD's `_close_tier_subpanels`, while `free_all` takes panels down
 * directly. Input reaches the HUD through the panel's link and is passed on when that link is
 * empty.
 */
#include "hud/side_panel.h"

#include <cmath>

#include "engine/media/input.h"
#include "engine/services.h"
#include "engine/ui/widgets.h"
#include "hud/attack_choice_screen.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "ui/key_input.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {

// The first visible, live button under `at` (layout units) among the descendants of `root`.
bool press_button_at(Control* root, Vec2 at) {
    // Searches depth first, testing a button before its own children. The first hit ends the
    // search at every level, so one tap presses at most one button. A disabled button is not
    // pressed, but the search goes on below and past it.
    for (Control* c : child_controls(root)) {
        if (!c->is_visible() || c->has_queued_ancestor()) continue;
        if (auto* b = dynamic_cast<Button*>(c);
            b && !b->disabled && b->global_rect().has_point(at)) {
            b->press();
            return true;
        }
        if (press_button_at(c, at)) return true;
    }
    return false;
}

}  // namespace

InputAnswer SidePanel::input(const InputEvent& ev) {
    HudPort* h = hud();
    if (!h) return InputAnswer::Pass;
    // Back (the pad's back, Escape) goes on to `back`; nothing else of the pad reaches the run.
    if (ev.is_pad())
        return action_pressed(h->services(), ev, "pad_back") ? InputAnswer::Pass
                                                              : InputAnswer::Stop;
    if (ev.type != InputEvent::Type::Key) return InputAnswer::Pass;
    if (ev.key == keys::ESCAPE) return InputAnswer::Pass;
    // A standing panel's own key closes it (and the other with it).
    const bool own = h->screens().any_of([&ev](Screen* s) {
        // Looks through the whole stack, so the key of a side panel standing under this one counts
        // too.
        auto* p = dynamic_cast<SidePanel*>(s);
        return p && p->own_key() == ev.key;
    });
    if (own) {
        // Only a fresh press closes. The release and the repeats are still taken, so a key held
        // since it opened the panel doesn't shut it again.
        if (ev.pressed && !ev.echo) h->_close_tier_subpanels();
        return InputAnswer::Take;
    }
    if (ev.key == KeyInput::DPS_KEY) return InputAnswer::Pass;
    // The focused button takes Enter and Space, its one way out by keyboard; a menu over the
    // panel has the HUD's keys.
    return h->_get_active_menu() >= 0 ? InputAnswer::Pass : InputAnswer::Stop;
}

// Closes through the HUD, as the panel's own key does, rather than popping just this panel. False,
// with nothing closed, when the HUD is gone.
bool SidePanel::back(BackKind) {
    HudPort* h = hud();
    if (!h) return false;
    h->_close_tier_subpanels();
    return true;
}

namespace side_panel {

// The safe area is rounded down to whole units: an offset of 20.7 gives 86 + 20 = 106.
double header_top(HudPort& hud) {
    const double safe = std::floor(hud.services().get<SaveManager>().safe_area_offset);
    return 86.0 + safe;
}

// Both vertical anchors sit on the top edge, so `top` and `bottom` are distances from it. In a
// parent 400 wide the band runs from 12 to 360.
void place_band(Control* c, double top, double bottom) {
    place_control(c, 0, 0, 1, 0, 12, top, -SIDE_TAB_STRIP, bottom);
}

Label* add_label(Control* parent, const std::string& name, const std::string& text, double size,
                 Color color, int outline) {
    return UIUtils::add_label(parent, name, text, size, color, outline);
}

SidePanel* begin(HudPort& hud, Control* host, std::unique_ptr<SidePanel> panel,
                 const std::string& title) {
    // On this return `panel` is still owned here and is destroyed, so a caller must test the
    // result before handing it to `finish`.
    if (hud.gm_ref().is_dead || hud.end_screen_standing()) return nullptr;
    SidePanel* p = static_cast<SidePanel*>(host ? host->add_child(std::move(panel))
                                                : hud.layer().add_child(std::move(panel)));
    hud.screens().push(p);  // pauses
    if (!host) hud._ensure_nav_on_top();
    p->attach(hud);
    p->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    p->mouse_filter = MouseFilter::Ignore;
    auto* bg = p->add<ColorRect>(Color{0.05, 0.05, 0.05, 0.97}, "Background");
    bg->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    bg->mouse_filter = MouseFilter::Stop;
    bg->gui_input.connect(bg->lifetime(), [](const InputEvent& ev) { ev.set_handled(); });
    p->background = bg;
    const double top = header_top(hud);
    auto* tl = add_label(p, "Title", title, 26, UIUtils::YELLOW, 3);
    tl->horizontal_alignment = HAlign::Center;
    tl->vertical_alignment = VAlign::Center;
    place_band(tl, top, top + 36);
    p->title = tl;
    return p;
}

void finish(HudPort& hud, SidePanel* p, double top, std::function<void()> toggle) {
    Services& sv = hud.services();
    // Without an Input service there is no list: `list` and `rows` stay empty, and code that fills
    // the rows has to allow for that.
    if (Input* in = sv.find<Input>()) {
        auto* list = p->add<TouchScroll>(*in, "List");
        list->mouse_filter = MouseFilter::Pass;
        // The list ends 64 above the bottom and the Return button starts 56 above it, which leaves
        // 8 units between them.
        place_control(list, 0, 0, 1, 1, 12, top, -SIDE_TAB_STRIP, -SIDE_LIST_BOTTOM);
        auto* rows = list->add<VBoxContainer>("Rows");
        rows->separation = 6;
        rows->mouse_filter = MouseFilter::Ignore;
        p->list = list;
        p->rows = rows;
        // A tap in the list presses the row button under it here, never as a replayed click.
        NodeRef<VBoxContainer> rref(rows);
        list->tapped.connect(p->life, [rref](Vec2 at) {
            if (VBoxContainer* r = rref.get()) press_button_at(r, at);
        });
    }
    auto* ret = p->add<choice_frame::SecondFingerButton>(hud.t("RETURN"), true);
    ret->set_name("ReturnButton");
    UIUtils::apply_button_style(ret);
    ret->font_size = 20;
    ret->custom_minimum_size = {200, 46};
    ret->focus_mode = FocusMode::All;
    ret->set_meta("pad_key", "side_return");
    place_control(ret, 0.5, 1, 0.5, 1, -100, -56, 100, -10);
    ret->pressed.connect(p->life, std::move(toggle));
    p->return_button = ret;
    if (UIUtils* ui = sv.find<UIUtils>()) ui->pin_children_to_column(p, {p->background.get()});
    hud._add_edge_buttons(p);
    if (PadInput* pad = sv.find<PadInput>()) pad->register_control(ret, true);
    // Enter or Space closes the panel from the keyboard too.
    ret->grab_focus();
}

void free_all(ScreenStack& screens) {
    for (Screen* s : screens.screens())
        if (auto* p = dynamic_cast<SidePanel*>(s)) {
            screens.pop(p, false);
            p->queue_free();
        }
}

}  // namespace side_panel

}  // namespace velk
