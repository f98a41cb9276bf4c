#pragma once
// The hub's input routing: it sees every input event before the hub's controls do. The event
// walks the hub's screen stack first, newest first (each screen answers for itself); what every
// screen lets by gets the hub's own rules. Back (Escape, the pad's back button) goes down the
// stack on that walk: the newest screen's `back` first (the connection overlay and a story
// replay keep it, a reward screen is Continue, a popup presses its cancel, the exchange popup
// and the equip prompt close, a menu undoes its inner level and then closes); only what every
// screen lets through gets the hub's one step of its own, back to the entity tab. The pad's
// Start goes home to the entity tab; the shoulder buttons move along
// the menu carousel or the tabs; a horizontal swipe over an open menu moves to the next menu; a
// tap on the figure opens the skin popup; the accept key presses no hub control. What the
// hub does not claim goes on to the controls and the pad's focus navigation.
//
// The routing reads and calls the hub through `HubInputHost`, so its rules are tested without
// the whole hub.
#include <optional>

#include "engine/math.h"
#include "engine/media/input_event.h"
#include "ui/screen_stack.h"

namespace velk {

class Services;
class Control;
class Popup;
class MenuHost;

// What the routing needs of the hub.
class HubInputHost {
public:
    // The tabs in their bar's order.
    enum Tab : int { ENTITY = 0, BESTIARY = 1, QUESTS = 2, MULTI = 3, OPTIONS = 4 };
    static constexpr int TAB_COUNT = 5;

    virtual ~HubInputHost() = default;
    // The hub's screen stack, which every event walks first.
    virtual ScreenStack& screens() = 0;
    virtual MenuHost& menus() = 0;
    // The overlays that hold the tab keys and home (Back is their screens' own).
    virtual bool connection_overlay_up() const = 0;
    virtual bool reward_screen_shown() const = 0;
    // The one hub popup, or null.
    virtual Popup* hub_popup() const = 0;
    // A story replay stands (it answers its own keys and the pad on the stack).
    virtual bool story_replay_open() const = 0;
    virtual int current_tab() const = 0;
    virtual void on_tab_pressed(int tab) = 0;
    virtual Control* tab_button(int tab) const = 0;
    virtual Control* play_button() const = 0;
    // The figure of the entity tab (the origin while it is not placed).
    virtual Vec2 player_center() const = 0;
    virtual void show_skin_popup() = 0;
    // A press on the figure that may count toward the developer button's reveal.
    virtual void count_dev_tap(Vec2 /*position*/) {}
};

class HubInput {
public:
    static constexpr double DEV_TAP_RADIUS = 80.0;

    HubInput(Services& services, HubInputHost& host);

    // Every input event, first: the stack's walk, then the hub's rules for what passed; marks
    // what is claimed as handled.
    void handle(const InputEvent& ev);
    // The two steps of the handler; true when the hub claimed the event.
    bool key_step(const InputEvent& ev);
    bool pad_step(const InputEvent& ev);

    // Back without its event (the stack's, then the hub's own step); true when something was
    // closed or claimed.
    bool _pad_back();
    // The Back an event means: Escape's press outside a text field, the pad's back.
    std::optional<BackKind> back_of(const InputEvent& ev) const;
    void _pad_home();
    void _pad_cycle_tab(int dir);
    bool _pad_has_overlay() const;
    // The popup's button reading Return, NO or Cancel, or null.
    Control* _pad_find_cancel(const Control* popup_root) const;

private:
    bool pressed(const InputEvent& ev, const char* action) const;
    bool text_field_has_focus() const;
    bool skin_tap(const InputEvent& ev);
    // The hub's one Back step that is not a screen's: another tab goes back to the entity tab.
    bool tab_back();

    Services& services_;
    HubInputHost& host_;
};

}  // namespace velk
