#pragma once
// The frame both side panels (quests and fusions) are built in: a full-screen dark background,
// a yellow title, a touch-scroll list and a Return button, pinned to the phone column, with the
// HUD's edge tabs on top so that the other panel is one press away.
#include <functional>
#include <memory>
#include <string>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "hud/hud_link.h"
#include "ui/screen_stack.h"
#include "ui/touch_scroll.h"

namespace velk {

// The side panels' list keeps this strip free on the right for the tabs, and ends this far
// above the bottom edge, over the Return button.
inline constexpr double SIDE_TAB_STRIP = 40.0;
inline constexpr double SIDE_LIST_BOTTOM = 64.0;

// A side panel (the HUD's `quest_overlay()` or `fusion_overlay()`), on the HUD's stack while
// open: Back (the pad's back, Escape) and a panel's own key close it, and the other with it.
class SidePanel : public Screen {
public:
    explicit SidePanel(std::string name) : Screen(std::move(name)) {}
    InputAnswer input(const InputEvent& ev) override;
    // The pad's pause is no Back here: its `input` stops it.
    bool back(BackKind kind) override;
    // The key that opens and closes this kind of panel.
    virtual KeyCode own_key() const = 0;
    // The HUD the panel stands on (set by `side_panel::begin`).
    void attach(HudPort& hud) { hud_ = HudLink(hud); }
    HudPort* hud() const { return hud_.get(); }
    NodeRef<Control> background;
    NodeRef<Label> title;
    NodeRef<TouchScroll> list;
    NodeRef<VBoxContainer> rows;  // the list's content
    NodeRef<Button> return_button;
    Lifetime life;

private:
    HudLink hud_;
};

namespace side_panel {
// The top of the title, below the menu bar and the safe area.
double header_top(HudPort& hud);
// Pauses, adds `panel` (inside `host`, the open tier-bonus screen; without one on the HUD under
// its menu bar) with its background and title and pushes it on the HUD's stack; null, and nothing
// added, while the player is dead or the end-of-run screen is shown.
SidePanel* begin(HudPort& hud, Control* host, std::unique_ptr<SidePanel> panel,
                 const std::string& title);
// The list from `top` down to SIDE_LIST_BOTTOM above the bottom, the Return button calling
// `toggle`, the pinning to the column and the edge tabs.
void finish(HudPort& hud, SidePanel* panel, double top, std::function<void()> toggle);
// Spans the panel's width but the tabs' strip, between two heights.
void place_band(Control* c, double top, double bottom);
// A label of the panels' look.
Label* add_label(Control* parent, const std::string& name, const std::string& text, double size,
                 Color color, int outline = 2);
// Takes every standing side panel off the stack, without touching the pause, and frees it.
void free_all(ScreenStack& screens);
}  // namespace side_panel

}  // namespace velk
