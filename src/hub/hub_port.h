#pragma once
// What the hub's panels may ask of the hub. The panels' code includes this narrow face and never
// hub/hub_screen.h, so the hub may include every panel's header without a circle between them.
#include <string>

#include "ui/port_link.h"

namespace velk {

class Button;
class Control;
class Label;
class ScreenStack;
class Services;
class VBoxContainer;

class HubPort {
public:
    static constexpr const char* SCENE_PATH = "scenes/title_screen";
    static constexpr const char* RUN_SCENE_PATH = "scenes/main";
    static constexpr double NAV_BTN_SCALE = 1.3;

    // The hub's node: panels are added under it and reach the tree through it.
    virtual Control& root() = 0;
    virtual Services& services() const = 0;
    // A text of the current language.
    virtual std::string t_key(const std::string& key) const = 0;
    // The hub's one stack (it pauses nothing).
    virtual ScreenStack& stack() = 0;
    // The one open hub popup: a full-screen dim layer with a centred column headed by a title.
    virtual VBoxContainer* _make_popup(const std::string& title) = 0;
    virtual void _close_popup() = 0;
    virtual void _add_popup_close(VBoxContainer* column) = 0;
    virtual bool has_popup() const = 0;
    // A reward screen stands, or one is put up now.
    virtual bool reward_standing() const = 0;
    virtual bool reward_due_now() const = 0;

    // ---- What the naming popups ask: a name drawn at random, and the hub's answer to a name
    // typed for the first name or the paid rename ("" when it is taken, else the error).
    virtual std::string _random_pseudo() = 0;
    virtual std::string _on_pseudo_submit(const std::string& typed) = 0;
    virtual std::string _on_rename_submit(const std::string& typed) = 0;

    // ---- What the banner strip reads
    // The entity tab shows with nothing over it: no menu, no popup but a notice that lets
    // touches through, no reward screen, story replay, connection wait or exchange popup.
    virtual bool home_idle() const = 0;
    // The title at the top and the navigation row of the entity tab (null while not built); the
    // strip moves them down while it shows.
    virtual Control* title_area() const = 0;
    virtual Control* nav_row() const = 0;

    // The gold frame of the selected button of a row.
    static void _highlight_button(Button* btn);

protected:
    ~HubPort() = default;
};

// A panel's hold on the hub: the port while the hub's node lives, null after.
class HubLink : public PortLink<HubPort> {
public:
    HubLink() = default;
    explicit HubLink(HubPort& hub) : PortLink(hub, node_of(hub)) {}

private:
    static Node& node_of(HubPort& hub);
};

}  // namespace velk
