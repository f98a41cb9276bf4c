#pragma once
// The two tabs on the right screen edge that open the run's side panels (quests and fusions)
// and where they show; the panels' frame is side_panel.h.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"

namespace velk {

inline constexpr double QUEST_EDGE_LENGTH = 110.0;
inline constexpr double QUEST_EDGE_THICKNESS = 26.0;
inline constexpr double EDGE_BTN_GAP = 8.0;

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

}  // namespace velk
