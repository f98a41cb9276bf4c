// The absolute tree screen over the tree rules: prices by position and level as the buttons show
// them, the node rows, the new-node offer, purchases with their burst and rebuild, the reset with
// its refund, the summary, the scroll restore across quick purchases, and a press on the
// widgets of a replaced build.
#include "menus/absolute_menu.h"

#include <gtest/gtest.h>

#include "menus/progression_fixture.h"
#include "rules/meta_absolute_tree.h"

using namespace velk;
using velk::test::MenuEnv;

namespace {

// A tree of `n` nodes in the rotation (overall dmg, equip noyau, attack 0, ...), each at `level`.
std::vector<AbsoluteNode> tree_of(int n, int64_t level) {
    std::vector<AbsoluteNode> out;
    const AbsoluteNode kinds[] = {{"overall", "dmg", 0}, {"equip", "noyau", 0}, {"attack", "0", 0}};
    for (int i = 0; i < n; ++i) {
        // The index alone decides the type: 0, 3, 6 are overall, 1, 4, 7 equip and 2, 5, 8 attack.
        // Tests below pick nodes by index on this basis, for instance 12 as an overall node and 13
        // as an equip node.
        AbsoluteNode node = kinds[i % 3];
        node.level = level;
        out.push_back(node);
    }
    return out;
}

std::vector<std::string> choice_texts(const AbsoluteMenu& s) {
    std::vector<std::string> out;
    // The label is used without a null check, so each offer button must contain one called "Name".
    for (const auto& b : s.offer_buttons) out.push_back(test::label_in(b.get(), "Name")->text);
    return out;
}

}  // namespace

TEST(AbsoluteScreen, LevelPricesByPositionAndLevel) {
    struct Case {
        int position;
        int64_t level;  // bought so far
        const char* text;
    };
    // Both values raise the price: position 0 goes from 10 to 16 over its levels, while position 1
    // already starts at 17. The gain per level stays +0.5% throughout.
    const Case cases[] = {
        {0, 0, "+0.5%  \u2014  10 Abs."}, {0, 1, "+0.5%  \u2014  11 Abs."}, {0, 2, "+0.5%  \u2014  11 Abs."},
        {0, 4, "+0.5%  \u2014  12 Abs."}, {0, 9, "+0.5%  \u2014  16 Abs."}, {1, 0, "+0.5%  \u2014  17 Abs."},
        {1, 9, "+0.5%  \u2014  26 Abs."}, {5, 0, "+0.5%  \u2014  120 Abs."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.position << " at " << c.level);
        MenuEnv m;
        // The nodes before the tested one are at level 10, and the tested one is the last, so its
        // row is `node_rows.back()`.
        m.save().absolute_nodes = tree_of(c.position + 1, 10);
        m.save().absolute_nodes.back().level = c.level;
        // With nothing to spend the button must still show its price, only disabled.
        m.save().absolute = 0;
        AbsoluteMenu& s = m.absolute();
        ASSERT_EQ(s.node_rows.size(), size_t(c.position + 1));
        Button* b = s.node_rows.back().level_button.get();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text, c.text);
        EXPECT_TRUE(b->disabled) << "no absolute to pay with";
    }
}

TEST(AbsoluteScreen, NewNodePricesByPosition) {
    // The position is the index the new node would take, which equals the number of nodes already
    // in the tree.
    const std::pair<int, const char*> cases[] = {{0, "10 Abs."}, {1, "16 Abs."}, {2, "26 Abs."}, {5, "114 Abs."}};
    for (const auto& [position, text] : cases) {
        MenuEnv m;
        m.save().attack_slots_unlocked = 2;
        m.save().absolute_nodes = tree_of(position, 10);
        // Attack nodes stay at level 5 instead of 10 so that a reached cap cannot affect the offer
        // being priced.
        for (auto& n : m.save().absolute_nodes)
            if (n.type == "attack") n.level = 5;  // below its slot cap
        AbsoluteMenu& s = m.absolute();
        ASSERT_TRUE(s.offer_price.valid()) << position;
        EXPECT_EQ(s.offer_price->text, text);
    }
}

TEST(AbsoluteScreen, AnEmptyTreeShowsOnlyTheOverallOfferWithoutReset) {
    MenuEnv m;
    m.save().absolute_nodes.clear();
    // Less than the first node's price of 10, so the price is dim and the choice buttons are
    // disabled, yet the offer itself is shown.
    m.save().absolute = 5;
    AbsoluteMenu& s = m.absolute();
    EXPECT_TRUE(s.node_rows.empty());
    EXPECT_EQ(s.offer_type, "overall");
    EXPECT_EQ(s.offer_price->text, "10 Abs.");
    EXPECT_TRUE(velk::testing::near(s.offer_price->font_color, {0.42, 0.42, 0.42, 1})) << "not affordable: dim";
    EXPECT_EQ(choice_texts(s), (std::vector<std::string>{"DMG Overall", "Resistance Overall", "Life Overall"}));
    EXPECT_EQ(test::label_in(s.offer_buttons[0].get(), "Bonus")->text, "+5%");
    auto* grid = dynamic_cast<GridContainer*>(s.find_child("OfferGrid", true));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->columns, 2);
    // With no nodes there is nothing to refund.
    EXPECT_FALSE(s.reset_button.valid());
    for (const auto& b : s.offer_buttons) EXPECT_TRUE(b->disabled);
}

TEST(AbsoluteScreen, BuyingANodeThenItsLevelsUntilTheNextOffer) {
    MenuEnv m;
    m.save().absolute_nodes.clear();
    m.save().absolute = 1000;
    AbsoluteMenu& s = m.absolute();
    int purchases = 0;
    s.purchase_made.connect([&] { ++purchases; });
    // The second choice is "Resistance Overall", stored in the save as "res".
    m.tap(s.offer_buttons[1].get());  // "res"
    EXPECT_EQ(purchases, 1);
    EXPECT_EQ(s.bursts, 1);
    ASSERT_EQ(m.save().absolute_nodes.size(), 1u);
    EXPECT_EQ(m.save().absolute_nodes[0].choice, "res");
    // 1000 less the first node's price of 10.
    EXPECT_DOUBLE_EQ(m.save().absolute, 990);
    m.env.step(2);
    EXPECT_TRUE(s.offer_buttons.empty()) << "no offer until the node reaches level 5";
    EXPECT_EQ(test::label_in(s.node_rows[0].row.get(), "Ratio")->text, "0/10");
    EXPECT_EQ(test::label_in(s.node_rows[0].row.get(), "Bonus")->text, "+5%");
    for (int i = 0; i < 5; ++i) {
        // The button is fetched again on each pass because a purchase rebuilds the changed row,
        // and a pointer from the pass before would belong to the replaced one.
        m.tap(s.node_rows[0].level_button.get());
        m.env.step(2);
    }
    EXPECT_EQ(m.save().absolute_nodes[0].level, 5);
    // A new node gives 5% and each level 0.5%: 5 + 5 x 0.5 = 7.5.
    EXPECT_EQ(test::label_in(s.node_rows[0].row.get(), "Bonus")->text, "+7.5%");
    // Level 5 unlocks the next offer, whose type follows the rotation: after overall comes equip,
    // at the price for position 1.
    EXPECT_EQ(s.offer_type, "equip");
    EXPECT_EQ(s.offer_price->text, "16 Abs.");
    EXPECT_EQ(choice_texts(s), (std::vector<std::string>{"Element 1", "Core", "Heart"}));
    EXPECT_TRUE(s.reset_button.valid());
    // The burst stands on the screen's parent, so the rebuild did not take it.
    EXPECT_NE(m.env.tree.root()->find_child("AbsoluteBurst", false), nullptr);
}

TEST(AbsoluteScreen, AMaxedNodeAndACappedSlotTakeNoLevelButton) {
    MenuEnv m;
    m.save().attack_slots_unlocked = 2;
    m.save().element_slots_unlocked = 2;
    m.save().absolute_nodes = {{"overall", "vie", 10}, {"equip", "element_1", 10},
                               {"attack", "0", 10}, {"overall", "dmg", 10},
                               {"equip", "element_1", 10}, {"attack", "1", 10}};
    m.save().absolute_nodes[4].level = 9;  // element 1 at 10 + 9.5 = 19.5 ... not capped
    // Far more than any price here, so a missing or disabled button cannot be put down to the
    // balance.
    m.save().absolute = 1e9;
    AbsoluteMenu& s = m.absolute();
    const Control* row0 = s.node_rows[0].row.get();
    EXPECT_EQ(test::label_in(row0, "Ratio")->text, "MAX");
    EXPECT_TRUE(velk::testing::near(test::label_in(row0, "Choice")->font_color, UIUtils::YELLOW));
    EXPECT_FALSE(s.node_rows[0].level_button.valid());
    // Level 9 is below the maximum and the slot's sum is still under its cap, so this node can
    // take one more level.
    EXPECT_TRUE(s.node_rows[4].level_button.valid());
    EXPECT_FALSE(s.node_rows[4].level_button->disabled);
    // A slot whose nodes stand at its cap: the ratio, no button. Six nodes on element 1, four
    // at level 10 and two new: 4 x 10 + 2 x 5 = 50, its cap.
    MenuEnv capped;
    capped.save().element_slots_unlocked = 2;
    std::vector<AbsoluteNode> nodes = tree_of(17, 10);
    // The equip nodes are at 1, 4, 7, 10, 13 and 16. The first four keep level 10, and 13 and 16
    // drop to 0.
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].type == "equip") {
            nodes[i].choice = "element_1";
            nodes[i].level = i >= 13 ? 0 : 10;
        }
    // An unfinished overall node in the same tree shows that the cap removes the button only from
    // the slot it applies to.
    nodes[12].level = 4;
    capped.save().absolute_nodes = nodes;
    capped.save().absolute = 1e9;
    AbsoluteMenu& c = capped.absolute();
    ASSERT_EQ(c.node_rows.size(), 17u);
    // Confirms that the setup lands exactly on the cap before the buttons are judged by it.
    ASSERT_DOUBLE_EQ(capped.tree().abs_equip_bonus("element_1"), 50.0);
    EXPECT_EQ(test::label_in(c.node_rows[13].row.get(), "Ratio")->text, "0/10");
    EXPECT_FALSE(c.node_rows[13].level_button.valid()) << "element 1 stands at its 50 % cap";
    EXPECT_TRUE(c.node_rows[12].level_button.valid()) << "overall has no cap";
}

TEST(AbsoluteScreen, TheResetShowsItsNumbersAndRefundsNinetyPercent) {
    // For 68.02 the refund is 61.218 and the loss 6.802, shown as 61 and 6, which add up to 67.
    // Large amounts are cut as well: 123456.7 becomes 123.4k, not 123.5k.
    const std::pair<double, std::array<const char*, 3>> numbers[] = {
        {68.02, {"68", "61", "6"}},  // each cut by itself: they need not add up
        {10, {"10", "9", "1"}},
        {123456.7, {"123.4k", "111.1k", "12.3k"}},
    };
    for (const auto& [spent, texts] : numbers) {
        const absolute_screen::ResetNumbers n = absolute_screen::reset_numbers(spent);
        EXPECT_EQ(n.spent, texts[0]);
        EXPECT_EQ(n.refund, texts[1]);
        EXPECT_EQ(n.loss, texts[2]);
    }
    MenuEnv m;
    m.save().absolute_nodes = {{"overall", "dmg", 5}};
    m.save().absolute = 0;
    AbsoluteMenu& s = m.absolute();
    int purchases = 0;
    s.purchase_made.connect([&] { ++purchases; });
    m.tap(s.reset_button.get());
    m.env.step();
    ASSERT_TRUE(s.reset_layer.valid());
    EXPECT_EQ(s.reset_text->text,
              "Reset all Absolute nodes?\n\nAbsolute invested: 68\nRefunded (90%): 61\nLost (10%): 6");
    // Return leaves everything as it was.
    m.tap(static_cast<Control*>(s.reset_layer->find_child("ReturnButton", true)));
    m.env.step();
    EXPECT_FALSE(s.reset_layer.valid());
    EXPECT_EQ(m.save().absolute_nodes.size(), 1u);
    // Return removed the layer, so the reset has to be opened again before it can be confirmed.
    m.tap(s.reset_button.get());
    m.env.step();
    m.tap(s.reset_confirm.get());
    m.env.step(2);
    // The confirmed reset emits the signal once; opening the question and returning from it emits
    // nothing.
    EXPECT_EQ(purchases, 1);
    EXPECT_TRUE(m.save().absolute_nodes.empty());
    // The refund is 90% of the exact sum, not the 61 shown in the text. The balance started at 0,
    // so it now holds just the refund.
    EXPECT_NEAR(m.save().absolute, AbsoluteTree::abs_total_spent_for(std::vector<AbsoluteNode>{{"overall", "dmg", 5}}) * 0.9, 1e-9);
    EXPECT_FALSE(s.reset_layer.valid());
    EXPECT_EQ(s.offer_type, "overall");
    EXPECT_EQ(s.offer_price->text, "10 Abs.");
    EXPECT_TRUE(s.node_rows.empty());
}

TEST(AbsoluteScreen, TheSummaryListsItsThreeSectionsAndShowsCappedSlotsAtTheirCap) {
    MenuEnv m;
    m.save().absolute_nodes.clear();
    AbsoluteMenu& s = m.absolute();
    m.tap(s.summary_button.get());
    m.env.step();
    ASSERT_TRUE(s.summary_layer.valid());
    std::vector<std::string> sections, lines;
    for (const Node* n : {static_cast<const Node*>(s.summary_layer.get())}) {
        // A `std::function` that captures itself by reference can call itself, which lets it reach
        // labels at any depth. The cast to Label is unchecked and relies on nodes named
        // "Section..." being labels.
        std::function<void(const Node*)> walk = [&](const Node* at) {
            for (const auto& c : at->children()) {
                if (c->name().starts_with("Section")) sections.push_back(static_cast<const Label*>(c.get())->text);
                if (c->name().starts_with("Line")) lines.push_back(c->name());
                walk(c.get());
            }
        };
        walk(n);
    }
    EXPECT_EQ(sections, (std::vector<std::string>{"OVERALL", "EQUIPMENT", "ATTACK"}));
    // An empty tree still shows its three headings, with no lines under them.
    EXPECT_TRUE(lines.empty());
    // Slots whose nodes add up past their cap (their new-node bonuses alone: 21 x 5 %) show the
    // cap; the overall sums have none.
    MenuEnv c;
    c.save().attack_slots_unlocked = 2;
    // Gives 21 nodes of each type, each worth 10% at level 10, so each sum is 210% before caps.
    // The equip slot shows 50, the attack slot 100 and the overall sum all 210.
    std::vector<AbsoluteNode> nodes = tree_of(63, 10);
    for (auto& n : nodes) {
        if (n.type == "equip") n.choice = "element_1";
        // Slots are stored counting from 0 and shown counting from 1, so choice "1" appears as
        // "Atk Slot 2".
        if (n.type == "attack") n.choice = "1";
    }
    c.save().absolute_nodes = nodes;
    AbsoluteMenu& t = c.absolute();
    t._open_summary();
    c.env.step();
    std::map<std::string, std::string> values;
    std::function<void(const Node*)> walk = [&](const Node* at) {
        for (const auto& ch : at->children()) {
            if (ch->name().starts_with("Line"))
                values[test::label_in(ch.get(), "Name")->text] = test::label_in(ch.get(), "Value")->text;
            walk(ch.get());
        }
    };
    walk(t.summary_layer.get());
    // `at` throws for a missing name, so a line that was not built fails the test instead of
    // reading as empty.
    EXPECT_EQ(values.at("Element 1"), "+50%");
    EXPECT_EQ(values.at("Atk Slot 2"), "+100%");
    EXPECT_EQ(values.at("DMG Overall"), "+210%");
}

TEST(AbsoluteScreen, OpeningScrollsToTheEndAndQuickPurchasesKeepThePositionBeforeThem) {
    MenuEnv m;
    m.save().attack_slots_unlocked = 4;
    m.save().element_slots_unlocked = 2;
    std::vector<AbsoluteNode> nodes = tree_of(12, 6);
    m.save().absolute_nodes = nodes;
    m.save().absolute = 1e12;
    AbsoluteMenu& s = m.absolute(1);
    m.env.step(6);
    const int end = s.list->max_scroll();
    // Makes sure the list is long enough for 300 to be a place in the middle, clearly apart from
    // the end.
    ASSERT_GT(end, 500);
    EXPECT_EQ(s.list->scroll_vertical(), end) << "opened at the end, once the range was ready";
    s.list->set_scroll_vertical(300);
    m.env.step();
    s._buy_level(2);
    m.env.step();
    // The first purchase's rebuild may not have its scroll position back yet. The second must keep
    // the 300 already waiting to be restored and not take over whatever position the list has at
    // that moment.
    s._buy_level(3);  // within the frames of the first restore
    m.env.step(6);
    // Shows that the second purchase really went through, from level 6 to 7, so the position was
    // tested across two rebuilds.
    EXPECT_EQ(m.save().absolute_nodes[3].level, 7);
    EXPECT_EQ(s.list->scroll_vertical(), 300);
    // A negative value means that no restore is left waiting.
    EXPECT_LT(s.pending_restore, 0);
}

TEST(AbsoluteScreen, APressOnTheButtonOfAReplacedBuildBuysNothing) {
    MenuEnv m;
    m.save().absolute_nodes = {{"overall", "dmg", 2}};
    m.save().absolute = 1000;
    AbsoluteMenu& s = m.absolute();
    // Kept on purpose across the purchase, to press it again after the rows have been replaced.
    Button* old = s.node_rows[0].level_button.get();
    old->press();
    ASSERT_EQ(m.save().absolute_nodes[0].level, 3);
    old->press();  // the same frame: the old button is still there, its price no longer true
    EXPECT_EQ(m.save().absolute_nodes[0].level, 3);
    // Refused purchases do nothing.
    m.save().absolute = 0;
    EXPECT_FALSE(s._buy_level(0));
    // Still the burst of the one purchase that succeeded: neither the stale press nor the refused
    // one adds another.
    EXPECT_EQ(s.bursts, 1);
}

TEST(AbsoluteScreen, OpeningMovesLevelsOverACap) {
    MenuEnv m;
    m.save().element_slots_unlocked = 2;
    m.save().absolute_nodes = tree_of(17, 10);
    for (auto& n : m.save().absolute_nodes)
        if (n.type == "equip") n.choice = "element_1";  // 6 nodes x 10 = 60 > 50
    // Opening the screen is enough to start the migration; nothing is bought here.
    m.absolute();
    EXPECT_LE(m.tree().abs_equip_bonus("element_1"), 50.0);
    // The sum is also taken node by node, so a limit applied inside `abs_equip_bonus` could not
    // hide nodes whose levels are still over the cap.
    double raw = 0;
    for (const auto& n : m.save().absolute_nodes)
        if (n.choice == "element_1") raw += AbsoluteTree::abs_node_bonus(n);
    EXPECT_LE(raw, 50.0 + 1e-9) << "the migration ran before the first build";
}

TEST(AbsoluteScreen, InARunBackClosesTheSummaryFirstThenTheScreen) {
    test::HudEnv env;
    env.save().last_stand_ever_played = true;
    env.open();
    env.gm().player_invincible = true;
    Hud& hud = env.hud();
    hud._nav_toggle_absolute();
    env.step(3);
    // The cast also checks that the overlay which opened is the absolute screen.
    auto* s = dynamic_cast<AbsoluteMenu*>(hud._absolute_overlay().get());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(env.tree.is_paused());
    s->_open_summary();
    env.step();
    // While the summary is open, back is used up by it: the call returns true and the screen
    // underneath stays.
    EXPECT_TRUE(hud._pad_close_menu(true));
    env.step();
    EXPECT_FALSE(s->summary_layer.valid());
    ASSERT_TRUE(hud._absolute_overlay().valid());
    s->return_button->press();
    env.step();
    EXPECT_FALSE(hud._absolute_overlay().valid());
    // The screen was what kept the pause, so closing it lets the run go on.
    EXPECT_FALSE(env.tree.is_paused());
}

TEST(AbsoluteScreen, APurchaseBuildsAgainOnlyTheRowsItChanged) {
    MenuEnv m;
    m.save().attack_slots_unlocked = 2;
    m.save().absolute_nodes = tree_of(30, 3);
    // Enough for the last node's next level and then just the 28th node's: the 29th is no
    // longer affordable after the purchase, every row before it still is.
    m.save().absolute = AbsoluteTree::abs_click_cost(29, 4) + AbsoluteTree::abs_click_cost(27, 4) + 1;
    AbsoluteMenu& s = m.absolute(6);
    // The addresses serve to tell kept rows from rebuilt ones and are only compared, because a
    // replaced row may no longer exist.
    std::vector<const Control*> before;
    for (const auto& r : s.node_rows) before.push_back(r.row.get());
    Button* last = s.node_rows[29].level_button.get();
    ASSERT_TRUE(last && !last->disabled);
    m.tap(last);
    ASSERT_EQ(m.save().absolute_nodes[29].level, 4);
    ASSERT_EQ(s.node_rows.size(), 30u);
    for (size_t i = 0; i < 28; ++i) EXPECT_EQ(s.node_rows[i].row.get(), before[i]) << "row " << i << " kept";
    // This node did not change itself, but its button goes from enabled to disabled, and that also
    // calls for a new row.
    EXPECT_NE(s.node_rows[28].row.get(), before[28]) << "its button is no longer affordable";
    EXPECT_NE(s.node_rows[29].row.get(), before[29]) << "the bought node";
    m.env.step(2);
    EXPECT_EQ(test::label_in(s.node_rows[29].row.get(), "Ratio")->text, "4/10");
    EXPECT_TRUE(s.node_rows[28].level_button->disabled);
    EXPECT_TRUE(s.node_rows[29].level_button->disabled);
    EXPECT_FALSE(s.node_rows[27].level_button->disabled);
    // The rows in their order, each once, and the kept rows' buttons still buy.
    std::vector<const Control*> shown;
    for (Control* c : controls_of(s.list->content()))
        if (c->is_visible() && c->name().starts_with("Node_")) shown.push_back(c);
    // Exactly 30 visible rows: a replaced row must not stay in view beside its successor.
    ASSERT_EQ(shown.size(), 30u);
    for (size_t i = 0; i < 30; ++i) EXPECT_EQ(shown[i], s.node_rows[i].row.get()) << i;
    // This row was built before the purchase and kept. Its price is still true, so its press must
    // buy, unlike one on a replaced row.
    s.node_rows[27].level_button->press();
    EXPECT_EQ(m.save().absolute_nodes[27].level, 4);
}
