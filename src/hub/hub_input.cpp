#include "hub/hub_input.h"

#include "engine/media/input.h"
#include "engine/services.h"
#include "engine/ui/gui.h"
#include "engine/ui/line_edit.h"
#include "menus/menu_host.h"
#include "profile/save_manager.h"
#include "text/tr.h"
#include "ui/pad_input.h"
#include "ui/popup_kit.h"
#include "ui/screen_stack.h"

namespace velk {

HubInput::HubInput(Services& services, HubInputHost& host) : services_(services), host_(host) {}

bool HubInput::pressed(const InputEvent& ev, const char* action) const {
    const Input* in = services_.find<Input>();
    return in && in->has_action(action) && in->event_is_action_pressed(ev, action);
}

bool HubInput::text_field_has_focus() const {
    const Gui* gui = services_.find<Gui>();
    return gui && dynamic_cast<const LineEdit*>(gui->focus_owner());
}

void HubInput::handle(const InputEvent& ev) {
    using T = InputEvent::Type;
    PadInput* pad = services_.find<PadInput>();
    ScreenStack& stack = host_.screens();
    if (ev.type == T::PadButton || ev.type == T::PadAxis) {
        if (!pad || !pad->observe(ev)) return;  // the pad option is off, or the pad is idle
        if (stack.walk(ev, back_of(ev)) == InputAnswer::Pass && pad_step(ev)) ev.set_handled();
        return;
    }
    if (ev.type == T::Key) {
        if (pad) pad->observe(ev);
        if (stack.walk(ev, back_of(ev)) == InputAnswer::Pass && key_step(ev)) ev.set_handled();
        return;
    }
    const bool touch = ev.type == T::Touch;
    const bool left = ev.type == T::MouseButton && ev.button == MouseButton::Left;
    // A tap that a list replays as a click was seen as the touch already.
    if ((!touch && !left) || (left && ev.synthetic)) return;
    if (stack.walk(ev) != InputAnswer::Pass) return;
    // The menu under the finger receives the press as well.
    MenuHost& menus = host_.menus();
    if (menus.active() >= 0) menus.track_swipe(ev);
    if (skin_tap(ev)) {
        ev.set_handled();
        return;
    }
    if (ev.pressed) host_.count_dev_tap(ev.position);
}

std::optional<BackKind> HubInput::back_of(const InputEvent& ev) const {
    if (ev.type == InputEvent::Type::Key) {
        // A text field that has the focus takes every key (the name popups).
        const bool back = ev.key == keys::ESCAPE && ev.pressed && !ev.echo;
        return back && !text_field_has_focus() ? std::optional(BackKind::Step) : std::nullopt;
    }
    return ev.is_pad() && pressed(ev, "pad_back") ? std::optional(BackKind::Step) : std::nullopt;
}

bool HubInput::skin_tap(const InputEvent& ev) {
    if (!ev.pressed) return false;
    const SaveManager& save = services_.get<SaveManager>();
    if (!save.ascension_active || host_.current_tab() != HubInputHost::ENTITY) return false;
    if (host_.hub_popup() || host_.menus().active() >= 0) return false;
    const Vec2 centre = host_.player_center();
    const Vec2 origin{0, 0};
    if (ev.position == origin || centre == origin) return false;
    if ((ev.position - centre).length() > DEV_TAP_RADIUS) return false;
    host_.show_skin_popup();
    return true;
}

bool HubInput::key_step(const InputEvent& ev) {
    if (ev.type != InputEvent::Type::Key) return false;
    // Every key goes to a text field that has the focus (the name popups).
    if (text_field_has_focus()) return false;
    const bool down = ev.pressed && !ev.echo;
    // Back that reaches here was let through by every screen (`handle`'s walk).
    if (ev.key == keys::ESCAPE) {
        if (down) tab_back();
        return true;
    }
    const Input* in = services_.find<Input>();
    // The accept key presses no hub control (a story replay took its own on the stack).
    if (in && in->event_is_action(ev, "ui_accept")) return true;
    return false;
}

bool HubInput::pad_step(const InputEvent& ev) {
    // A story replay answers the pad on the stack: its dash advances, the rest is the focus
    // navigation's.
    if (pressed(ev, "pad_back")) return tab_back();
    if (pressed(ev, "pad_pause")) {
        _pad_home();
        return true;
    }
    const bool prev = pressed(ev, "pad_tab_prev"), next = pressed(ev, "pad_tab_next");
    if (!prev && !next) return false;
    if (!_pad_has_overlay()) {
        const int dir = next ? 1 : -1;
        MenuHost& menus = host_.menus();
        if (menus.active() >= 0)
            menus.navigate(dir);
        else
            _pad_cycle_tab(dir);
    }
    return true;
}

bool HubInput::_pad_has_overlay() const {
    return host_.hub_popup() || host_.menus().exchange_popup() || host_.reward_screen_shown() ||
           host_.story_replay_open() || host_.connection_overlay_up();
}

Control* HubInput::_pad_find_cancel(const Control* popup_root) const {
    const Tr* tr = services_.find<Tr>();
    std::vector<std::string> labels;
    for (const char* k : PopupKit::CANCEL_KEYS) labels.push_back(tr ? tr->t(k) : k);
    return find_cancel_button(popup_root, labels);
}

bool HubInput::_pad_back() { return host_.screens().back(BackKind::Step) || tab_back(); }

bool HubInput::tab_back() {
    if (host_.current_tab() != HubInputHost::ENTITY) {
        host_.on_tab_pressed(HubInputHost::ENTITY);
        return true;
    }
    return false;
}

void HubInput::_pad_home() {
    if (_pad_has_overlay()) return;
    MenuHost& menus = host_.menus();
    if (menus.active() >= 0) {
        menus.close_all();
        menus.update_nav_highlight();
    }
    if (host_.current_tab() != HubInputHost::ENTITY) host_.on_tab_pressed(HubInputHost::ENTITY);
    if (PadInput* pad = services_.find<PadInput>())
        if (Control* play = host_.play_button()) pad->focus(play);
}

void HubInput::_pad_cycle_tab(int dir) {
    const SaveManager& save = services_.get<SaveManager>();
    int tab = host_.current_tab();
    for (int step = 0; step < HubInputHost::TAB_COUNT; ++step) {
        tab = ((tab + dir) % HubInputHost::TAB_COUNT + HubInputHost::TAB_COUNT) %
              HubInputHost::TAB_COUNT;
        // The speedrun's lock is not skipped: the press shows its popup.
        if (tab == HubInputHost::QUESTS && !save.quests_unlocked) continue;
        if (tab == HubInputHost::MULTI && save.simulations_completed < 1) continue;
        host_.on_tab_pressed(tab);
        if (PadInput* pad = services_.find<PadInput>())
            if (Control* b = host_.tab_button(tab)) pad->focus(b);
        return;
    }
}

}  // namespace velk
