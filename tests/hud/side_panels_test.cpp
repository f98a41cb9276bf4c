// The run's edge tabs and side panels: where the tabs show for each option mode and flag, the
// open/close/pause rules, the quest panel (reset check, rows, collect paying once, the bonus at
// five, the countdowns from fixed UTC instants) and the fusion panel (groups, availability,
// discovered rows, badges), all through the real HUD over a run.
#include <gtest/gtest.h>

#include <map>

#include "hud/side_panels_fixture.h"
#include "rules/attack_catalogue.h"
#include "support/color_near.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::PanelRun;

namespace {

// Stands in for the HUD's text lookup so the countdown formats are fixed here and need no language
// file. An unknown key comes back as itself, so a wrong key shows up by name in the failed
// comparison.
std::string english(const std::string& k) {
    static const std::map<std::string, std::string> T = {
        {"QUEST_DAILY_RESET", "Resets in %02d:%02d:%02d"},
        {"QUEST_WEEKLY_RESET", "Weekly reset in %dd %02d:%02d"},
    };
    auto it = T.find(k);
    return it == T.end() ? k : it->second;
}

// Lets the tables below give instants as readable dates. For example utc(2026, 1, 7, 23, 59, 59)
// is one second before the next daily reset, which is why its row expects 00:00:01.
int64_t utc(int y, int mo, int d, int h, int mi, int s) {
    DateTime dt;
    dt.year = y;
    dt.month = mo;
    dt.day = d;
    dt.hour = h;
    dt.minute = mi;
    dt.second = s;
    return unix_from_datetime(dt);
}

// Turns the recipe pointers of a listing group into their result ids, keeping the group's order,
// so the tests can look fusions up by name.
std::vector<std::string> results(const std::vector<const FusionRecipe*>& v) {
    std::vector<std::string> out;
    for (const FusionRecipe* r : v) out.push_back(r->result);
    return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Every attack flag of the profile on or off.
void all_attack_flags(SaveManager& s, bool on) {
    // The list of pointers lets one loop serve both directions. A flag left out of it would keep
    // its previous value, and the cases that count on every flag being on or off would no longer
    // test that.
    for (bool* f : {&s.tentacle_unlocked, &s.rebond_unlocked, &s.anneau_unlocked, &s.vif_unlocked,
                    &s.pulse_unlocked, &s.nef_unlocked, &s.ray_unlocked, &s.gravitation_unlocked,
                    &s.cosmic_unlocked, &s.eclair_unlocked, &s.stars_unlocked, &s.alcoves_unlocked})
        *f = on;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Countdown texts

TEST(QuestCountdown, TextsFromFixedUtcInstants) {
    // 2026-01-05 is a Monday, 2026-01-11 a Sunday.
    struct Case {
        // `weekly` picks between the two formats: hours, minutes and seconds to the next midnight,
        // or days, hours and minutes to the next Monday midnight.
        int64_t now;
        bool weekly;
        const char* want;
    } cases[] = {
        {utc(2026, 1, 7, 0, 0, 0), false, "Resets in 24:00:00"},
        {utc(2026, 1, 7, 23, 59, 59), false, "Resets in 00:00:01"},
        {utc(2026, 1, 7, 12, 30, 15), false, "Resets in 11:29:45"},
        {utc(2026, 1, 5, 0, 0, 0), true, "Weekly reset in 7d 00:00"},     // Monday midnight
        {utc(2026, 1, 11, 23, 59, 0), true, "Weekly reset in 0d 00:01"},  // Sunday 23:59
        {utc(2026, 1, 11, 0, 0, 0), true, "Weekly reset in 1d 00:00"},    // Sunday midnight
        {utc(2026, 1, 7, 12, 30, 15), true, "Weekly reset in 4d 11:29"},  // Wednesday noon
        {utc(2026, 1, 5, 23, 59, 59), true, "Weekly reset in 6d 00:00"},  // seconds are cut
        {utc(2024, 2, 29, 6, 0, 0), true, "Weekly reset in 3d 18:00"},    // a leap day, Thursday
    };
    // At the exact instant of a reset the full period is left, so midnight gives 24:00:00 and
    // Monday midnight gives 7d, never zero. On Monday at 23:59:59 there are six days and one
    // second left; the weekly text drops the second and reads 6d 00:00. The instant is printed on
    // failure to tell the rows apart.
    for (const Case& c : cases)
        EXPECT_EQ(quest_countdown_text(c.now, c.weekly, english), c.want) << c.now;
}

TEST(QuestPanelRun, TheCountdownFollowsTheInjectedClockEverySecondWhilePaused) {
    PanelRun env;
    // Three seconds before midnight, so the next steps can go close to the reset and then over it.
    env.clock().set_unix_time(double(utc(2026, 1, 7, 23, 59, 57)));
    env.set_daily({"kill_enemies"});
    // The panel opens on the list stored here: 0 is the daily one, 1 the weekly one. Tests that
    // look at daily rows set it so they do not depend on the profile's default.
    env.save().quest_sub_tab = 0;
    env.hud()._toggle_quest_overlay();
    ASSERT_NE(env.quest_panel(), nullptr);
    EXPECT_TRUE(env.tree.is_paused());
    // Checked before any frame has run, so the text must be filled in by the opening itself and
    // not by the first refresh.
    EXPECT_EQ(env.quest_panel()->countdown->text, "Resets in 00:00:03");
    env.clock().set_unix_time(double(utc(2026, 1, 7, 23, 59, 59)));
    // A little over one second, enough for a refresh that comes once a second to happen. The tree
    // is paused, so this also shows that the refresh keeps running during the pause.
    env.run_for(1.05);
    EXPECT_EQ(env.quest_panel()->countdown->text, "Resets in 00:00:01");
    // Across midnight the open list stays as it was; only the countdown moves on.
    env.clock().set_unix_time(double(utc(2026, 1, 8, 0, 0, 10)));
    env.run_for(1.05);
    // Ten seconds into the new day leaves 24:00:00 minus 00:00:10. The countdown wraps to the next
    // midnight instead of stopping at zero or going negative.
    EXPECT_EQ(env.quest_panel()->countdown->text, "Resets in 23:59:50");
    ASSERT_EQ(env.quest_panel()->quest_rows.size(), size_t(1));
    // The reset check belongs to the opening of the panel. If the refresh ran it too, the player's
    // list would be replaced while being read, and this id would be gone.
    EXPECT_EQ(env.save().daily_quest_ids, std::vector<std::string>{"kill_enemies"});
}

// ---------------------------------------------------------------------------------------------
// Tabs

TEST(EdgeTabs, PlacesByModeAndFlags) {
    struct Case {
        int64_t mode;
        bool quests, fusions;
        // The expected tabs in order, each with its lower end. The numbers fit offsets from the
        // vertical centre for a tab 110 long and a gap of 8: the upper tab ends at -8, the lower
        // one at 8 + 110 = 118, and a lone tab at 110 / 2 = 55.
        std::vector<std::pair<EdgeTab, double>> want;
    } cases[] = {
        {1, true, true, {{EdgeTab::Quest, -8.0}, {EdgeTab::Fusion, 118.0}}},
        {0, true, true, {{EdgeTab::Quest, -8.0}, {EdgeTab::Fusion, 118.0}}},
        {1, true, false, {{EdgeTab::Quest, 55.0}}},  // a single tab is centred
        {1, false, true, {{EdgeTab::Fusion, 55.0}}},
        {1, false, false, {}},
        {2, true, true, {}},
        {7, true, true, {{EdgeTab::Quest, -8.0}, {EdgeTab::Fusion, 118.0}}},  // acts as 1
    };
    for (const Case& c : cases) {
        const auto got = edge_tab_places(c.mode, c.quests, c.fusions);
        // An assertion and not an expectation, because the loop below indexes the wanted list by
        // the size of the result.
        ASSERT_EQ(got.size(), c.want.size()) << c.mode << c.quests << c.fusions;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].tab, c.want[i].first);
            EXPECT_DOUBLE_EQ(got[i].lower_end, c.want[i].second);
        }
    }
}

// Separates tabs that exist from tabs that are seen. In mode 1 both are built but their holder is
// hidden, while in mode 2 none are built. Mode 5 is outside the known values and behaves like mode
// 1.
TEST(EdgeTabs, PlainRunScreenShowsThemOnlyInModeZero) {
    struct Case {
        int64_t mode;
        bool shown;
        size_t tabs;
    } cases[] = {{0, true, 2}, {1, false, 2}, {2, false, 0}, {5, false, 2}};
    for (const Case& c : cases) {
        PanelRun env(true, true, c.mode);
        env.step();
        ASSERT_NE(env.holder(), nullptr) << c.mode;
        EXPECT_EQ(env.holder()->is_visible(), c.shown) << c.mode;
        EXPECT_EQ(env.tabs_of(env.holder()).size(), c.tabs) << c.mode;
    }
}

TEST(EdgeTabs, TabsStandOnTheRightEdgeAboutTheVerticalCentre) {
    PanelRun env(true, true, 0);
    env.step();
    // The rects are read straight afterwards, so the layout is brought up to date first.
    env.gui().layout();
    const double w = env.gui().visible_size().x, cy = env.gui().visible_size().y / 2;
    EdgeTabButton* q = env.tab_of(env.holder(), EdgeTab::Quest);
    EdgeTabButton* f = env.tab_of(env.holder(), EdgeTab::Fusion);
    ASSERT_TRUE(q && f);
    const Rect qr = q->global_rect(), fr = f->global_rect();
    // The tabs touch the right edge, and each stands one gap away from the centre line: the quest
    // tab ends above it and the fusion tab starts below it.
    EXPECT_DOUBLE_EQ(qr.end().x, w);
    EXPECT_DOUBLE_EQ(qr.size.x, QUEST_EDGE_THICKNESS);
    EXPECT_DOUBLE_EQ(qr.size.y, QUEST_EDGE_LENGTH);
    EXPECT_DOUBLE_EQ(qr.end().y, cy - EDGE_BTN_GAP);
    EXPECT_DOUBLE_EQ(fr.position.y, cy + EDGE_BTN_GAP);
    EXPECT_EQ(q->caption->text, "QUESTS");
    EXPECT_EQ(f->caption->text, "FUSIONS");
    EXPECT_NEAR(q->caption->rotation, -1.5707963, 1e-6);  // reads from bottom to top
}

// The HUD has to notice the changed flag by itself, since the test only writes to the profile and
// runs a frame. The build counter tells a real rebuild from tabs that merely look right.
TEST(EdgeTabs, QuestsUnlockedMidRunRebuildTheTabsOnTheNextFrame) {
    PanelRun env(false, false, 0);
    env.step();
    EXPECT_TRUE(env.tabs_of(env.holder()).empty());
    // Kept as a starting value, so the test does not depend on how many builds the setup needed.
    const int builds = env.hud().edge_tab_builds;
    env.save().quests_unlocked = true;
    env.step();
    EXPECT_EQ(env.hud().edge_tab_builds, builds + 1);
    ASSERT_EQ(env.tabs_of(env.holder()).size(), size_t(1));
    // Centred alone.
    env.gui().layout();
    const Rect r = env.tabs_of(env.holder())[0]->global_rect();
    // With one tab the middle of its rect lies on the centre line, whereas in a pair each tab
    // stands wholly on its own side of it.
    EXPECT_DOUBLE_EQ(r.position.y + r.size.y / 2, env.gui().visible_size().y / 2);
    env.step(3);
    EXPECT_EQ(env.hud().edge_tab_builds, builds + 1);  // nothing changed: no rebuild
}

// Walks one run through each thing that hides the tabs and returns to the visible state in
// between, so that each hidden check has a single cause.
TEST(EdgeTabs, HiddenOnThePlainScreenWhileSomethingElseIsShown) {
    PanelRun env(true, true, 0);
    env.with_test_menus();
    env.step();
    ASSERT_TRUE(env.holder()->is_visible());
    // This call toggles: the first one opens the menu and the second, below, closes it again.
    env.hud()._nav_toggle_velk();
    env.step();
    EXPECT_FALSE(env.holder()->is_visible()) << "a menu is open";
    env.hud()._nav_toggle_velk();
    env.step();
    EXPECT_TRUE(env.holder()->is_visible());
    env.hud()._toggle_quest_overlay();
    env.step();
    EXPECT_FALSE(env.holder()->is_visible()) << "a panel is open";
    // The quest panel has to be gone before the tier-bonus screen opens, or the next check could
    // pass because of the panel.
    env.hud()._close_tier_subpanels();
    env.open_tier_screen();
    EXPECT_FALSE(env.holder()->is_visible()) << "the tier-bonus screen is open";
    // Choosing a card ends the tier-bonus screen. The wait after it leaves time for the screen to
    // go before the tabs are expected back.
    env.tap(env.centre_of(env.tier_screen()->cards.front().get()));
    env.run_for(0.3);
    EXPECT_TRUE(env.holder()->is_visible());
    // Death is set directly on the game manager, with no end screen shown, so the flag alone must
    // hide the tabs on the next frame.
    env.gm().is_dead = true;
    env.step();
    EXPECT_FALSE(env.holder()->is_visible()) << "the player is dead";
}

// Mode 1 differs from the plain run screen here: the tabs that stay hidden during play are offered
// on the tier-bonus screen. Only mode 2 leaves them out.
TEST(EdgeTabs, TheTierBonusScreenCarriesThemInModesZeroAndOneOnly) {
    for (int64_t mode : {0, 1, 2}) {
        PanelRun env(true, true, mode);
        env.open_tier_screen();
        ASSERT_NE(env.tier_screen(), nullptr);
        EXPECT_EQ(env.tabs_of(env.tier_screen()).size(), mode == 2 ? size_t(0) : size_t(2)) << mode;
    }
}

// ---------------------------------------------------------------------------------------------
// Opening, switching and closing

TEST(SidePanels, ATabOpensItsPanelPausedAndTheOtherTabSwitches) {
    PanelRun env(true, true, 0);
    env.step();
    ASSERT_FALSE(env.tree.is_paused());
    env.tap(env.centre_of(env.tab_of(env.holder(), EdgeTab::Quest)));
    ASSERT_NE(env.quest_panel(), nullptr);
    EXPECT_TRUE(env.tree.is_paused());
    // Opened from the plain run the panel hangs directly under the HUD. Over the tier-bonus screen
    // its parent is that screen instead.
    EXPECT_EQ(env.quest_panel()->parent(), static_cast<Node*>(&env.hud()));
    // The panel carries the tabs too; its fusion tab switches panels.
    EdgeTabButton* ft = env.tab_of(env.quest_panel(), EdgeTab::Fusion);
    ASSERT_NE(ft, nullptr);
    env.run_for(0.1);
    env.click(env.centre_of(ft));
    env.step();
    // Switching frees the first panel, so the two are not open together. The pause must carry over
    // from one to the other, or the run would go on behind the new panel.
    EXPECT_FALSE(env.hud().quest_overlay().valid());
    ASSERT_NE(env.fusion_panel(), nullptr);
    EXPECT_TRUE(env.tree.is_paused());
    // Its own tab closes it and the run goes on.
    env.tap(env.centre_of(env.tab_of(env.fusion_panel(), EdgeTab::Fusion)), 1);  // a second finger
    env.step();
    EXPECT_FALSE(env.hud().fusion_overlay().valid());
    EXPECT_FALSE(env.tree.is_paused());
}

// Each way of pressing gets a fresh run, so focus, pad mode or touches left by one cannot help the
// next one pass.
TEST(SidePanels, TheReturnButtonClosesByTouchMouseKeyAndPad) {
    enum class How { Touch, SecondFinger, Mouse, Key, Pad };
    for (How how : {How::Touch, How::SecondFinger, How::Mouse, How::Key, How::Pad}) {
        PanelRun env;
        env.hud()._toggle_fusion_overlay();
        env.step();
        FusionPanel* p = env.fusion_panel();
        ASSERT_NE(p, nullptr);
        Button* ret = p->return_button.get();
        ASSERT_NE(ret, nullptr);
        EXPECT_EQ(ret->text, "Return");
        switch (how) {
            case How::Touch:
                env.tap(env.centre_of(ret));
                break;
            case How::SecondFinger:
                // The last argument is the touch index. A button that listened only to the first
                // finger would ignore this tap while another finger steers.
                env.tap(env.centre_of(ret), 2);
                break;
            case How::Mouse:
                env.click(env.centre_of(ret));
                break;
            case How::Key:
                // The Return button holds the keyboard focus from the opening.
                EXPECT_TRUE(ret->has_focus());
                env.key(keys::RETURN);
                break;
            case How::Pad:
                // The first pad press switches to pad mode and must not press anything. Only after
                // the wait is Return expected to be the default control with the focus, so that A
                // closes the panel without any navigation.
                env.pad(PadButton::DpadDown);  // enters pad mode
                env.run_for(0.5);
                EXPECT_EQ(env.services->get<PadInput>().default_control(), ret);
                EXPECT_TRUE(ret->has_focus());
                env.pad(PadButton::A);
                break;
        }
        // The overlay reference and the pause are read after a frame, when the closing has taken
        // effect for every kind of input.
        env.step();
        EXPECT_FALSE(env.hud().fusion_overlay().valid()) << int(how);
        EXPECT_FALSE(env.tree.is_paused()) << int(how);
    }
}

// Each condition is set alone, so either one must be enough to refuse both panels. The references
// are read at once, without a frame: a refused toggle creates nothing, not even for a moment.
TEST(SidePanels, RefusedWhileDeadOrOverTheEndScreen) {
    for (bool dead : {true, false}) {
        PanelRun env;
        if (dead)
            env.gm().is_dead = true;
        else
            env.hud().show_game_over();
        env.hud()._toggle_quest_overlay();
        env.hud()._toggle_fusion_overlay();
        EXPECT_FALSE(env.hud().quest_overlay().valid());
        EXPECT_FALSE(env.hud().fusion_overlay().valid());
    }
}

TEST(SidePanels, OverTheTierBonusScreenTheyStayInsideAndLeaveItPaused) {
    PanelRun env;
    env.open_tier_screen();
    TierBonusScreen* s = env.tier_screen();
    ASSERT_NE(s, nullptr);
    env.tap(env.centre_of(env.tab_of(s, EdgeTab::Quest)));
    ASSERT_NE(env.quest_panel(), nullptr);
    // As a child of the tier-bonus screen the panel lies inside it, and closing the panel leaves
    // the screen and its offer in place.
    EXPECT_EQ(env.quest_panel()->parent(), static_cast<Node*>(s));
    // The pad's back/ban button is the panel's while it is open: it closes the panel and ban
    // mode stays off.
    env.gm().bans_remaining = 3;
    // There are bans left, so B could switch ban mode on if the press reached the screen. With
    // none left, an unchanged flag would prove nothing.
    const bool ban_before = s->ban_mode;
    env.pad(PadButton::B);
    env.step();
    EXPECT_EQ(s->ban_mode, ban_before);
    EXPECT_FALSE(env.hud().quest_overlay().valid());
    // The pause belongs to the tier-bonus screen, which is still open. Closing the panel must not
    // resume the run as it does on the plain screen.
    EXPECT_TRUE(env.tree.is_paused());
    // And its Return button closes it too.
    env.tap(env.centre_of(env.tab_of(env.tier_screen(), EdgeTab::Quest)));
    ASSERT_NE(env.quest_panel(), nullptr);
    env.tap(env.centre_of(env.quest_panel()->return_button.get()));
    env.step();
    EXPECT_FALSE(env.hud().quest_overlay().valid());
    EXPECT_TRUE(env.tree.is_paused());
    EXPECT_TRUE(env.hud().tier_bonus_overlay().valid());
    // A new offer frees an open panel before its own screen opens; the pause holds.
    env.tap(env.centre_of(env.tab_of(env.tier_screen(), EdgeTab::Fusion)));
    // A second reference to the same panel, held by the test. It shows that the new offer really
    // frees the node, and that the HUD has not merely dropped its own reference.
    NodeRef<FusionPanel> panel = env.hud().fusion_overlay();
    ASSERT_TRUE(panel.valid());
    env.open_tier_screen();
    EXPECT_FALSE(env.hud().fusion_overlay().valid());
    EXPECT_FALSE(panel.valid());
    EXPECT_TRUE(env.tree.is_paused());
}

// Follows the focus through the whole trip: from the cards to a tab, into the panel, onto its
// Return button and back to the cards. If the focus were lost at any point, a pad player would be
// stuck on a paused screen.
TEST(SidePanels, ThePadReachesATabOfTheTierScreenAndComesBackToItsFirstCard) {
    PanelRun env;
    env.open_tier_screen();
    TierBonusScreen* s = env.tier_screen();
    ASSERT_NE(s, nullptr);
    env.pad(PadButton::DpadDown);  // pad mode
    env.run_for(0.5);
    // From the cards, right goes to the tabs on the edge; accept opens that tab's panel.
    for (int i = 0; i < 4 && !dynamic_cast<EdgeTabButton*>(env.gui().focus_owner()); ++i)
        env.pad(PadButton::DpadRight);
    // Either tab may get the focus first, depending on where the move to the right lands, so the
    // test notes which one it is and checks the matching panel. At most four presses are tried
    // before it fails.
    auto* tab = dynamic_cast<EdgeTabButton*>(env.gui().focus_owner());
    ASSERT_NE(tab, nullptr);
    const bool quest = tab->tab == EdgeTab::Quest;
    env.pad(PadButton::A);
    ASSERT_TRUE(quest ? env.hud().quest_overlay().valid() : env.hud().fusion_overlay().valid());
    env.run_for(0.2);
    Button* ret =
        quest ? env.quest_panel()->return_button.get() : env.fusion_panel()->return_button.get();
    EXPECT_TRUE(ret->has_focus());
    env.pad(PadButton::A);
    EXPECT_FALSE(env.hud().quest_overlay().valid() || env.hud().fusion_overlay().valid());
    EXPECT_TRUE(env.tree.is_paused());
    env.run_for(0.3);
    // The tab that opened the panel does not get the focus back. It goes to the first card, so the
    // next press of A is about the offer.
    EXPECT_EQ(env.gui().focus_owner(), s->cards.front()->get_node("CardButton"));
}

// The menu opens while the quest panel is already up, so two things want the pause. Closing the
// panel may release it only if nothing else still needs it.
TEST(SidePanels, ClosingWithAMenuOpenKeepsThePause) {
    PanelRun env;
    env.with_test_menus();
    env.hud()._toggle_quest_overlay();
    env.hud()._nav_toggle_velk();
    // A value of 0 or more means a menu is open. Without this check the test could pass or fail
    // for want of a menu.
    ASSERT_GE(env.hud()._get_active_menu(), 0);
    env.hud()._close_tier_subpanels();
    EXPECT_FALSE(env.hud().quest_overlay().valid());
    EXPECT_TRUE(env.tree.is_paused());
}

TEST(SidePanels, WideLayoutPinsThePanelToTheColumnAndTheTabsToTheEdge) {
    PanelRun env;
    env.services->get<Display>().resize(1600, 900);
    env.step();
    env.hud()._toggle_quest_overlay();
    env.step();
    // The positions below hold for the wide layout only, so the test stops here if the new size
    // did not switch to it.
    ASSERT_TRUE(env.services->get<UIUtils>().is_wide_layout());
    QuestPanel* p = env.quest_panel();
    ASSERT_NE(p, nullptr);
    const double w = env.gui().visible_size().x;
    const Rect list = p->list->global_rect();
    // The column is 540 wide and centred. With a visible width of 1600 it runs from 530 to 1070,
    // so the list starts at 542 with its margin of 12 and ends at 1070 less the strip kept for the
    // tabs.
    EXPECT_NEAR(list.position.x, (w - 540) / 2 + 12, 0.5);
    EXPECT_NEAR(list.end().x, (w + 540) / 2 - SIDE_TAB_STRIP, 0.5);
    const Rect ret = p->return_button->global_rect();
    EXPECT_NEAR(ret.position.x + ret.size.x / 2, w / 2, 0.5);
    EdgeTabButton* tab = env.tab_of(p, EdgeTab::Quest);
    ASSERT_NE(tab, nullptr);
    // The tab and the background use the full width, not the column: the tab stays at the screen's
    // edge and the background covers both sides.
    EXPECT_NEAR(tab->global_rect().end().x, w, 0.5);
    EXPECT_NEAR(p->background->global_rect().size.x, w, 0.5);
}

// ---------------------------------------------------------------------------------------------
// Quest panel

TEST(QuestPanelRun, OpeningChecksTheResetAndListsTheNewDaysQuests) {
    PanelRun env;
    env.save().daily_quest_ids = {"kill_enemies"};
    env.save().daily_quest_progress = {{"kill_enemies", 120}};
    // The stored day is what makes the list stale. The progress of 120 is there to be thrown away,
    // as it must not carry over to a quest of the same id in the new list.
    env.save().daily_quest_date = "2020-01-01";  // an old day
    env.save().quest_sub_tab = 0;
    env.hud()._toggle_quest_overlay();
    QuestPanel* p = env.quest_panel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(env.save().daily_quest_date, env.quests()._get_utc_date_string());
    EXPECT_EQ(env.save().daily_quest_ids.size(), size_t(DAILY_QUEST_COUNT));
    ASSERT_EQ(p->quest_rows.size(), size_t(DAILY_QUEST_COUNT));
    // Targets differ between quests, so only the part before them is compared. A leftover progress
    // of 120 would start with "120 " and fail.
    for (const auto& r : p->quest_rows) EXPECT_EQ(r.bar_text->text.substr(0, 4), "0 / ") << r.id;
    EXPECT_TRUE(p->bonus_row.row.valid());
}

TEST(QuestPanelRun, RowsShowNameTargetProgressAndWhatCanBeCollected) {
    PanelRun env;
    env.set_daily({"kill_enemies", "use_dash", "fuse_attack", "launch_runs"});
    // One value above its target, one below, one missing and one exactly on it. The missing entry
    // for fuse_attack has to read as 0.
    env.save().daily_quest_progress = {{"kill_enemies", 750}, {"use_dash", 7}, {"launch_runs", 3}};
    env.save().daily_quest_collected = {{"launch_runs", true}};
    env.save().quest_sub_tab = 0;
    env.hud()._toggle_quest_overlay();
    QuestPanel* p = env.quest_panel();
    ASSERT_NE(p, nullptr);
    // Built from the quest manager's own amount and the game's number format, so a change of the
    // reward does not break the test.
    const std::string reward =
        "+" + GameManager::fmt(double(env.quests().get_daily_quest_reward())) + " End.";
    // One expected row. A null `side` does not mean an empty side: without a button the label
    // there shows the reward still to be earned, or "Collected" once it has been paid.
    struct Want {
        const char* name;
        const char* bar;
        bool complete;
        const char* side;  // the text at the bar's right
        bool button;
    } want[] = {
        {"Kill 500 enemies", "500 / 500", true, nullptr, true},  // capped at the target
        {"Use dash 20 times", "7 / 20", false, nullptr, false},
        {"Fuse 1 attack(s)", "0 / 1", false, nullptr, false},
        {"Launch 3 run(s)", "3 / 3", true, "Collected", false},
    };
    ASSERT_EQ(p->quest_rows.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const auto& r = p->quest_rows[i];
        const Want& w = want[i];
        EXPECT_EQ(r.name->text, w.name);
        EXPECT_EQ(r.bar_text->text, w.bar);
        // Yellow marks a quest as complete, whether or not it has been collected, so the
        // launch_runs row is yellow although it has no button.
        EXPECT_TRUE(velk::testing::near(r.name->font_color,
                                        w.complete ? UIUtils::YELLOW : UIUtils::LIGHT_TEXT, 0.01))
            << i;
        EXPECT_TRUE(velk::testing::near(r.bar->style_fill.bg_color,
                                        w.complete ? UIUtils::YELLOW : Color{0.5, 0.45, 0.15, 1},
                                        0.01))
            << i;
        EXPECT_EQ(r.collect.valid(), w.button) << i;
        if (w.button) {
            EXPECT_EQ(r.collect->text, reward);
        } else if (auto* l = dynamic_cast<Label*>(r.side.get())) {
            EXPECT_EQ(l->text, w.side ? w.side : reward) << i;
        }
    }
    // The weekly list: ten times the daily target.
    env.save().weekly_quest_ids = {"kill_enemies"};
    env.save().weekly_quest_progress = {{"kill_enemies", 750}};
    env.tap(env.centre_of(p->weekly_btn.get()));
    EXPECT_EQ(env.save().quest_sub_tab, 1);
    ASSERT_EQ(p->quest_rows.size(), size_t(1));
    EXPECT_EQ(p->quest_rows[0].name->text, "Kill 5000 enemies");
    // The same progress of 750 that was capped at 500 in the daily row is under the weekly target
    // of 5000, so it appears as it is.
    EXPECT_EQ(p->quest_rows[0].bar_text->text, "750 / 5000");
    EXPECT_TRUE(
        velk::testing::near(p->weekly_btn->style_normal.bg_color, {0.3, 0.28, 0.12, 1}, 0.01));
    EXPECT_TRUE(
        velk::testing::near(p->daily_btn->style_normal.bg_color, UIUtils::BUTTON_NORMAL, 0.01));
    // Only the beginning is compared, because the time left depends on the clock of the run.
    EXPECT_EQ(p->countdown->text.rfind("Weekly reset in", 0), 0u);
}

TEST(QuestPanelRun, CollectPaysOnceWithOneBurst) {
    struct Case {
        const char* what;
        bool complete, collected;
        bool pays;
    } cases[] = {
        {"complete", true, false, true},
        {"not complete", false, false, false},
        {"already collected", true, true, false},
    };
    for (const Case& c : cases) {
        PanelRun env;
        env.set_daily({"use_dash"});
        if (c.complete) env.complete("use_dash");
        if (c.collected) env.save().daily_quest_collected["use_dash"] = true;
        // Starts from zero, so the balance afterwards is exactly what was paid.
        env.save().endergy = 0.0;
        env.save().quest_sub_tab = 0;
        env.hud()._toggle_quest_overlay();
        QuestPanel* p = env.quest_panel();
        ASSERT_NE(p, nullptr) << c.what;
        const double reward = double(env.quests().get_daily_quest_reward());
        // Null when the row offers no button. In that case the collect method is called directly
        // below, which shows that the method itself refuses and that the rule does not rest on the
        // button being absent.
        Button* b = p->quest_rows[0].collect.get();
        EXPECT_EQ(b != nullptr, c.pays) << c.what;
        if (b)
            env.tap(env.centre_of(b));
        else
            p->collect_quest("use_dash", false, nullptr);
        EXPECT_DOUBLE_EQ(env.save().endergy.value(), c.pays ? reward : 0.0) << c.what;
        EXPECT_EQ(p->bursts, c.pays ? 1 : 0) << c.what;
        // A second press on the paid button pays nothing and shows no burst.
        p->collect_quest("use_dash", false, b);
        EXPECT_DOUBLE_EQ(env.save().endergy.value(), c.pays ? reward : 0.0) << c.what;
        EXPECT_EQ(p->bursts, c.pays ? 1 : 0) << c.what;
        // A completed quest ends as "Collected" in both cases, whether it was paid just now or
        // before the opening.
        if (c.complete) {
            auto* side = dynamic_cast<Label*>(p->quest_rows[0].side.get());
            ASSERT_NE(side, nullptr) << c.what;
            EXPECT_EQ(side->text, "Collected");
        }
        // Long enough for the burst to end and remove itself; one left behind would still be found
        // under this name.
        env.run_for(0.7);
        EXPECT_EQ(p->get_node("CollectBurst"), nullptr) << "the burst is gone";
    }
}

// At the cap the payment cannot raise the balance, so no burst is shown. The quest must still
// count as collected and its button must go, or the player could press it again and again without
// any effect.
TEST(QuestPanelRun, ACollectAtTheEndergyCapStillShowsTheQuestCollected) {
    PanelRun env;
    env.set_daily({"use_dash"});
    env.complete("use_dash");
    env.save().endergy = SaveManager::ENDERGY_MAX;
    env.save().quest_sub_tab = 0;
    env.hud()._toggle_quest_overlay();
    QuestPanel* p = env.quest_panel();
    ASSERT_TRUE(p->quest_rows[0].collect.valid());
    env.tap(env.centre_of(p->quest_rows[0].collect.get()));
    EXPECT_EQ(p->bursts, 0);
    EXPECT_FALSE(p->quest_rows[0].collect.valid());
    EXPECT_EQ(static_cast<Label*>(p->quest_rows[0].side.get())->text, "Collected");
}

TEST(QuestPanelRun, TheCompletionBonusOpensAtFiveAndPaysOnce) {
    struct Case {
        // How many of the six quests are completed. Six is one more than the threshold, which lets
        // the table check the count on both sides of five and above it.
        int complete;
        bool collected;
        const char* bar;
        bool button;
        const char* side;  // nullptr: the grey reward
    } cases[] = {
        {4, false, "4/5 quests", false, nullptr},
        {5, false, "5/5 quests", true, nullptr},
        {6, false, "5/5 quests", true, nullptr},  // capped at the threshold
        {6, true, "5/5 quests", false, "Collected"},
    };
    const std::vector<std::string> six = {"kill_enemies", "use_dash",   "fuse_attack",
                                          "launch_runs",  "choose_dmg", "choose_res"};
    for (const Case& c : cases) {
        PanelRun env;
        env.set_daily(six);
        for (int i = 0; i < c.complete; ++i) env.complete(six[size_t(i)]);
        // Set before the opening, so the row must read the stored state and not only follow a
        // press made in the panel.
        env.save().daily_quest_bonus_collected = c.collected;
        env.save().endergy = 0.0;
        env.save().quest_sub_tab = 0;
        env.hud()._toggle_quest_overlay();
        QuestPanel* p = env.quest_panel();
        ASSERT_NE(p, nullptr);
        const auto& b = p->bonus_row;
        EXPECT_EQ(b.bar_text->text, c.bar) << c.complete;
        EXPECT_TRUE(velk::testing::near(
            b.bar->style_fill.bg_color,
            c.complete >= 5 ? UIUtils::YELLOW : Color{0.5, 0.45, 0.15, 1}, 0.01))
            << c.complete;
        // Five completed quests open the button, but they need not be collected: none of them has
        // been paid here.
        EXPECT_EQ(b.collect.valid(), c.button) << c.complete;
        const std::string reward =
            "+" + GameManager::fmt(double(env.quests().get_daily_bonus_reward())) + " End.";
        if (!c.button) {
            EXPECT_EQ(static_cast<Label*>(b.side.get())->text, c.side ? c.side : reward);
            // The rest of the loop is about paying, which these cases have no button for.
            continue;
        }
        EXPECT_DOUBLE_EQ(b.collect->custom_minimum_size.y, 30);
        env.click(env.centre_of(b.collect.get()));  // the mouse, where the quest rows take taps
        // The balance equals the bonus alone. Completing the quests has paid nothing by itself,
        // and taking the bonus does not collect their rewards along with it.
        EXPECT_DOUBLE_EQ(env.save().endergy.value(), double(env.quests().get_daily_bonus_reward()));
        EXPECT_EQ(p->bursts, 1);
        EXPECT_TRUE(env.save().daily_quest_bonus_collected);
        // Called directly, because the button may no longer be there. The collected flag in the
        // profile must stop a second payment.
        p->collect_bonus(false, nullptr);
        EXPECT_DOUBLE_EQ(env.save().endergy.value(), double(env.quests().get_daily_bonus_reward()));
        EXPECT_EQ(p->bursts, 1);
        EXPECT_EQ(static_cast<Label*>(p->bonus_row.side.get())->text, "Collected");
    }
}

TEST(QuestPanelRun, AnEmptyListShowsOnlyThreeDots) {
    PanelRun env;
    env.set_daily({});
    env.save().quest_sub_tab = 0;
    env.hud()._toggle_quest_overlay();
    QuestPanel* p = env.quest_panel();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->empty_line.valid());
    EXPECT_EQ(p->empty_line->text, "...");
    EXPECT_TRUE(p->quest_rows.empty());
    EXPECT_FALSE(p->bonus_row.row.valid());
    env.step();
    // The line with the dots is the only control in the container, so no empty bonus row or spacer
    // is left next to it.
    EXPECT_EQ(child_controls(p->rows.get()).size(), size_t(1));
}

TEST(QuestPanelRun, TheSubTabChoiceIsSavedAndKeptForTheNextOpening) {
    PanelRun env;
    env.set_daily({"use_dash"});
    // Two weekly quests against one daily quest, so the number of rows at the end tells which list
    // the panel opened on.
    env.save().weekly_quest_ids = {"kill_bosses", "use_dash"};
    env.save().quest_sub_tab = 0;
    env.hud()._toggle_quest_overlay();
    env.click(env.centre_of(env.quest_panel()->weekly_btn.get()));
    EXPECT_EQ(env.save().quest_sub_tab, 1);
    env.hud()._toggle_quest_overlay();
    env.step();
    EXPECT_FALSE(env.hud().quest_overlay().valid());
    // Read back from the saved profile: the choice is on disk.
    env.save().flush();
    SaveManager& s = env.save();
    // Overwrites the value in memory, so the 1 read after loading can only come from the saved
    // file.
    s.quest_sub_tab = 0;
    ASSERT_TRUE(s.load_data());
    EXPECT_EQ(s.quest_sub_tab, 1);
    env.hud()._toggle_quest_overlay();
    ASSERT_NE(env.quest_panel(), nullptr);
    EXPECT_TRUE(env.quest_panel()->weekly());
    EXPECT_EQ(env.quest_panel()->quest_rows.size(), size_t(2));
}

// ---------------------------------------------------------------------------------------------
// Fusion panel

TEST(FusionListing, AvailabilityFollowsTheProfileFlagsDownTheChain) {
    PanelRun env;
    SaveManager& s = env.save();
    all_attack_flags(s, true);
    struct Case {
        const char* what;
        // The change applied to a profile that has every flag on, so each case states only what it
        // takes away.
        std::function<void(SaveManager&)> set;
        std::vector<std::string> hidden, shown;
    } cases[] = {
        {"every flag on",
         [](SaveManager&) {},
         {},
         {"radiation", "irradiation", "cardinal", "fractal", "nef_arme"}},
        {"ray locked",
         [](SaveManager& p) { p.ray_unlocked = false; },
         {"radiation", "cardinal", "constellation", "helios", "irradiation"},
         {"croix", "citadelle", "bastion"}},
        {"rebond locked",
         [](SaveManager& p) { p.rebond_unlocked = false; },
         {"nef_arme", "stase", "knock", "fractal"},
         {"bastion", "radiation"}},
        {"every flag off",
         [](SaveManager& p) { all_attack_flags(p, false); },
         {"nef_arme", "radiation", "barrage", "impact", "fractal", "maelstrom"},
         {"bastion", "citadelle", "eclat", "barre", "croix", "laser"}},
    };
    for (const Case& c : cases) {
        // Restores every flag first, since all cases share one profile and the lock of one would
        // otherwise reach into the next.
        all_attack_flags(s, true);
        c.set(s);
        // Nothing is owned and no stat is collected, so a fusion can be absent only because it is
        // unavailable. The three groups are joined below, as it does not matter here which one a
        // fusion falls into.
        const FusionListing l = fusion_listing(s, {}, {});
        std::vector<std::string> all = results(l.ready);
        for (auto& v : {results(l.partial), results(l.empty)})
            all.insert(all.end(), v.begin(), v.end());
        for (const std::string& h : c.hidden) EXPECT_FALSE(has(all, h)) << c.what << ": " << h;
        for (const std::string& h : c.shown) EXPECT_TRUE(has(all, h)) << c.what << ": " << h;
    }
    // The plain attacks without a flag are always available.
    EXPECT_TRUE(fusion_attack_available(s, "cone"));
    // Set explicitly so these checks do not depend on which case ran last. Radiation is refused
    // through ray alone, which shows that the lock passes from an ingredient on to its result.
    s.ray_unlocked = false;
    EXPECT_FALSE(fusion_attack_available(s, "ray"));
    EXPECT_FALSE(fusion_attack_available(s, "radiation"));
}

TEST(FusionListing, GroupsLookAtTheCollectedStatsOnly) {
    PanelRun env;
    SaveManager& s = env.save();
    all_attack_flags(s, true);
    // `ready` and `partial` name examples, not whole groups. In the first case fusions are ready
    // with no stat collected. Citadelle moves through the groups: crit_chance alone makes it
    // partial, and adding proj_size makes it ready.
    struct Case {
        const char* what;
        std::vector<std::string> owned, collected;
        std::vector<std::string> ready, partial;  // among the listed
        std::vector<std::string> absent;
    } cases[] = {
        {"no stat collected",
         {},
         {},
         {"bastion", "nef_arme", "astral", "sentinelle", "barre", "tempete", "rafale", "fractal",
          "maelstrom"},
         {},
         {}},
        {"crit chance collected", {}, {"crit_chance"}, {"cardinal"}, {"citadelle"}, {}},
        {"both of citadelle's",
         {},
         {"proj_size", "crit_chance"},
         {"citadelle", "radiation"},
         {"nova", "irradiation"},
         {}},
        {"owned results are left out",
         {"bastion", "eclat"},
         {"damage"},
         {"laser"},
         {"irradiation"},
         {"bastion", "eclat"}},
    };
    for (const Case& c : cases) {
        // The groups hold pointers into the one recipe table, so comparing neighbouring pointers
        // further down is enough to check that table order is kept.
        const FusionListing l = fusion_listing(s, c.owned, c.collected);
        const auto ready = results(l.ready), partial = results(l.partial), empty = results(l.empty);
        for (const auto& r : c.ready) EXPECT_TRUE(has(ready, r)) << c.what << ": " << r;
        for (const auto& r : c.partial) EXPECT_TRUE(has(partial, r)) << c.what << ": " << r;
        for (const auto& r : c.absent)
            EXPECT_FALSE(has(ready, r) || has(partial, r) || has(empty, r)) << c.what << ": " << r;
        // Every flag is on, so each recipe is either owned or in exactly one group, and the sizes
        // add up to the whole table. A recipe listed twice or dropped would upset the sum. The
        // owned ids must therefore be fusion results.
        EXPECT_EQ(ready.size() + partial.size() + empty.size() + c.owned.size(),
                  attack_fusions().size())
            << c.what;
        // Table order inside each group.
        for (const auto* g : {&l.ready, &l.partial, &l.empty})
            for (size_t i = 1; i < g->size(); ++i) EXPECT_LT((*g)[i - 1], (*g)[i]) << c.what;
    }
    // A stat that is named twice counts once and keeps its first place, so proj_size, crit_chance,
    // proj_size gives two entries. Otherwise a row would show the same badge twice.
    EXPECT_EQ(fusion_required_stats({"x", {"a"}, {"proj_size", "crit_chance", "proj_size"}}),
              (std::vector<std::string>{"proj_size", "crit_chance"}));
}

TEST(FusionPanelRun, RowsShowRecipesOnlyOnceMadeAndBadgesByCollectedStat) {
    PanelRun env;
    all_attack_flags(env.save(), true);
    // Discovery comes from this list of fusions made at some time, not from the attacks of the
    // current run. Citadelle is therefore known here although the run does not own it.
    env.save().ever_fused_ids = {"citadelle"};
    // One of the two stats citadelle needs, which puts it into the middle group and gives its row
    // one badge of each colour.
    env.gm().collected_major_stats = {"crit_chance"};
    env.hud()._toggle_fusion_overlay();
    FusionPanel* p = env.fusion_panel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->title->text, "Fusions");
    // The groups in order, with their header colours.
    ASSERT_EQ(p->headers.size(), size_t(3));
    EXPECT_EQ(p->headers[0]->text, "Exploration bonuses collected");
    EXPECT_TRUE(velk::testing::near(p->headers[0]->font_color, UIUtils::YELLOW, 0.01));
    EXPECT_EQ(p->headers[1]->text, "Exploration bonuses incomplete");
    EXPECT_EQ(p->headers[2]->text, "No exploration bonuses");
    EXPECT_TRUE(velk::testing::near(p->headers[2]->font_color, {0.6, 0.6, 0.6, 1}, 0.01));
    // These point into the panel's own list, so they are good only as long as the panel does not
    // rebuild its rows.
    const FusionPanel::Row* cit = nullptr;
    const FusionPanel::Row* hidden = nullptr;
    for (const auto& r : p->listed) {
        if (r.result == "citadelle") cit = &r;
        if (r.result == "eclat") hidden = &r;
    }
    ASSERT_TRUE(cit && hidden);
    EXPECT_EQ(cit->group, FusionGroup::Partial);
    EXPECT_TRUE(cit->discovered);
    EXPECT_EQ(cit->name->text, env.hud().t("ATK_CITADELLE"));
    ASSERT_EQ(cit->badges.size(), size_t(2));
    // One badge for each required stat: the missing one has a grey border, the collected one a
    // yellow border.
    struct Badge {
        const char* text;
        Color border;
    } badges[] = {{"SIZE", {0.45, 0.45, 0.45, 1}}, {"CRIT", UIUtils::YELLOW}};
    for (size_t i = 0; i < 2; ++i) {
        auto* l = static_cast<Label*>(cit->badges[i]->get_node("Text"));
        EXPECT_EQ(l->text, badges[i].text);
        EXPECT_TRUE(velk::testing::near(cit->badges[i]->style.border_color, badges[i].border, 0.01))
            << i;
    }
    EXPECT_NE(cit->row->find_child("Requires"), nullptr);
    // Never made: "?", two "???" lines, no requirements.
    EXPECT_FALSE(hidden->discovered);
    EXPECT_EQ(hidden->name->text, "???");
    EXPECT_NE(hidden->row->find_child("Hidden"), nullptr);
    EXPECT_NE(hidden->row->find_child("Unknown"), nullptr);
    EXPECT_EQ(hidden->row->find_child("Requires"), nullptr);
    EXPECT_TRUE(hidden->badges.empty());
}

// Unlike an empty quest list, which shows a line of dots, an empty fusion list adds nothing at all
// to the container, not even a group header.
TEST(FusionPanelRun, NothingLeftToListShowsOnlyTitleReturnAndTabs) {
    PanelRun env;
    all_attack_flags(env.save(), false);
    // Owning every fusion that stays displayable leaves nothing.
    for (const FusionRecipe& r : attack_fusions()) env.gm().unlocked_attacks.push_back(r.result);
    env.hud()._toggle_fusion_overlay();
    FusionPanel* p = env.fusion_panel();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->listed.empty());
    EXPECT_TRUE(p->headers.empty());
    EXPECT_TRUE(child_controls(p->rows.get()).empty());
    // The panel must still offer a way out when it has nothing to list, or the run would stay
    // paused behind it.
    EXPECT_TRUE(p->return_button.valid());
    EXPECT_EQ(env.tabs_of(p).size(), size_t(2));
}
