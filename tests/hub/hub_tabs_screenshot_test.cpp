// Headless pictures of the hub's quests, bestiary and options tabs, kept in docs/.
#include <gtest/gtest.h>

#include <cmath>

#include "hub/hub_fixture.h"
#include "hub/options_tab.h"
#include "hub/quests_tab.h"
#include "support/color_near.h"
#include "rules/meta_rules.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HubEnv;

namespace {
using velk::testing::count_near;
bool near_rgb(Color a, Color b, double tol) { return velk::testing::near(a, b, tol); }
// The path leads into the source tree, so a run puts its pictures there, not in the build folder.
std::string doc(const char* name) { return std::string(VELK_SOURCE_DIR) + "/docs/" + name; }
}  // namespace

TEST(HubTabsScreenshots, TheQuestsTabWithACollectableQuestAndTheBonusBar) {
    HubEnv env;
    env.save().quests_unlocked = true;
    env.save().simulations_completed = 1;
    // Set before the hub opens so that the countdown text is fixed: 24:00:00 less 13:25:10 leaves
    // 10:34:50.
    env.clock().set_unix_time(1767225600.0 + 13 * 3600 + 25 * 60 + 10);  // 13:25:10 UTC
    HubScreen& hub = env.open();
    const auto& ids = env.save().daily_quest_ids;
    // The indices below need the six daily quests, so the test stops here if the list has another
    // length.
    ASSERT_EQ(ids.size(), 6u);
    Quests& q = env.services->get<MetaRules>().meta().quests;
    // Three states side by side: the first quest is complete and waiting, the second complete and
    // already collected, the third half way. They are written before the tab is pressed, and the
    // press and the steps after it bring the rows up to date.
    env.save().daily_quest_progress[ids[0]] = q.get_quest_target(ids[0], false);
    env.save().daily_quest_progress[ids[1]] = q.get_quest_target(ids[1], false);
    env.save().daily_quest_collected[ids[1]] = true;
    env.save().daily_quest_progress[ids[2]] = q.get_quest_target(ids[2], false) / 2;
    hub._on_tab_pressed(HubScreen::Tab::QUESTS);
    env.step(3);
    PixelImage img = env.shot(doc("hub-quests.png"));
    ASSERT_FALSE(img.empty());
    QuestsTab* tab = hub._quests_tab.get();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->countdown->text, "Resets in 10:34:50");
    // The first quest's collect button is yellow, the second reads Collected.
    Button* collect = tab->rows.quests[0].collect.get();
    ASSERT_NE(collect, nullptr);
    EXPECT_GT(count_near(img, collect->global_rect(), UIUtils::YELLOW, 0.08), 300);
    EXPECT_EQ(tab->rows.quests[0].name->font_color, UIUtils::YELLOW);
    // A collected quest has no button at all, so the handle is empty instead of pointing to a
    // hidden button.
    EXPECT_FALSE(tab->rows.quests[1].collect.valid());
    // The daily sub-tab wears the selected look's yellow border.
    const Rect daily = tab->daily_btn->global_rect();
    // One pixel is enough for the border: the middle of the top edge, where no text can be hit.
    EXPECT_TRUE(near_rgb(img.at(int(daily.position.x + daily.size.x / 2), int(daily.position.y)),
                         UIUtils::YELLOW, 0.1));
    // Every row stays inside the phone column.
    for (const QuestRow& r : tab->rows.quests) {
        const Rect rr = r.row->global_rect();
        EXPECT_GE(rr.position.x, 0);
        // 540 is the width of the column. Both edges are checked, so a row that is too wide fails
        // even when it starts at 0.
        EXPECT_LE(rr.position.x + rr.size.x, 540);
    }
}

TEST(HubTabsScreenshots, TheBestiaryTabHostsTheCodexWithoutItsCloseButton) {
    HubEnv env;
    env.save().simulations_completed = 1;
    HubScreen& hub = env.open();
    hub._on_tab_pressed(HubScreen::Tab::BESTIARY);
    env.step(3);
    PixelImage img = env.shot(doc("hub-bestiary.png"));
    ASSERT_FALSE(img.empty());
    Node* codex = hub.find_child("BestiaryTabContent", true);
    ASSERT_NE(codex, nullptr);
    // The search starts at the codex node, so a button elsewhere in the hub cannot affect the
    // result.
    EXPECT_EQ(velk::test::find_button(codex, "Return"), nullptr);
    // Its sub-tab buttons at the top, the tab bar still reachable below.
    Button* tiers = velk::test::find_button(codex, "Tiers");
    ASSERT_NE(tiers, nullptr);
    EXPECT_LT(tiers->global_rect().position.y, 80);
    // The bestiary is the second tab. The sample lies one pixel in from the button's left edge, at
    // half its height, so it hits the border and not the caption.
    const Rect bar = hub._tab_buttons[1]->global_rect();
    EXPECT_TRUE(near_rgb(img.at(int(bar.position.x + 1), int(bar.position.y + bar.size.y / 2)),
                         UIUtils::YELLOW, 0.1));
}

TEST(HubTabsScreenshots, TheOptionsTabWithOneSectionFolded) {
    HubEnv env;
    HubScreen& hub = env.open();
    hub._on_tab_pressed(HubScreen::Tab::OPTIONS);
    env.step(2);
    OptionsTab* tab = hub._options_tab.get();
    ASSERT_NE(tab, nullptr);
    // The fold goes through a tap on the header, after two steps have put the tab on the screen.
    // The other sections are left open for comparison.
    env.tap(tab->sections["OPT_SEC_INTERFACE"].header.get());
    env.step(3);
    PixelImage img = env.shot(doc("hub-options.png"));
    ASSERT_FALSE(img.empty());
    EXPECT_FALSE(tab->sections["OPT_SEC_INTERFACE"].content->is_visible());
    EXPECT_EQ(tab->sections["OPT_SEC_INTERFACE"].header->text, "Interface  ▸");
    EXPECT_EQ(tab->sections["OPT_SEC_CONTROLS"].header->text, "Controls  ▾");
    // The open section's rows show; the folded header's yellow title is drawn.
    const Rect h = tab->sections["OPT_SEC_INTERFACE"].header->global_rect();
    // Letters have soft edges, so the check counts pixels close to yellow instead of looking at a
    // single point.
    EXPECT_GT(count_near(img, h, UIUtils::YELLOW, 0.1), 40);
    Button* joystick = tab->buttons["JOYSTICK"].get();
    ASSERT_NE(joystick, nullptr);
    // Measured from the bottom edge of the folded header, so the button may not overlap it.
    EXPECT_GT(joystick->global_rect().position.y, h.position.y + h.size.y);
    // Click is the current control mode: its yellow border.
    const Rect click = tab->buttons["CLICK"]->global_rect();
    EXPECT_TRUE(near_rgb(img.at(int(click.position.x + click.size.x / 2), int(click.position.y)),
                         UIUtils::YELLOW, 0.1));
}
