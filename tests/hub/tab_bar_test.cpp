// The tab bar's size from the viewport, the locks and what a press on each tab does.
#include "hub/tab_bar.h"

#include <gtest/gtest.h>

using namespace velk::hub;

// The column is the viewport's width up to 540. Height is a fifth of it, the icon half of that in
// whole pixels, and the margin half of what remains: 1100 gives 108, 54 and 280, while 333 gives
// 66.6, 33 and no margin. The wide form begins at 1100, so 1099 stays narrow.
TEST(HubTabBar, TheBarIsAFifthOfThePhoneColumnAndCentred) {
    struct Case {
        double viewport_w;
        double height, margin;
        int icon;
        bool wide;
    } cases[] = {
        {1080, 108, 270, 54, false}, {540, 108, 0, 54, false}, {400, 80, 0, 40, false},
        {1100, 108, 280, 54, true},  {1099, 108, 279.5, 54, false}, {333, 66.6, 0, 33, false},
    };
    for (const auto& c : cases) {
        const TabBarLayout l = tab_bar_layout(c.viewport_w);
        EXPECT_DOUBLE_EQ(l.height, c.height) << c.viewport_w;
        EXPECT_DOUBLE_EQ(l.margin, c.margin) << c.viewport_w;
        EXPECT_EQ(l.icon_w, c.icon) << c.viewport_w;
        EXPECT_EQ(l.wide, c.wide) << c.viewport_w;
    }
}

TEST(HubTabBar, LocksAndPressesFollowTheProfile) {
    using P = TabPress;
    struct Case {
        const char* what;
        // Filled by position in the rows below: speedrun profile, quests open, league, reward
        // screen shown. A change in the order of the fields would silently change every row.
        TabFacts f;
        P entity, bestiary, quests, multi, options;
    } cases[] = {
        {"new profile", {false, false, 0, false}, P::Switch, P::Switch, P::QuestLockedPopup, P::PvpLockedPopup, P::Switch},
        {"quests only", {false, true, 0, false}, P::Switch, P::Switch, P::Switch, P::PvpLockedPopup, P::Switch},
        {"league only", {false, false, 1, false}, P::Switch, P::Switch, P::QuestLockedPopup, P::Switch, P::Switch},
        {"all open", {false, true, 4, false}, P::Switch, P::Switch, P::Switch, P::Switch, P::Switch},
        {"speedrun, all unlocked", {true, true, 4, false}, P::Switch, P::Switch, P::SpeedrunPopup, P::SpeedrunPopup, P::Switch},
        {"speedrun, new", {true, false, 0, false}, P::Switch, P::Switch, P::SpeedrunPopup, P::SpeedrunPopup, P::Switch},
        {"a reward screen shows", {false, true, 4, true}, P::Ignore, P::Ignore, P::Ignore, P::Ignore, P::Ignore},
    };
    // The rows also fix which rule wins. A reward screen makes all five tabs ignore the press, and
    // the speedrun profile closes quests and multi even when both are unlocked.
    for (const auto& c : cases) {
        EXPECT_EQ(tab_press(Tab::ENTITY, c.f), c.entity) << c.what;
        EXPECT_EQ(tab_press(Tab::BESTIARY, c.f), c.bestiary) << c.what;
        EXPECT_EQ(tab_press(Tab::QUESTS, c.f), c.quests) << c.what;
        EXPECT_EQ(tab_press(Tab::MULTI, c.f), c.multi) << c.what;
        EXPECT_EQ(tab_press(Tab::OPTIONS, c.f), c.options) << c.what;
        // A tab is locked exactly when its press opens a popup instead (a reward aside).
        for (Tab t : {Tab::ENTITY, Tab::BESTIARY, Tab::QUESTS, Tab::MULTI, Tab::OPTIONS}) {
            // With the reward left in, every press is Ignore and each tab would count as locked.
            // Clearing it compares the lock with the press the tab would otherwise get.
            TabFacts no_reward = c.f;
            no_reward.reward_shown = false;
            EXPECT_EQ(tab_locked(t, c.f), tab_press(t, no_reward) != P::Switch) << c.what;
        }
    }
}

TEST(HubTabBar, ButtonsLookOnDisplayLockedOrIdle) {
    // A new profile: quests and multi are locked, the other three tabs are open.
    const TabFacts f{false, false, 0, false};
    EXPECT_EQ(tab_look(Tab::ENTITY, Tab::ENTITY, f), TabLook::OnDisplay);
    EXPECT_EQ(tab_look(Tab::MULTI, Tab::ENTITY, f), TabLook::Locked);
    EXPECT_EQ(tab_look(Tab::OPTIONS, Tab::ENTITY, f), TabLook::Idle);
    // A rebuild may stay on a tab that became locked: it still shows as on display.
    EXPECT_EQ(tab_look(Tab::QUESTS, Tab::QUESTS, f), TabLook::OnDisplay);
    EXPECT_EQ(tab_brightness(TabLook::OnDisplay), 1.0);
    EXPECT_EQ(tab_brightness(TabLook::Locked), 0.25);
    EXPECT_EQ(tab_brightness(TabLook::Idle), 0.5);
}
