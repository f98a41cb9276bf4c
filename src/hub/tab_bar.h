#pragma once
// The hub's tabs: the bar's size from the viewport, which tabs are locked, what a press on a tab
// does and how each button looks.
#include <cstdint>

namespace velk::hub {

enum class Tab { ENTITY = 0, BESTIARY = 1, QUESTS = 2, MULTI = 3, OPTIONS = 4 };
constexpr int TAB_COUNT = 5;

struct TabBarLayout {
    double column_w = 0;  // the phone column: the viewport, at most 540
    double height = 0;    // a fifth of the column, so the five buttons are square
    double margin = 0;    // left and right of the bar, centring it
    int icon_w = 0;       // whole pixels, half the height at most
    bool wide = false;    // the wide layout, from 1,100
};
TabBarLayout tab_bar_layout(double viewport_w);

struct TabFacts {
    bool speedrun_active = false;
    bool quests_unlocked = false;
    int64_t simulations_completed = 0;
    bool reward_shown = false;  // a reward screen is on display
};

bool tab_locked(Tab tab, const TabFacts& f);

enum class TabPress { Ignore, SpeedrunPopup, QuestLockedPopup, PvpLockedPopup, Switch };
TabPress tab_press(Tab tab, const TabFacts& f);

enum class TabLook { OnDisplay, Locked, Idle };
TabLook tab_look(Tab tab, Tab current, const TabFacts& f);
// The brightness of a button's icon: full, 25 % when locked, 50 % when idle.
double tab_brightness(TabLook look);

}  // namespace velk::hub
