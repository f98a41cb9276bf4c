// The matter-to-endergy exchange: its arithmetic at and near the endergy cap, the two rows and
// their enabled states, one exchange and convert-all through the buttons, a press on the widgets
// of a replaced build, the pointer outside the panel, and the hosts around it in a run.
#include "menus/endergy_purchase_popup.h"

#include <gtest/gtest.h>

#include "menus/menu_host.h"
#include "menus/progression_fixture.h"

using namespace velk;
using velk::test::MenuEnv;
using endergy_exchange::MATTER_COST;

namespace {
constexpr double MAX = SaveManager::ENDERGY_MAX;
}

TEST(EndergyExchange, AmountByBase) {
    const std::pair<double, double> cases[] = {
        {300, 15},  // page 1 alone
        {57'408'000, 2'870'400},
        {3e9, 1.5e8},  // the three infinite prices at their cap
        {301, 15},     // floored
        {2e12, 5e10},  // the per-exchange cap
        {0, 0},
    };
    for (const auto& [base, amount] : cases) EXPECT_DOUBLE_EQ(endergy_exchange::amount_for_base(base), amount) << base;
}

TEST(EndergyExchange, OffersAtAndNearTheCap) {
    struct Case {
        double matter, balance, amount;
        bool single;
        int64_t count;
        double all_endergy;
        bool at_cap;
    };
    const Case cases[] = {
        {9.99e12, 0, 15, false, 0, 0, false},
        {MATTER_COST, 0, 15, true, 1, 15, false},
        {2.5e13, 0, 15, true, 2, 30, false},  // leaves 5T
        {5e13, MAX, 15, false, 0, 0, true},   // nothing to gain: nothing offered
        {5e13, MAX + 1, 15, false, 0, 0, true},
        {5e13, MAX - 20, 15, true, 2, 30, false},  // the second exchange still adds 5
        {5e13, MAX - 15, 15, true, 1, 15, false},
        {5e13, MAX - 1, 15, true, 1, 15, false},
        {5e13, 0, 0, false, 0, 0, false},  // no reward base
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.matter << " / " << c.balance);
        const endergy_exchange::Offer o = endergy_exchange::offer(c.matter, c.balance, c.amount);
        EXPECT_EQ(o.single, c.single);
        EXPECT_EQ(o.count, c.count);
        EXPECT_DOUBLE_EQ(o.all_matter, double(c.count) * MATTER_COST);
        EXPECT_DOUBLE_EQ(o.all_endergy, c.all_endergy);
        EXPECT_EQ(o.at_cap, c.at_cap);
    }
}

TEST(EndergyExchange, ThePopupShowsTheBaseAndBothRowsByTheMatter) {
    MenuEnv m;
    m.gm().gold = 9e12;
    EndergyPurchasePopup& p = m.popup();
    EXPECT_EQ(p.base_label->text, "Base: your most expensive unlocked page, 300 End.");
    EXPECT_EQ(p.single_amount->text, "15 End.");
    EXPECT_EQ(p.single_button->text, "10T Matter");
    EXPECT_TRUE(p.single_button->disabled);
    EXPECT_TRUE(p.all_button->disabled);
    EXPECT_EQ(p.all_amount->text, "0 End.") << "0 endergy for 0 matter";
    EXPECT_EQ(p.all_button->text, "0 Matter");
    EXPECT_EQ(p.matter_label->text, "Matter: 9T");
    // A press that arrives all the same does nothing.
    p.single_button->disabled = false;
    p.single_button->press();
    EXPECT_DOUBLE_EQ(m.gm().gold, 9e12);
}

TEST(EndergyExchange, OneExchangeThenConvertAll) {
    MenuEnv m;
    m.gm().gold = 3.5e13;
    m.save().gold = 3.5e13;
    int changed = 0;
    m.gm().endergy_changed.connect([&] { ++changed; });
    EndergyPurchasePopup& p = m.popup();
    EXPECT_EQ(p.all_button->text, "30T Matter");
    EXPECT_EQ(p.all_amount->text, "45 End.");
    m.tap(p.single_button.get());
    EXPECT_DOUBLE_EQ(m.gm().gold, 2.5e13);
    EXPECT_DOUBLE_EQ(m.save().gold, 2.5e13) << "the profile's matter follows";
    EXPECT_DOUBLE_EQ(m.save().endergy.value(), 15);
    EXPECT_EQ(changed, 1);
    m.env.step();
    EXPECT_EQ(p.matter_label->text, "Matter: 25T");
    EXPECT_EQ(p.all_button->text, "20T Matter");
    m.tap(p.all_button.get());
    EXPECT_DOUBLE_EQ(m.gm().gold, 5e12);
    EXPECT_DOUBLE_EQ(m.save().endergy.value(), 45);
    m.env.step();
    EXPECT_TRUE(p.single_button->disabled);
    EXPECT_TRUE(p.all_button->disabled);
    EXPECT_TRUE(m.save().endergy_log_hint.empty()) << "the change was logged under its hint";
}

TEST(EndergyExchange, AtTheCapNothingIsSpentAndNearItNoWholeExchangeIsLost) {
    MenuEnv m;
    m.gm().gold = 5e13;
    m.save().endergy = MAX;
    EndergyPurchasePopup& p = m.popup();
    EXPECT_EQ(p.endergy_label->text, "Endergy: 300B (max)");
    EXPECT_TRUE(p.single_button->disabled);
    EXPECT_TRUE(p.all_button->disabled);
    EXPECT_FALSE(p._buy_one());
    EXPECT_FALSE(p._buy_all());
    EXPECT_DOUBLE_EQ(m.gm().gold, 5e13) << "no matter for nothing";
    // 20 below the cap with 15 an exchange: convert-all makes two exchanges, not five.
    m.save().endergy = MAX - 20;
    p.rebuild();
    m.env.step();
    EXPECT_EQ(p.all_button->text, "20T Matter");
    m.tap(p.all_button.get());
    EXPECT_DOUBLE_EQ(m.gm().gold, 3e13);
    EXPECT_DOUBLE_EQ(m.save().endergy.value(), MAX);
    m.env.step();
    EXPECT_EQ(p.endergy_label->text, "Endergy: 300B (max)");
}

TEST(EndergyExchange, APressOnTheButtonOfAReplacedBuildDoesNothing) {
    MenuEnv m;
    m.gm().gold = 5e13;
    EndergyPurchasePopup& p = m.popup();
    Button* first = p.single_button.get();
    first->press();
    ASSERT_DOUBLE_EQ(m.gm().gold, 4e13);
    // Same frame: the old button still exists until the frame ends.
    ASSERT_NE(first, p.single_button.get());
    first->press();
    EXPECT_DOUBLE_EQ(m.gm().gold, 4e13);
    EXPECT_DOUBLE_EQ(m.save().endergy.value(), 15);
}

TEST(EndergyExchange, ThePointerOutsideThePanelReachesNothingBehindIt) {
    MenuEnv m;
    m.finish_pages(2);
    m.save().endergy = 1e6;
    m.save().simulations_completed = 3;
    m.gm().gold = 2e13;
    EndegyMenu& screen = m.endergy(6);
    screen._expanded_pages = {0, 1};
    screen.rebuild();
    m.env.step(4);
    const int scroll = screen.list->scroll_vertical();
    int closed = 0;
    EndergyPurchasePopup& p = m.popup();
    p.closed.connect([&] { ++closed; });
    const Rect panel = p.panel->global_rect();
    // A tap and a drag on the list beside the panel, and a click.
    const Vec2 outside{panel.position.x + 20, panel.position.y + panel.size.y + 60};
    const auto counts = m.save().endergy_purchases;
    m.tap(outside);
    m.click(outside);
    m.env.touch({270, 850}, {270, 400});
    m.env.step(2);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(m.save().endergy_purchases, counts);
    EXPECT_EQ(screen.list->scroll_vertical(), scroll);
    // A touch inside the panel reaches the panel's button alone.
    m.tap(p.single_button.get());
    EXPECT_DOUBLE_EQ(m.gm().gold, 1e13);
    EXPECT_EQ(m.save().endergy_purchases, counts);
}

TEST(EndergyExchange, InARunTheScreensLinkOpensThePopupAboveAndClosingItRebuildsTheScreen) {
    test::HudEnv env;
    env.save().endergy_upgrades_unlocked = true;
    env.save().simulations_completed = 3;
    env.open();
    env.gm().player_invincible = true;
    Hud& hud = env.hud();
    env.gm().gold = 1e13;
    hud._nav_toggle_endergy();
    env.step(3);
    auto* screen = dynamic_cast<EndegyMenu*>(hud._endergy_overlay().get());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->buy_button.valid());
    env.tap(MenuEnv::centre(screen->buy_button.get()));
    env.step(2);
    auto* popup = dynamic_cast<EndergyPurchasePopup*>(hud.menus().exchange_popup());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->z_index(), 120);
    // A swipe across it moves no menu.
    const int switches = hud.menu_switches();
    env.touch({60, 700}, {480, 700});
    env.step();
    EXPECT_EQ(hud.menu_switches(), switches);
    EXPECT_EQ(hud._endergy_overlay().get(), screen);
    env.tap(MenuEnv::centre(popup->single_button.get()));
    EXPECT_DOUBLE_EQ(env.save().endergy.value(), 15);
    env.step();
    const int builds = screen->builds;
    // Back closes the popup before the screen.
    EXPECT_TRUE(hud._pad_close_menu(true));
    env.step();
    EXPECT_FALSE((hud.menus().exchange_popup() != nullptr));
    EXPECT_TRUE(hud._endergy_overlay().valid());
    EXPECT_EQ(screen->builds, builds + 1) << "its prices follow the new balance";
    EXPECT_TRUE(env.tree.is_paused());
    // In a speedrun the link opens nothing.
    env.save().speedrun_active = true;
    screen->endergy_purchase_requested.emit();
    EXPECT_FALSE((hud.menus().exchange_popup() != nullptr));
}
