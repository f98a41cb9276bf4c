// The endergy upgrade screen over the game's page table: the row rules, the progress bar, the
// sections and their folding, purchases by tap, click and pad with the in-place refresh or the
// rebuild they bring, the infinite section, the buttons by place, and the summary's totals.
#include "menus/endergy_menu.h"

#include <gtest/gtest.h>

#include <set>

#include "menus/codex.h"
#include "menus/endergy_recap.h"
#include "menus/progression_fixture.h"
#include "ui/pad_input.h"

using namespace velk;
using velk::test::MenuEnv;
using Kind = endergy_screen::RowKind;
using Flag = EndegyMenu::ActionFlag;

namespace {

// Ids come out in the order the rows were registered, so comparing the whole vector checks the
// order on screen as well as the set.
std::vector<std::string> row_ids(const EndegyMenu& m) {
    std::vector<std::string> ids;
    for (const auto& r : m._row_registry) ids.push_back(r.id);
    return ids;
}

// Returns null when the row was not built, for example on a folded page. The pointer leads into
// the screen's registry, so after a rebuild look the row up again instead of keeping the old
// pointer.
const EndegyMenu::Row* row(const EndegyMenu& m, const std::string& id) {
    for (const auto& r : m._row_registry)
        if (r.id == id) return &r;
    return nullptr;
}

// Looks among the actions, not the rows: a row that costs more than the balance is still in the
// registry but has no action. The flag has to match too, since the ascension row is registered
// with a flag of its own.
bool buyable(const EndegyMenu& m, const std::string& id, Flag flag = Flag::Page) {
    for (const auto& a : m._row_actions)
        if (a.id == id && a.flag == flag) return true;
    return false;
}

}  // namespace

TEST(EndergyScreen, RowRulesByKindLevelAndBalance) {
    MenuEnv m;
    const Color Y = UIUtils::YELLOW, D = endergy_screen::DIM, W{1, 1, 1, 1};
    struct Case {
        Kind kind;
        int64_t level, max, price;
        double balance;
        bool maxed, affordable;
        const char* price_text;
        Color price_color, name_color;
        const char* ratio;
        int lit;
        bool all;
        const char* total;
    };
    // A stat row lights one square per level, 3 at 3/5. An infinite row ignores its max: level 7
    // of 1 is not maxed and shows no ratio, only a total once it has a level. Prices are
    // shortened, 25000 to 25k and 17138242 to 17.1M. A price of 0 does not count as free: the row
    // stays unaffordable at any balance.
    const Case cases[] = {
        {Kind::Stat, 0, 5, 10, 9, false, false, "10 End.", D, W, "0/5", 0, false, ""},
        {Kind::Stat, 0, 5, 10, 10, false, true, "10 End.", Y, W, "0/5", 0, false, ""},  // equal is enough
        {Kind::Stat, 3, 5, 10, 1e6, false, true, "10 End.", Y, W, "3/5", 3, false, ""},
        {Kind::Stat, 5, 5, 10, 1e6, true, false, "MAX", Y, Y, "5/5", 5, false, ""},
        {Kind::Stat, 4, 5, 25000, 24999, false, false, "25k End.", D, W, "4/5", 4, false, ""},
        {Kind::Unique, 0, 1, 50, 49, false, false, "50 End.", D, W, "", 0, false, ""},
        {Kind::Unique, 0, 1, 50, 50, false, true, "50 End.", Y, W, "", 0, false, ""},
        {Kind::Unique, 1, 1, 50, 0, true, false, "MAX", Y, Y, "", 1, false, ""},
        {Kind::Ascension, 0, 1, 1000000, 999999, false, false, "1M End.", D, W, "0/1", 0, false, ""},
        {Kind::Ascension, 0, 1, 1000000, 1000000, false, true, "1M End.", Y, W, "0/1", 0, false, ""},
        {Kind::Ascension, 1, 1, 1000000, 5e6, true, false, "MAX", Y, Y, "1/1", 1, false, ""},
        {Kind::Infinite, 0, 1, 10000000, 1e7, false, true, "10M End.", Y, W, "", 0, false, ""},
        {Kind::Infinite, 7, 1, 17138242, 1e15, false, true, "17.1M End.", Y, W, "", 0, false, "Total: +35%"},
        // The pill only at the capped price, and only when one level is affordable.
        {Kind::Infinite, 60, 1, 1000000000, 1e9, false, true, "1B End.", Y, W, "", 0, true, "Total: +300%"},
        {Kind::Infinite, 60, 1, 1000000000, 1e9 - 1, false, false, "1B End.", D, W, "", 0, false, "Total: +300%"},
        {Kind::Infinite, 0, 1, 0, 1e12, false, false, "0 End.", D, W, "", 0, false, ""},  // not an upgrade
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, as the checks below are shared by all of them.
        SCOPED_TRACE(::testing::Message() << int(c.kind) << " level " << c.level << " balance " << c.balance);
        // The last argument is the gain per level, used only for the infinite total here: 7 levels
        // at 5.0 give +35% and 60 give +300%.
        const endergy_screen::RowLook l =
            endergy_screen::endergy_row_look(c.kind, c.level, c.max, c.price, c.balance, m.tr(), 5.0);
        EXPECT_EQ(l.maxed, c.maxed);
        EXPECT_EQ(l.affordable, c.affordable);
        EXPECT_EQ(l.price, c.price_text);
        EXPECT_TRUE(velk::testing::near(l.price_color, c.price_color));
        EXPECT_TRUE(velk::testing::near(l.name_color, c.name_color));
        EXPECT_EQ(l.ratio, c.ratio);
        EXPECT_EQ(l.lit_squares, c.lit);
        EXPECT_EQ(l.show_all, c.all);
        EXPECT_EQ(l.total, c.total);
        // The tint follows the maxed state alone; a row that is merely affordable is not tinted.
        EXPECT_EQ(l.tinted, c.maxed);
    }
}

TEST(EndergyScreen, ProgressBarFillLabelAndHintByPageSpending) {
    MenuEnv m;
    struct Case {
        int64_t spent;  // on page 1 (full price 300, page 2 at 150)
        double fill;
        const char* label;
        bool dark;
        bool hint;
    };
    // The fill is measured against the 150 that unlock page 2, not the full price of 300, and
    // stops at 1. The percentage is cut, not rounded: 70 / 150 is 46.7% and reads 46%. The label
    // turns dark somewhere between a fill of 0.40 and 0.47.
    const Case cases[] = {
        {0, 0.0, "0%", false, true},       {60, 0.4, "40%", false, true},
        {70, 70.0 / 150, "46%", true, true}, {140, 140.0 / 150, "93%", true, true},
        {150, 1.0, "Page 2 \u25BC", true, false}, {300, 1.0, "Page 2 \u25BC", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spent);
        // The cases share one environment, so the purchases of the case before must go first or
        // the spending would add up.
        m.save().endergy_purchases.clear();
        m.spend_on_page(0, c.spent);
        // Checked before the bar is read, because purchases come in whole prices and the helper
        // must have reached exactly this sum.
        ASSERT_EQ(m.economy().get_endergy_page_spent(0), c.spent);
        const endergy_screen::PageBar b = endergy_screen::endergy_page_bar(m.economy(), 0, m.tr());
        EXPECT_NEAR(b.fill, c.fill, 1e-9);
        EXPECT_EQ(b.label, c.label);
        EXPECT_EQ(b.dark_label, c.dark);
        // The hint and the lock go together: the hint text is there exactly while the next page is
        // locked, and becomes empty at 150.
        EXPECT_EQ(m.economy().is_endergy_page_unlocked(1), !c.hint);
        EXPECT_EQ(b.hint, c.hint ? "Spend 150 End. on page 1 to unlock" : "");
    }
}

TEST(EndergyScreen, ANewProfileShowsPageOneAloneWithItsBarAndHint) {
    MenuEnv m;
    EndegyMenu& s = m.endergy();
    EXPECT_EQ(s._built_page_count, 1);
    EXPECT_FALSE(s._built_has_infinite);
    // The order is part of the check: four stat rows first, then the two unique ones.
    EXPECT_EQ(row_ids(s), (std::vector<std::string>{"end_atk1", "end_hp1", "end_def1", "end_lck1",
                                                     "end_reroll", "end_second_chance"}));
    EXPECT_EQ(row(s, "end_reroll")->kind, Kind::Unique);
    ASSERT_TRUE(s.bar_label.valid());
    EXPECT_EQ(s.bar_label->text, "0%");
    Label* hint = test::label_in(s.list.get(), "Hint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text, "Spend 150 End. on page 1 to unlock");
    // Rows that cannot be paid register no action, so with an empty balance there is nothing for a
    // tap to find.
    EXPECT_TRUE(s._row_actions.empty()) << "nothing is affordable with no endergy";
    EXPECT_EQ(row(s, "end_atk1")->name->text, "+10 ATK");
    // The unique rows carry their description when the table has one.
    EXPECT_NE(s.list->find_child("Row_end_second_chance", true)->find_child("Description", true), nullptr);
    // In the hub: Summary and Return, no quit-run button.
    EXPECT_TRUE(s.recap_button.valid());
    EXPECT_FALSE(s.quit_button.valid());
    EXPECT_FALSE(s.buy_button.valid()) << "no exchange before three simulations";
}

TEST(EndergyScreen, ATapBuysTheRowUnderItAndRefreshesInPlace) {
    MenuEnv m;
    // 25 pays a first row at 10 but not the reroll at 50, so one screen shows both an affordable
    // and an unaffordable row.
    m.save().endergy = 25;
    EndegyMenu& s = m.endergy();
    int purchases = 0;
    s.purchase_made.connect([&] { ++purchases; });
    // The build count is how these tests tell an in-place refresh from a rebuild: it must stay the
    // same for the first and go up by one for the second.
    const int builds = s.builds;
    ASSERT_TRUE(buyable(s, "end_atk1"));
    ASSERT_FALSE(buyable(s, "end_reroll")) << "50 is above 25";
    m.tap(row(s, "end_atk1")->panel.get());
    EXPECT_EQ(purchases, 1);
    EXPECT_EQ(m.economy().get_endergy_purchase_count("end_atk1"), 1);
    EXPECT_DOUBLE_EQ(m.save().endergy.value(), 15.0);
    EXPECT_EQ(s.builds, builds) << "same pages: refreshed in place";
    EXPECT_EQ(row(s, "end_atk1")->ratio->text, "1/5");
    // 10 spent of the 150 that unlock page 2 is 6.7%, shown as 6%.
    EXPECT_EQ(s.bar_label->text, "6%");
    // A click with the mouse buys too; then the balance (5) is below every price.
    m.env.step();
    // The second row also costs 10, which takes the balance from 15 to 5.
    m.click(row(s, "end_hp1")->panel.get());
    EXPECT_EQ(m.economy().get_endergy_purchase_count("end_hp1"), 1);
    EXPECT_TRUE(s._row_actions.empty()) << "rows above the balance stop taking taps at once";
    m.env.step();
    // The row is still on screen, so the tap does land on it; without an action it must change
    // neither the level nor the count of purchases.
    m.tap(row(s, "end_def1")->panel.get());
    EXPECT_EQ(m.economy().get_endergy_purchase_count("end_def1"), 0);
    EXPECT_EQ(purchases, 2);
}

TEST(EndergyScreen, ThePurchaseThatUnlocksThePageRebuildsWithTheNewPageAndItsBar) {
    MenuEnv m;
    // The cheapest price on this page is 10, so whichever row comes first in the actions takes the
    // spending to 150 or more.
    m.spend_on_page(0, 140);  // 10 short of page 2
    m.save().endergy = 1000;
    EndegyMenu& s = m.endergy();
    ASSERT_EQ(s._built_page_count, 1);
    const int builds = s.builds;
    // Copied as a string, not held by reference: the tap rebuilds the screen and the actions are
    // filled anew.
    const std::string id = s._row_actions.front().id;
    m.tap(row(s, id)->panel.get());
    EXPECT_EQ(s.builds, builds + 1) << "a new page: built again";
    EXPECT_EQ(s._built_page_count, 2);
    EXPECT_EQ(s._section_positions.size(), 2u);
    // Page numbers are zero-based in the code and one-based in the texts, so 1 here is the page
    // titled Page 2.
    EXPECT_EQ(s.bar_page, 1) << "the bar stands under page 2 at once";
    EXPECT_EQ(s.bar_label->text, "0%");
    // The old list's second tap of the same frame finds nothing: it is gone from view.
    EXPECT_FALSE(s._on_tapped({-10, -10}));
}

TEST(EndergyScreen, FinishedPagesFoldAndOnlyTheirHeadersTakeATap) {
    MenuEnv m;
    // Buying page 1 in full spends 300, well past the 150 needed, so page 2 is unlocked and shown
    // as well.
    m.finish_pages(1);
    EndegyMenu& s = m.endergy();
    ASSERT_EQ(s._built_page_count, 2);
    ASSERT_EQ(s._header_actions.size(), 1u) << "only the finished page folds";
    Label* title = test::label_in(s._header_actions[0].header.get(), "Title");
    EXPECT_EQ(title->text, "Page 1  \u25B8");
    EXPECT_EQ(row(s, "end_atk1"), nullptr) << "folded: no rows";
    m.tap(s._header_actions[0].header.get());
    m.env.step(2);
    // The title is fetched again from the current header action, because the control found before
    // the toggle need not be the one on screen now.
    title = test::label_in(s._header_actions[0].header.get(), "Title");
    EXPECT_EQ(title->text, "Page 1  \u25BE");
    EXPECT_NE(row(s, "end_atk1"), nullptr);
    EXPECT_EQ(row(s, "end_atk1")->price->text, "MAX");
    EXPECT_TRUE(s._expanded_pages.count(0));
    // The unfinished page's header is no action.
    const int builds = s.builds;
    // This header stands in the section positions but not in the header actions, so a tap on it
    // finds nothing to toggle and no build follows.
    m.tap(s._section_positions[1].header.get());
    EXPECT_EQ(s.builds, builds);
    // A new opening shows the page folded again.
    EndegyMenu& again = m.endergy();
    // Which pages are unfolded is kept by the screen object, so a screen opened anew starts with
    // none of them.
    EXPECT_EQ(row(again, "end_atk1"), nullptr);
}

TEST(EndergyScreen, APurchaseThatFinishesAnUnlockedPageKeepsItUnfoldedAtMax) {
    MenuEnv m;
    m.finish_pages(1);
    // Taking back this one purchase of 50 leaves 250 spent, still above the 150 for page 2. The
    // page is thus unfinished while the next one is already open.
    m.save().endergy_purchases["end_second_chance"] = 0;  // page 2 stays unlocked (250 of 300)
    m.save().endergy = 100;
    EndegyMenu& s = m.endergy();
    ASSERT_EQ(s._header_actions.size(), 0u);
    const int builds = s.builds;
    m.tap(row(s, "end_second_chance")->panel.get());
    // The purchase finishes page 1 but brings no new page or section, and only those call for a
    // rebuild. The rows stay on screen and just change to MAX.
    EXPECT_EQ(s.builds, builds) << "in place";
    EXPECT_EQ(row(s, "end_second_chance")->price->text, "MAX");
    EXPECT_EQ(row(s, "end_atk1")->price->text, "MAX");
    EXPECT_TRUE(s._header_actions.empty()) << "no arrow until the next build";
}

TEST(EndergyScreen, TheInfiniteSectionTheAscensionRowAndTheAllPill) {
    MenuEnv m;
    m.all_pages_half_bought();
    // The pill needs both the capped price and a balance for at least one level. This row meets
    // both, while the next one, at 7 levels, fails the first.
    m.save().endergy_purchases["end_inf_dmg"] = 60;  // at the capped price
    m.save().endergy_purchases["end_inf_cdmg"] = 7;
    // Twice the capped price of 1e9, so the pill buys two levels, 60 to 62, and leaves nothing.
    m.save().endergy = 2e9;
    EndegyMenu& s = m.endergy();
    EXPECT_TRUE(s._built_has_infinite);
    EXPECT_EQ(s.bar_page, -1) << "no bar once every page is unlocked";
    ASSERT_NE(row(s, "ascension"), nullptr);
    // The ascension row is found only under its own flag; a search with the default page flag
    // would miss it.
    EXPECT_TRUE(buyable(s, "ascension", Flag::Ascension));
    const EndegyMenu::Row* dmg = row(s, "end_inf_dmg");
    const EndegyMenu::Row* cdmg = row(s, "end_inf_cdmg");
    ASSERT_TRUE(dmg && cdmg);
    EXPECT_TRUE(dmg->all_pill->is_visible());
    EXPECT_FALSE(cdmg->all_pill->is_visible()) << "below the cap: no pill, however large the balance";
    // This upgrade gains 10 per level: 7 levels make 70.
    EXPECT_EQ(cdmg->total->text, "Total: +70%");
    // The pill is tested first: it buys as many levels as the balance pays.
    m.env.step(8);
    m.tap(dmg->all_pill.get());
    EXPECT_EQ(m.economy().get_endergy_purchase_count("end_inf_dmg"), 62);
    EXPECT_NEAR(m.save().endergy.value(), 0.0, 1e-6);
    // The ascension profile shows the section without the ascension row.
    m.save().ascension_active = true;
    // The screen is opened again because the ascension row is decided when the rows are built.
    EndegyMenu& asc = m.endergy();
    EXPECT_EQ(row(asc, "ascension"), nullptr);
    EXPECT_NE(row(asc, "end_inf_vie"), nullptr);
}

TEST(EndergyScreen, WithEveryPageUnlockedAndTheLastUnderHalfThereIsNoBarAndNoInfiniteSection) {
    MenuEnv m;
    // The index of the last page, which is also the number of pages before it. Finishing that many
    // leaves the last page unlocked and untouched.
    const int last = m.economy().endergy_pages().page_count() - 1;
    m.finish_pages(last);
    EndegyMenu& s = m.endergy();
    EXPECT_EQ(s._built_page_count, last + 1);
    // With no page left to unlock there is nothing for the bar to measure, and -1 stands for no
    // bar. The infinite section has a condition of its own, half of the last page, which is not
    // met here.
    EXPECT_EQ(s.bar_page, -1);
    EXPECT_FALSE(s._built_has_infinite);
    EXPECT_EQ(row(s, "end_inf_dmg"), nullptr);
    EXPECT_EQ(s._header_actions.size(), size_t(last)) << "every finished page folds";
}

TEST(EndergyScreen, AnInfinitePurchaseThatReachesTheCapShowsThePillWithoutABuild) {
    MenuEnv m;
    m.all_pages_half_bought();
    // One level below the cap, so a single purchase reaches it.
    m.save().endergy_purchases["end_inf_vie"] = 59;
    // Enough that after the purchase the balance still covers a level at 1e9; otherwise the pill
    // would stay hidden for lack of funds.
    m.save().endergy = 3e9;
    EndegyMenu& s = m.endergy();
    const EndegyMenu::Row* vie = row(s, "end_inf_vie");
    ASSERT_FALSE(vie->all_pill->is_visible());
    const int builds = s.builds;
    m.env.step(8);
    m.tap(vie->panel.get());
    EXPECT_EQ(m.economy().get_endergy_purchase_count("end_inf_vie"), 60);
    EXPECT_EQ(s.builds, builds);
    // The pointer taken before the purchase may still be used because no build took place, as the
    // line above has just checked.
    EXPECT_TRUE(vie->all_pill->is_visible());
}

TEST(EndergyScreen, TheBuyEndergyButtonStandsFromThreeSimulationsAndNeverBuysTheRowBeneath) {
    // One simulation too few hides the button, and so does a speedrun even with three. Only the
    // last case meets both conditions and goes on to the tap.
    for (const auto& [sims, speedrun, shown] : {std::tuple{2, false, false}, std::tuple{3, true, false},
                                                std::tuple{3, false, true}}) {
        MenuEnv m;
        m.save().simulations_completed = sims;
        m.save().speedrun_active = speedrun;
        // A balance that would pay for rows, so the zero counts below show that the tap did not
        // reach them, not that they were too dear.
        m.save().endergy = 1e6;
        EndegyMenu& s = m.endergy();
        SCOPED_TRACE(sims);
        EXPECT_EQ(s.buy_button.valid(), shown);
        if (!shown) continue;
        int asked = 0;
        s.endergy_purchase_requested.connect([&] { ++asked; });
        m.env.step(4);
        // Opening leaves the list at its end, so it is brought to the top before the tap.
        s.list->set_scroll_vertical(0);
        m.env.step();
        m.tap(s.buy_button.get());
        EXPECT_EQ(asked, 1);
        for (const auto& r : s._row_registry) EXPECT_EQ(m.economy().get_endergy_purchase_count(r.id), 0);
        // A tap of the list that lands in the button's rectangle is left to it.
        EXPECT_FALSE(s._on_tapped(MenuEnv::centre(s.buy_button.get())));
    }
}

TEST(EndergyScreen, TheFloatingButtonShowsFromMoreThanTwoHundredAboveTheEnd) {
    MenuEnv m;
    m.finish_pages(6);
    EndegyMenu& s = m.endergy(6);
    // Finished pages are folded when built, which would leave the list too short to scroll.
    // Changing the set has no effect by itself; the rebuild applies it.
    s._expanded_pages = {0, 1, 2, 3, 4, 5};
    s.rebuild();
    m.env.step(6);
    const int end = s.list->max_scroll();
    // The positions tested below are counted back from the end, so the list must scroll well over
    // 200 for them to exist.
    ASSERT_GT(end, 400);
    // The limit is strict: exactly 200 above the end keeps the button hidden and 201 shows it.
    for (const auto& [from_end, visible] : {std::pair{200, false}, std::pair{201, true}, std::pair{0, false}}) {
        s.list->set_scroll_vertical(end - from_end);
        m.env.step();
        EXPECT_EQ(s.float_button->is_visible(), visible) << from_end;
    }
    // Its press scrolls to the end in 0.4 s.
    s.list->set_scroll_vertical(0);
    m.env.step();
    m.tap(s.float_button.get());
    // Halfway through the 0.4 s the list must be between both ends, which rules out a jump. The
    // 0.3 s that follow go past the end of the scroll.
    m.env.run_for(0.2);
    const int midway = s.list->scroll_vertical();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, end);
    m.env.run_for(0.3);
    EXPECT_EQ(s.list->scroll_vertical(), end);
}

TEST(EndergyScreen, OpeningScrollsToTheEndAndARebuildKeepsThePosition) {
    MenuEnv m;
    m.finish_pages(3);
    EndegyMenu& s = m.endergy(6);
    s._expanded_pages = {0, 1, 2};
    s.rebuild();
    m.env.step(4);
    const int end = s.list->max_scroll();
    ASSERT_GT(end, 300);
    // A position away from both ends, so that neither a reset to the top nor the opening's scroll
    // to the end could pass for keeping it.
    s.list->set_scroll_vertical(end / 2);
    s.rebuild();
    m.env.step(4);
    EXPECT_EQ(s.list->scroll_vertical(), end / 2);
    // A long list: 199 folded pages, the ascension row and the infinite section.
    m.all_pages_half_bought();
    // A new screen and not a rebuild, so it goes to the end again instead of keeping a position.
    EndegyMenu& fresh = m.endergy(6);
    EXPECT_GT(fresh.list->max_scroll(), 5000);
    EXPECT_EQ(fresh.list->scroll_vertical(), fresh.list->max_scroll());
}

TEST(EndergyScreen, ThePadFocusReturnsToTheToggledHeaderAndToTheBoughtRow) {
    MenuEnv m;
    m.finish_pages(1);
    // Page 2 at 140 of the 175 that unlock page 3: its 100-End. row crosses the line without
    // finishing the page.
    m.save().endergy_purchases["end_pdef1"] = 4;
    m.save().endergy_purchases["end_php1"] = 3;
    // 140 + 100 = 240, past the 175 that open page 3, so this one purchase leads to a rebuild.
    const std::string crossing = "end_proj1";
    ASSERT_FALSE(m.economy().is_endergy_page_unlocked(2));
    m.save().endergy = 1e6;
    PadInput& pad = m.services().get<PadInput>();
    // The focus checks below rely on the pad being the input in use.
    pad.active = true;
    EndegyMenu& s = m.endergy();
    Gui& gui = m.env.gui();
    // A page toggle: the header of that page again.
    s._activate(s._header_actions[0].header.get());
    // The focus is checked after two frames, once the rebuilt controls are in place.
    m.env.step(2);
    ASSERT_FALSE(s._header_actions.empty());
    // Compared with the header of the current action, so the focus must have moved to the control
    // that exists now and not stay with the one that was activated.
    EXPECT_EQ(gui.focus_owner(), s._header_actions[0].header.get());
    // A purchase that unlocks the next page without finishing its own: the same row, rebuilt.
    const int builds = s.builds;
    const EndegyMenu::Row* r3 = row(s, crossing);
    ASSERT_NE(r3, nullptr);
    // The id outlives the rebuild, while r3 and its panel do not. The row is found again by it
    // below.
    const std::string id = r3->id;
    s._activate(r3->panel.get());
    m.env.step(2);
    EXPECT_EQ(s.builds, builds + 1);
    ASSERT_NE(row(s, id), nullptr);
    EXPECT_EQ(gui.focus_owner(), row(s, id)->panel.get());
    // A row that cannot be bought takes the focus but not the accept.
    m.save().endergy = 0;
    // The balance was written straight into the save, so the rows have to be built again to lose
    // their actions.
    s.rebuild();
    m.env.step(2);
    const int64_t before = m.economy().get_endergy_purchase_count(id);
    s._activate(row(s, id)->panel.get());
    EXPECT_EQ(m.economy().get_endergy_purchase_count(id), before);
}

TEST(EndergyScreen, InARunQuitAndInformationReplaceTheSummary) {
    test::HudEnv env;
    // Set before the run opens, so the HUD starts with the endergy screen already unlocked.
    env.save().endergy_upgrades_unlocked = true;
    env.open();
    env.gm().player_invincible = true;
    Hud& hud = env.hud();
    // Both rounds use the same run: each opens the screen with the toggle and must close it again,
    // or the next toggle would close it instead of opening it.
    for (bool info : {false, true}) {
        env.gm().has_info_bestiary = info;
        hud._nav_toggle_endergy();
        env.step(3);
        auto* s = dynamic_cast<EndegyMenu*>(hud._endergy_overlay().get());
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->in_game);
        EXPECT_TRUE(env.tree.is_paused());
        EXPECT_TRUE(s->quit_button.valid());
        EXPECT_FALSE(s->recap_button.valid());
        EXPECT_EQ(s->info_button.valid(), info);
        // The list starts below a fixed 85 and 34 plus the device's safe area, rounded down to
        // whole pixels.
        EXPECT_NEAR(s->list->global_rect().position.y, 85 + std::floor(env.save().safe_area_offset) + 34, 0.5);
        if (info) {
            // Information opens the codex on the screen; Back closes the codex first, then the screen.
            s->info_button->press();
            env.step(2);
            ASSERT_TRUE(s->info_panel.valid());
            // One call closes one layer and returns true when there was something to close. With
            // the codex open, the screen therefore needs a second call.
            EXPECT_TRUE(hud._pad_close_menu(true));
            env.step();
            EXPECT_FALSE(s->info_panel.valid());
            EXPECT_TRUE(hud._endergy_overlay().valid());
        }
        EXPECT_TRUE(hud._pad_close_menu(true));
        env.step();
        EXPECT_FALSE(hud._endergy_overlay().valid());
        EXPECT_FALSE(env.tree.is_paused());
    }
}

TEST(EndergyScreen, ThePurchaseLockAndAStaleListIgnoreTaps) {
    MenuEnv m;
    m.save().endergy = 1000;
    EndegyMenu& s = m.endergy();
    // While the lock is set a tap on a row that could be paid returns false, so it counts as not
    // handled.
    s._purchase_locked = true;
    EXPECT_FALSE(s._on_tapped(MenuEnv::centre(row(s, "end_atk1")->panel.get())));
    s._purchase_locked = false;
    // The list of an earlier build hears nothing more once the screen was built again.
    TouchScroll* old = s.list.get();
    s.rebuild();
    // The place is that of the row as built now, and 1000 would pay for it. The count stays at 0
    // only because the screen no longer listens to this list.
    old->tapped.emit(MenuEnv::centre(row(s, "end_atk1")->panel.get()));
    EXPECT_EQ(m.economy().get_endergy_purchase_count("end_atk1"), 0);
}

TEST(EndergySummary, TotalsByStatKind) {
    MenuEnv m;
    // Computes the totals anew from the purchases at each call, so it can be used before and after
    // they change. The lines are keyed by label, so their order is not checked.
    auto lines = [&] {
        std::map<std::string, std::string> out;
        for (const auto& l : endergy_screen::recap_lines(endergy_screen::recap_totals(m.economy()), m.tr()))
            out[l.label] = l.value;
        return out;
    };
    // A kind without any level gives no line, so a new profile has an empty summary.
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(endergy_screen::recap_kinds().size(), 44u);
    // Levels of every row of a kind add up, uncapped; the infinite upgrades join their page kind.
    const EndergyPageTable& t = m.economy().endergy_pages();
    int64_t dmg_levels = 0, event_levels = 0;
    std::set<std::string> seen;
    // The ids are picked from the table by stat and not written out here, so the test does not
    // depend on which pages hold them.
    for (const EndergyUpgrade& up : t.records()) {
        if (up.stat == "pct_damage" && dmg_levels < 20 && up.value == 1.0) {
            // Takes no more than the row's max and no more than is still missing, so the levels
            // spread over as many rows as needed and stop at exactly 20.
            const int64_t n = std::min<int64_t>(up.max, 20 - dmg_levels);
            m.save().endergy_purchases[up.id] = n;
            dmg_levels += n;
        }
        if (up.stat == "pct_event" && event_levels < 3) {
            const int64_t n = std::min<int64_t>(up.max, 3 - event_levels);
            m.save().endergy_purchases[up.id] = n;
            event_levels += n;
        }
        // One row of each of these kinds (levels multiply as they are, beyond a row's max).
        for (const auto& [kind, levels] : {std::pair{"second_chance", 1}, std::pair{"passive_endergy_mult", 3},
                                           std::pair{"dps_meter", 1}})
            if (up.stat == kind && !seen.count(kind)) {
                // Remembers the kind so that only its first row in the table is bought; a second
                // one would add to the expected count.
                seen.insert(kind);
                m.save().endergy_purchases[up.id] = levels;
            }
    }
    // The table must have offered enough rows, or the sums below would rest on fewer levels than
    // assumed.
    ASSERT_EQ(dmg_levels, 20);
    ASSERT_EQ(event_levels, 3);
    m.save().endergy_purchases["end_inf_dmg"] = 7;
    const auto l = lines();
    // 20 page levels at 1 each plus 7 infinite levels at 5 each: 20 + 35 = 55.
    EXPECT_EQ(l.at("% Damage"), "+55%");
    EXPECT_EQ(l.at("Event"), "+3%");
    EXPECT_EQ(l.at("Second Chance"), "1");
    EXPECT_EQ(l.at("Passive Endergy x1.5"), "3");
    // Five kinds were bought, but the meter's unlock gives no line, which leaves four.
    EXPECT_EQ(l.size(), 4u) << "the one-time unlocks never show";
}

TEST(EndergySummary, TheOverlayCoversTheScreenAndReturnLeavesItAsItWas) {
    MenuEnv m;
    EndegyMenu& s = m.endergy();
    m.tap(s.recap_button.get());
    m.env.step(2);
    ASSERT_TRUE(s.recap_overlay.valid());
    auto* overlay = dynamic_cast<EndergyRecapOverlay*>(s.recap_overlay.get());
    EXPECT_TRUE(overlay->lines.empty());
    EXPECT_NE(overlay->find_child("None", true), nullptr) << "a new profile shows a dash alone";
    // The screen beneath takes nothing while it stands.
    m.tap(s.recap_button.get());
    m.env.step();
    // Still the same overlay object: the tap at the button's place neither opened a second one nor
    // closed the first.
    EXPECT_EQ(s.recap_overlay.get(), overlay);
    const int builds = s.builds;
    m.tap(overlay->return_button.get());
    m.env.step();
    EXPECT_FALSE(s.recap_overlay.valid());
    // The summary is laid over the screen and taken off again, so returning from it does not need
    // a build.
    EXPECT_EQ(s.builds, builds);
}
