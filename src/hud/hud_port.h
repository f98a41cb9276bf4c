#pragma once
// What the HUD's screens may ask of the HUD. The screens' code includes this narrow face and
// never hud/hud.h, so the HUD may include every screen's header without a circle between them.
#include <string>

namespace velk {

class CanvasLayer;
class GameManager;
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

    // ---- What the end screens and the quit confirmation need

    // ---- What the choice screens, side panels, story and cinematic need

protected:
    ~HudPort() = default;
};

}  // namespace velk
