/*
 * Works out the tab bar's measures and what a tab shows or does, as plain functions of the
 * viewport width and a TabFacts snapshot; nothing is remembered between calls.
 */
#include "hub/tab_bar.h"

#include <algorithm>
#include <cmath>

#include "ui/ui_utils.h"

namespace velk::hub {

TabBarLayout tab_bar_layout(double viewport_w) {
    TabBarLayout l;
    // A viewport 1,200 wide gives a column of 540, a height of 108, margins of 330 and icons of
    // 54; one of 400 gives 400, 80, 0 and 40.
    l.column_w = std::min(viewport_w, UIUtils::PHONE_COLUMN_W);
    l.height = l.column_w / TAB_COUNT;
    l.margin = std::max((viewport_w - l.column_w) / 2.0, 0.0);
    l.icon_w = int(std::floor(l.height / 2.0));
    l.wide = viewport_w >= UIUtils::WIDE_LAYOUT_THRESHOLD;
    return l;
}

bool tab_locked(Tab tab, const TabFacts& f) {
    if (tab == Tab::QUESTS) return f.speedrun_active || !f.quests_unlocked;
    if (tab == Tab::MULTI) return f.speedrun_active || f.simulations_completed < 1;
    return false;
}

TabPress tab_press(Tab tab, const TabFacts& f) {
    if (f.reward_shown) return TabPress::Ignore;
    const bool lockable = tab == Tab::QUESTS || tab == Tab::MULTI;
    // Must refuse the same tabs as tab_locked. The speedrun comes first, so a tab locked for both
    // reasons shows that popup.
    if (f.speedrun_active && lockable) return TabPress::SpeedrunPopup;
    if (tab == Tab::QUESTS && !f.quests_unlocked) return TabPress::QuestLockedPopup;
    if (tab == Tab::MULTI && f.simulations_completed < 1) return TabPress::PvpLockedPopup;
    return TabPress::Switch;
}

TabLook tab_look(Tab tab, Tab current, const TabFacts& f) {
    if (tab == current) return TabLook::OnDisplay;
    return tab_locked(tab, f) ? TabLook::Locked : TabLook::Idle;
}

double tab_brightness(TabLook look) {
    switch (look) {
        case TabLook::OnDisplay: return 1.0;
        case TabLook::Locked: return 0.25;
        case TabLook::Idle: break;
    }
    return 0.5;
}

}  // namespace velk::hub
