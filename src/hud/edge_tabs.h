#pragma once
// The two tabs on the right screen edge that open the run's side panels (quests and fusions),
// where they show, and the frame both side panels are built in: a full-screen dark background,
// a yellow title, a touch-scroll list and a Return button, pinned to the phone column, with the
// tabs on top so that the other panel is one press away.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "ui/screen_stack.h"
#include "ui/touch_scroll.h"

namespace velk {

class Hud;

inline constexpr double QUEST_EDGE_LENGTH = 110.0;
inline constexpr double QUEST_EDGE_THICKNESS = 26.0;
inline constexpr double EDGE_BTN_GAP = 8.0;
// The side panels' list keeps this strip free on the right for the tabs, and ends this far
// above the bottom edge, over the Return button.
inline constexpr double SIDE_TAB_STRIP = 40.0;
inline constexpr double SIDE_LIST_BOTTOM = 64.0;

enum class EdgeTab { Quest, Fusion };

// One tab and the screen offset of its lower end from the vertical centre (down is positive).
struct EdgeTabPlace {
    EdgeTab tab;
    double lower_end;
};
// The tabs that a layer carries for the option's mode (anything but 0 and 2 acts as 1) and the
// two flags, top to bottom; none in mode 2.
std::vector<EdgeTabPlace> edge_tab_places(int64_t mode, bool quests, bool fusions);

// A tab: a button standing against the right edge of its parent, its text turned a quarter turn
// counter-clockwise so that it reads from bottom to top. Fires on press and on a second finger.
class EdgeTabButton : public Button {
public:
    EdgeTabButton(EdgeTab tab, const std::string& label);
    EdgeTab tab;
    Label* caption = nullptr;
};

// The frame of a side panel (the HUD's `quest_overlay()` or `fusion_overlay()`), on the HUD's
// stack while open: the pad's back, Escape and its own key close it.
class SidePanel : public Screen {
public:
    explicit SidePanel(std::string name) : Screen(std::move(name)) {}
    InputAnswer input(const InputEvent& ev) override;
    NodeRef<Control> background;
    NodeRef<Label> title;
    NodeRef<TouchScroll> list;
    NodeRef<VBoxContainer> rows;  // the list's content
    NodeRef<Button> return_button;
    NodeRef<Hud> hud;
    Lifetime life;
};

namespace side_panel {
// The top of the title, below the menu bar and the safe area.
double header_top(Hud& hud);
// Pauses, adds `panel` (inside the open tier-bonus screen, else on the HUD under its menu bar)
// with its background and title and pushes it on the HUD's stack; null, and nothing added, while the player is dead or the
// end-of-run screen is shown.
SidePanel* begin(Hud& hud, std::unique_ptr<SidePanel> panel, const std::string& title);
// The list from `top` down to SIDE_LIST_BOTTOM above the bottom, the Return button calling
// `toggle`, the pinning to the column and the edge tabs.
void finish(Hud& hud, SidePanel* panel, double top, std::function<void()> toggle);
// Spans the panel's width but the tabs' strip, between two heights.
void place_band(Control* c, double top, double bottom);
// A label of the panels' look.
Label* add_label(Control* parent, const std::string& name, const std::string& text, double size,
                 Color color, int outline = 2);
}  // namespace side_panel

}  // namespace velk
