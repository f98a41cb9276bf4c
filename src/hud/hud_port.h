#pragma once
// What the HUD's screens may ask of the HUD. The screens' code includes this narrow face and
// never hud/hud.h, so the HUD may include every screen's header without a circle between them.
#include <cstdint>
#include <string>

namespace velk {

class CanvasLayer;
class Control;
class GameManager;
class Label;
class ScreenStack;
class Services;

class HudPort {
public:
    // The HUD's layer: screens are added under it and reach the tree through it.
    virtual CanvasLayer& layer() = 0;
    virtual Services& services() = 0;
    virtual GameManager& gm_ref() = 0;
    virtual std::string t(const std::string& key) const = 0;
    // The run's screen stack (pausing).
    virtual ScreenStack& screens() = 0;
    // Puts the menu bar back over a screen just added.
    virtual void _ensure_nav_on_top() = 0;
    // Closing something of `kind` lets the run go on by the pause rule.
    enum class Closing { Menu, SidePanel, Keeper };
    virtual void _unpause_by_rule(Closing kind) = 0;

    // ---- What the choice screens, side panels, story and cinematic need

    // The code of the in-run menu that is open, or -1: a menu over a screen has the HUD's keys.
    virtual int _get_active_menu() const = 0;
    // The plain run screen's edge tabs, again on a screen that covers the HUD's own.
    virtual void _add_edge_buttons(Control* parent) = 0;
    // Closes whichever side panel is open and lets the run go on by the pause rule.
    virtual void _close_tier_subpanels() = 0;
    // A card's tap on the tier-bonus screen, which the HUD applies.
    virtual void _on_tier_bonus_clicked(const std::string& bonus_id, int64_t rarity) = 0;
    // A choice screen closed: the figure's steering touch is let go and the run goes on by the
    // pause rule.
    virtual void _choice_screen_closed() = 0;
    // The run's stats line, which the tier-bonus screen shows again over its own (null before
    // the HUD is built).
    virtual const Label* stats_line() const = 0;
    // The run's end screen stands: no side panel opens over it.
    virtual bool end_screen_standing() const = 0;

protected:
    ~HudPort() = default;
};

}  // namespace velk
