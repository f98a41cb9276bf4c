// The metacoin counter and the "CODE ALTERATION" menu: every row's title, level line,
// description and button at the levels that matter, the balance lock, the purchase that keeps
// the scroll, and the counter's rules.
#include <gtest/gtest.h>

#include "engine/ui/scroll_container.h"
#include "hub/hub_fixture.h"
#include "hub/hub_collector.h"
#include "hub/metacoin_menu.h"
#include "hub/story_replays.h"
#include "text/tr.h"

using namespace velk;
using velk::test::find_button;
using velk::test::HubEnv;

namespace {

// Test fixture that seeds the save before the hub exists: the constructor writes the hells met and
// the balance, and the hub is built only by open(). The tests therefore call open() before
// reaching for menu(), which goes through the live hub.
struct MetacoinHub {
    HubEnv env;
    explicit MetacoinHub(std::vector<int64_t> hells = {6}, int64_t coins = 0) {
        env.save().dev_hells_met = std::move(hells);
        env.save().metacoins = coins;
    }
    HubScreen& open() { return env.open(); }
    MetacoinMenu& menu() { return env.hub().metacoins(); }
    // Writes the level into the save first, because the plan is worked out from the saved level.
    // The level stays there afterwards, so a menu shown later in the same test sees it too; the
    // balance lock test relies on that.
    MetacoinMenu::RowPlan row(const std::string& id, int64_t level) {
        env.save().metacoin_upgrades[id] = level;
        // The eight stat ids are built by stat_row, everything else by named_row. A new stat has
        // to be listed here, or its plan is asked of the wrong builder.
        return id == "attack_speed" || id == "size" || id == "damage" || id == "crit_chance" ||
                       id == "crit_damage" || id == "resilience" || id == "hp_percent" ||
                       id == "xp_bonus"
                   ? menu().stat_row(id)
                   : menu().named_row(id);
    }
};

}  // namespace

TEST(MetacoinMenu, TheRowsSayWhatEachLevelGives) {
    // The balance is zero on purpose: a plan's cost is the price of the next level, whether or not
    // the player can pay it.
    MetacoinHub h({6, 12, 15}, 0);
    h.open();
    // A cost of -1 means the row is at its cap with nothing left to buy, and its level line then
    // drops the arrow and the next value.
    struct Case {
        const char* id;
        int64_t level;
        const char* title;
        const char* level_line;  // "" for none
        const char* desc;        // "" for none
        int64_t cost;
    };
    // The levels picked are mostly the first, one in between and the cap. Stat values grow
    // linearly from a base: Damage starts at 10% and gains 1 point a level, so level 21 gives 31%,
    // while Wisdom starts at 5% and gains 2, so 5 + 2 x 21 = 47%. Loot Link is the odd one: it has
    // no level line and reads "Lv. 2" at both level 1 and level 2, so only the cost tells the two
    // apart.
    const Case cases[] = {
        {"damage", 0, "Damage  10%", "Lv. 0/21  \u2192 11%", "", 1},
        {"damage", 3, "Damage  13%", "Lv. 3/21  \u2192 14%", "", 6},
        {"damage", 21, "Damage  31%", "Lv. 21/21", "", -1},
        {"crit_chance", 21, "Critical  15.5%", "Lv. 21/21", "", -1},
        {"crit_damage", 21, "Critical Damage  62%", "Lv. 21/21", "", -1},
        {"xp_bonus", 0, "Wisdom  5%", "Lv. 0/21  \u2192 7%", "", 1},
        {"xp_bonus", 21, "Wisdom  47%", "Lv. 21/21", "", -1},
        {"hell_drop", 0, "Last Hell loot", "Lv. 0/2  \u2192 x1.5",
         "Multiplies looted metacoins by x1.5 when playing your highest unlocked Hell.", 50},
        {"hell_drop", 2, "Last Hell loot  x2", "Lv. 2/2",
         "Multiplies looted metacoins by x2 when playing your highest unlocked Hell.", -1},
        {"flat_drop", 0, "Metacoins per loot", "Lv. 0/3  \u2192 +1 \u25c8",
         "+1 metacoin on every metacoin loot.", 50},
        {"flat_drop", 2, "Metacoins per loot  +2 \u25c8", "Lv. 2/3  \u2192 +3 \u25c8",
         "+2 metacoin on every metacoin loot.", 5000},
        {"explo_pickup", 1, "Exploration  x1.5", "Lv. 1/4  \u2192 x2",
         "Multiplies major and minor exploration pickups by x1.5 (except projectiles).", 500},
        {"loot_link", 1, "Loot Link  Lv. 2", "",
         "All of your LOOT % is added to the chance of finding metacoins.", 200},
        {"loot_link", 2, "Loot Link  Lv. 2", "",
         "All of your LOOT % is added to the chance of finding metacoins.", -1},
        {"abs_gain", 0, "Absolute gain  x1", "Lv. 0/3  \u2192 x2",
         "Doubles all Absolute earned in Stand modes (stacks with other bonuses).", 100},
        {"abs_gain", 3, "Absolute gain  x8", "Lv. 3/3",
         "Doubles all Absolute earned in Stand modes (stacks with other bonuses).", -1},
        {"overall_chance", 1, "Overall chance  x2", "Lv. 1/2  \u2192 x4",
         "Doubles the appearance chance of Overall bonuses (ultra-rare) at each tier.", 5000},
        {"balance_alter", 2, "Balance Alteration  x4/x9", "Lv. 2/2",
         "Multiplies fusion damage. Cosmic Nova excluded.", -1},
        {"crit_cap", 0, "Overcrit  150%", "Lv. 0/1  \u2192 199%",
         "Max crit chance 199% instead of 150%.", 1000},
        {"crit_cap", 1, "Overcrit  199%", "Lv. 1/1", "Max crit chance 199% instead of 150%.", -1},
        {"endergy_flux", 0, "Endergy Flux  x1", "Lv. 0/3  \u2192 x2",
         "x2 / x4 / x8 Endergy from boss kills and duplicate loot.", 1000},
        {"endergy_reactor", 2, "Endergy Reactor  x6", "Lv. 2/3  \u2192 x12",
         "Passive Endergy x3 / x6 / x12 per hour (max storage follows).", 2500},
        {"metacoin_dividend", 1, "Metacoin Dividend  x1.5", "Lv. 1/3  \u2192 x2",
         "Looted metacoins x1.5 / x2 / x3.", 2500},
        {"tier_echo", 0, "Tier Echo  0%", "Lv. 0/3  \u2192 10%",
         "10% / 20% / 30% chance that a second tier bonus is offered after each tier bonus.", 1000},
    };
    for (const Case& c : cases) {
        const MetacoinMenu::RowPlan r = h.row(c.id, c.level);
        EXPECT_EQ(r.title, c.title) << c.id << " " << c.level;
        EXPECT_EQ(r.level_line, c.level_line) << c.id << " " << c.level;
        EXPECT_EQ(r.desc, c.desc) << c.id << " " << c.level;
        EXPECT_EQ(r.cost, c.cost) << c.id << " " << c.level;
        // Without this, levels from earlier cases would pile up in the save, and a row could be
        // checked with other upgrades already bought.
        h.env.save().metacoin_upgrades.clear();
    }
    // The endergy gain row names one level's share and the doubled one in its hint.
    const MetacoinMenu::RowPlan gain0 = h.row("endergy_gain", 0);
    // At level 0 the title carries no value; the "+0.5%" suffix appears only once something has
    // been bought.
    EXPECT_EQ(gain0.title, "Endergy gain (page cost)");
    EXPECT_NE(gain0.desc.find("adds 0.1% of"), std::string::npos);
    EXPECT_NE(gain0.desc.find("x2 Endergy: +0.2%."), std::string::npos);
    const MetacoinMenu::RowPlan gain3 = h.row("endergy_gain", 3);
    EXPECT_EQ(gain3.title, "Endergy gain (page cost)  +0.5%");
    // The hint doubles the share in the title: 0.5% x 2 = 1%, just as 0.1% became 0.2% at level 0.
    EXPECT_NE(gain3.desc.find("+1%."), std::string::npos);
}

TEST(MetacoinMenu, TheTextHelpers) {
    EXPECT_EQ(MetacoinMenu::_metacoin_fmt_value(13.0), "13");
    EXPECT_EQ(MetacoinMenu::_metacoin_fmt_value(6.5), "6.5");
    // 0.1 has no exact binary form, so this product may carry a tiny rounding error. The text must
    // still come out as a plain "13".
    EXPECT_EQ(MetacoinMenu::_metacoin_fmt_value(10.0 * (1 + 0.1 * 3)), "13");
    const double mults[] = {1.5, 2, 3};
    EXPECT_EQ(MetacoinMenu::_metacoin_mults_txt(mults), "x1.5 / x2 / x3");
    // Chances are stored as fractions and scaled by 100 for display, whereas multipliers are
    // printed as they are.
    const double chances[] = {0.1, 0.2, 0.3};
    EXPECT_EQ(MetacoinMenu::_metacoin_pcts_txt(chances), "10% / 20% / 30%");
    EXPECT_EQ(MetacoinMenu::coins(125), "125 \u25c8");
}

TEST(MetacoinMenu, TheBalanceAlterationLocksUntilHellTwelve) {
    // 5000 metacoins rule out a lack of money, so a disabled button can only come from the lock.
    MetacoinHub h({6}, 5000);
    h.open();
    MetacoinMenu::RowPlan r = h.row("balance_alter", 1);
    EXPECT_TRUE(r.locked);
    EXPECT_EQ(r.lock_line, "Next tier: meet the Developer in Hell 12.");
    h.menu()._show_metacoin_menu();
    h.env.step(2);
    Button* buy = h.menu().buy_button("balance_alter");
    ASSERT_NE(buy, nullptr);
    EXPECT_TRUE(buy->disabled) << "locked even with enough metacoins";
    h.env.save().dev_hells_met = {6, 12};
    // The lock is worked out when the menu is built, so it is shown again after the save changes
    // and the button is looked up afresh. Level 1 is still saved from the row() call above.
    h.menu()._show_metacoin_menu();
    h.env.step(2);
    EXPECT_FALSE(h.menu().buy_button("balance_alter")->disabled);
    // Its information popup previews level 1 at level 0 and 1, and leads back to the menu.
    for (int64_t level : {0, 1, 2}) {
        h.env.save().metacoin_upgrades["balance_alter"] = level;
        h.menu()._show_metacoin_balance_menu();
        h.env.step(1);
        Popup* p = h.env.hub().popup();
        ASSERT_NE(p, nullptr);
        std::vector<std::string> mults;
        // Gathers the multiplier of each fusion group in display order. Comparing whole vectors
        // also pins the number of groups to two and the smaller multiplier first.
        for (auto& c : p->column()->children())
            if (c->name().rfind("FusionGroup", 0) == 0)
                mults.push_back(static_cast<Label*>(c->find_child("Mult"))->text);
        const std::vector<std::string> want =
            level < 2 ? std::vector<std::string>{"x2", "x3"} : std::vector<std::string>{"x4", "x9"};
        EXPECT_EQ(mults, want) << level;
    }
    EXPECT_EQ(MetacoinMenu::balance_normal_fusions().size(), 21u);
    // A true result means the popup handled the back step itself; the menu that replaces it is
    // looked for after the next frame.
    EXPECT_TRUE(h.env.hub().popup()->back(BackKind::Step));
    h.env.step(1);
    EXPECT_NE(h.env.hub().popup()->find_child("MetacoinScroll"), nullptr) << "back to the menu";
}

TEST(MetacoinMenu, TheListGrowsWithTheCodeAlterations) {
    // Counts by node name and returns {rows, section titles}. The check inside runs when the title
    // is met, so it fixes the title's position as well as its presence.
    auto count_rows = [](HubEnv& env) {
        int rows = 0, sections = 0;
        Node* list = env.hub().popup()->find_child("Rows");
        for (auto& c : list->children()) {
            if (c->name().rfind("Row_", 0) == 0) ++rows;
            if (c->name() == "AltSection") {
                EXPECT_EQ(rows, 16) << "the section title follows the sixteenth row";
                ++sections;
            }
        }
        return std::pair{rows, sections};
    };
    MetacoinHub locked({6}, 0);
    locked.open();
    locked.menu()._show_metacoin_menu();
    locked.env.step(1);
    EXPECT_EQ(count_rows(locked.env), (std::pair{16, 0}));
    // With nothing to spend, every button that has a next level shows its price, disabled.
    for (const auto& r : locked.menu().row_plans()) {
        Button* b = locked.menu().buy_button(r.id);
        ASSERT_NE(b, nullptr) << r.id;
        EXPECT_TRUE(b->disabled) << r.id;
        // A new save has every upgrade at level 0, so no row is at its cap and each cost is a real
        // price.
        EXPECT_EQ(b->text, MetacoinMenu::coins(r.cost)) << r.id;
    }
    MetacoinHub open({6, 15}, 0);
    open.open();
    open.menu()._show_metacoin_menu();
    open.env.step(1);
    // Having met Hell 15 adds the section title and 21 - 16 = 5 rows below it.
    EXPECT_EQ(count_rows(open.env), (std::pair{21, 1}));
}

TEST(MetacoinMenu, BuyingKeepsTheScrollAndFollowsTheBalance) {
    MetacoinHub h({6, 15}, 20000);
    h.open();
    bool collector = false;
    // Set after open() so that this handler is the one in place when the purchase happens.
    h.menu().on_alteration_bought = [&] { collector = true; };
    h.menu()._show_metacoin_menu();
    h.env.step(3);
    ScrollContainer* scroll = h.menu()._metacoin_scroll.get();
    ASSERT_NE(scroll, nullptr);
    scroll->set_scroll_vertical(scroll->max_scroll());
    const int far = scroll->scroll_vertical();
    // The offset must be well away from zero, or a menu that reopened at the top could pass for
    // one that kept its scroll.
    ASSERT_GT(far, 200);
    Button* buy = h.menu().buy_button("tier_echo");
    ASSERT_NE(buy, nullptr);
    buy->press();
    EXPECT_TRUE(collector) << "an alteration refreshes the passive collector";
    // The first Tier Echo level costs 1000, so 20000 - 1000 = 19000. The balance, the counter text
    // and the callback are all checked before any frame runs, so the press must update them
    // directly.
    EXPECT_EQ(h.env.save().metacoins, 19000);
    EXPECT_EQ(h.menu()._metacoin_btn->text, MetacoinMenu::coins(19000));
    h.env.step(3);
    // The purchase rebuilds the menu, so the scroll and the button have to be fetched again; the
    // earlier pointers belong to the old one.
    ScrollContainer* again = h.menu()._metacoin_scroll.get();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, scroll) << "the menu was built anew";
    EXPECT_EQ(again->scroll_vertical(), far);
    // The rebuilt row now offers level 2, whose price is 2500.
    EXPECT_EQ(h.menu().buy_button("tier_echo")->text, MetacoinMenu::coins(2500));
    // A fresh opening from the counter starts at the top.
    h.env.hub()._close_popup();
    h.env.step(1);
    h.menu()._metacoin_btn->press();
    h.env.step(3);
    EXPECT_EQ(h.menu()._metacoin_scroll->scroll_vertical(), 0);
}

TEST(MetacoinMenu, TheCounterShowsOnceThereIsSomethingToShow) {
    {
        // With no hell met and no metacoins there is no counter at all. The inner scope tears this
        // hub down before the next one is built.
        MetacoinHub h({}, 0);
        h.open();
        EXPECT_FALSE(h.menu()._metacoin_btn.valid());
    }
    MetacoinHub h({}, 7);
    HubScreen& hub = h.open();
    ASSERT_TRUE(h.menu()._metacoin_btn.valid()) << "a balance shows before the unlock";
    // The panel's rectangle is read only after a frame, once the layout has run.
    h.env.step(1);
    const Rect small = h.menu()._metacoin_panel->global_rect();
    EXPECT_GE(small.size.x, MetacoinMenu::COUNTER_MIN_W);
    EXPECT_LT(small.size.x, 70) << "a short balance stays near the slot's width";
    EXPECT_NEAR(small.position.x + small.size.x / 2, MetacoinMenu::COUNTER_CENTER_X, 0.5);
    EXPECT_NEAR(hub.entity_area()->global_rect().end().y - small.end().y, 104, 0.5);
    h.env.save().metacoins = 123456789;
    // Writing to the save does not redraw the counter; the signal does, and the following step
    // lays it out again.
    h.env.gm().metacoins_changed.emit();
    h.env.step(1);
    // Wider than twice the centre: it keeps its left margin instead of leaving the screen.
    const Rect wide = h.menu()._metacoin_panel->global_rect();
    EXPECT_GT(wide.size.x, 2 * MetacoinMenu::COUNTER_CENTER_X);
    EXPECT_NEAR(wide.position.x, MetacoinMenu::COUNTER_MARGIN, 0.5);
    h.env.save().metacoins = 7;
    h.env.gm().metacoins_changed.emit();
    h.env.step(1);
    const Rect back = h.menu()._metacoin_panel->global_rect();
    // Shrinking must bring back the centred position, so neither the large width nor the margin
    // placement may stick.
    EXPECT_NEAR(back.position.x + back.size.x / 2, MetacoinMenu::COUNTER_CENTER_X, 0.5);
    // The encounters button leads to the list.
    h.menu()._show_metacoin_menu();
    h.env.step(1);
    // The button is found by its translated text, so the test does not depend on the wording of
    // one language.
    find_button(hub.popup(), h.env.services->get<Tr>().t("METACOIN_ENCOUNTERS"))->press();
    h.env.step(1);
    EXPECT_EQ(hub.popup()->title()->text, h.env.services->get<Tr>().t("METACOIN_ENCOUNTERS"));
}

TEST(MetacoinMenu, TheReactorBoughtInTheMenuRaisesTheCollectorsRateAtOnce) {
    // Hell 15 makes the alteration rows appear, and the balance is far above the reactor's price,
    // so the button is enabled.
    MetacoinHub h({6, 12, 15}, 1'000'000);
    // Set before open(), since the collector is expected to exist as soon as the hub is built.
    h.env.save().endergy_upgrades_unlocked = true;
    h.open();
    EndergyCollector* col = h.env.hub()._endergy_collector.get();
    ASSERT_NE(col, nullptr);
    // A copy of the text, because the label may change or be replaced by the purchase.
    const std::string before = col->rate_label()->text;
    h.menu()._show_metacoin_menu();
    h.env.step(3);
    Button* buy = h.menu().buy_button("endergy_reactor");
    ASSERT_NE(buy, nullptr);
    ASSERT_FALSE(buy->disabled);
    buy->press();
    // Before any refresh of the entity tab: the purchase itself brought the collector up to date.
    ASSERT_TRUE(h.env.hub()._endergy_collector.valid());
    // The collector is read through the hub again instead of through col, which may no longer be
    // the current one after the purchase.
    EXPECT_NE(h.env.hub()._endergy_collector->rate_label()->text, before);
}
