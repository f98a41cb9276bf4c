// The menu host's progression rules between runs, with the real shop and character screen on
// the hub's stack (which pauses nothing): the open and close table, the equip prompt after a
// purchase, the exchange popup over a menu, and the currency counters.
#include <gtest/gtest.h>

#include <string>

#include "hud/hud_fixture.h"
#include "menus/character_screen.h"
#include "menus/menu_helpers.h"
#include "menus/menu_host.h"
#include "menus/shop_menu.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "text/tr.h"

using namespace velk;
using velk::test::by_key;
using velk::test::HudEnv;

namespace {

struct Host : HudEnv {
    Control* root = tree.root()->add<Control>("Hub");
    ScreenStack stack{false, [this] { return &tree; }};
    MenuHost host{*root, stack};
    int made[5] = {0, 0, 0, 0, 0};  // endergy, shop, character, absolute, exchange
    Label* matter = root->add<Label>("", "Matter");
    Label* endergy = root->add<Label>("", "Endergy");
    Label* absolute = root->add<Label>("", "Absolute");

    Host() {
        root->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
        gm()._load_saved_matrices();
        gm()._load_saved_equipment();
        auto count = [this](int i, OverlayMenuFactory f) {
            return [this, i, f] {
                ++made[i];
                return f();
            };
        };
        auto stand_in = [] { return std::unique_ptr<OverlayMenu>(std::make_unique<test::StandInMenu>()); };
        host.host_progression_menus(
            *services,
            {count(1, [this] { return std::unique_ptr<OverlayMenu>(std::make_unique<ShopMenu>(*services)); }),
             count(2, [this] { return std::unique_ptr<OverlayMenu>(std::make_unique<CharacterScreen>(*services)); }),
             count(0, stand_in), count(3, stand_in), count(4, stand_in)});
        host.set_currency_labels(matter, endergy, absolute);
        step();
    }
    void set_gold(double g) {
        gm().gold = g;
        save().gold = g;
    }
    ShopMenu* shop() { return dynamic_cast<ShopMenu*>(host.menu(MenuHost::SHOP_MENU)); }
};

}  // namespace

TEST(MenuHostProgression, TheOpenAndCloseTable) {
    Host h;
    // The shop opened again stays the same shop; the others open fresh.
    OverlayMenu* shop = h.host.open(MenuHost::SHOP_MENU);
    ASSERT_TRUE(shop);
    EXPECT_FALSE(shop->in_game);
    EXPECT_EQ(h.host.open(MenuHost::SHOP_MENU), shop);
    EXPECT_EQ(h.made[1], 1);
    auto* first = dynamic_cast<CharacterScreen*>(h.host.open(MenuHost::CHARACTER_MENU));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->show_bank_toggle);
    EXPECT_FALSE(first->show_quit_button);
    h.step();
    EXPECT_NE(h.host.open(MenuHost::CHARACTER_MENU), nullptr);
    EXPECT_EQ(h.made[2], 2);
    EXPECT_FALSE(h.tree.is_paused());  // the hub never pauses for a menu
    // The speedrun profile refuses the absolute tree and the exchange.
    h.save().speedrun_active = true;
    EXPECT_EQ(h.host.open(MenuHost::ABSOLUTE_MENU), nullptr);
    EXPECT_EQ(h.host.open_exchange_popup(), nullptr);
    EXPECT_EQ(h.made[3] + h.made[4], 0);
    h.save().speedrun_active = false;
    EXPECT_TRUE(h.host.open(MenuHost::ABSOLUTE_MENU));
    // The menus answer in the order absolute, endergy, shop, character.
    EXPECT_EQ(h.host.active(), MenuHost::ABSOLUTE_MENU);
}

TEST(MenuHostProgression, TheShopsOwnReturnRefreshesTheCountersAndMarksNothing) {
    Host h;
    h.set_gold(2'300);
    Button* nav = h.root->add<Button>("NavShop");
    h.host.set_nav_button(MenuHost::SHOP_MENU, nav);
    h.host.open(MenuHost::SHOP_MENU);
    EXPECT_EQ(nav->style_normal.border_width[1], 2);
    h.set_gold(500);
    by_key(h.shop(), "shop:close")->press();
    h.step();
    EXPECT_EQ(h.host.active(), -1);
    EXPECT_EQ(nav->style_normal.border_width[1], 0);
    EXPECT_EQ(h.matter->text, "Matter: 500");
}

TEST(MenuHostProgression, APurchaseOffersToEquipWhatWasBought) {
    Host h;
    h.set_gold(1e6);
    h.host.open(MenuHost::SHOP_MENU);
    ShopMenu* shop = h.shop();
    shop->toggle_category(0);
    h.step(2);
    GameManager& gm = h.gm();
    const EquipmentRef old_core = gm.get_equipment_by_id("shop_shard_fury");
    gm.collect_equipment(old_core);
    gm.equip_noyau(old_core);
    // A core: the prompt at level 130; NO keeps the old core.
    const auto offers = shop::get_shop_items_by_type(gm, h.save(), 0);
    by_key(shop, "shop:cat:0:0")->press();
    h.step();
    Control* prompt = h.host.equip_prompt();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->z_index(), MenuHost::EQUIP_PROMPT_Z);
    EXPECT_TRUE(test::has_text(prompt, "Equip " + offers[0].item->get_display_name(gm) + "?"));
    EXPECT_EQ(h.matter->text, "Matter: " + GameManager::fmt(h.save().gold));
    by_key(prompt, "equip:no")->press();
    h.step();
    EXPECT_FALSE(h.host.equip_prompt());
    EXPECT_EQ(gm.equipped_noyau, old_core);
    // Closing the shop removes a prompt that is still open.
    by_key(shop, "shop:cat:0:0")->press();
    h.step();
    ASSERT_TRUE(h.host.equip_prompt());
    h.host.close_all();
    h.step();
    EXPECT_FALSE(h.host.equip_prompt());

    // An element with one free position: YES puts it there; with none free, no prompt.
    h.host.open(MenuHost::SHOP_MENU);
    shop = h.shop();
    shop->toggle_category(2);
    h.step(2);
    gm.equip_element(gm.get_equipment_by_id("shop_glint_power"), 0);
    EXPECT_FALSE(gm.equipped_elements[0]);  // not owned: not equipped
    const EquipmentRef first = gm.get_equipment_by_id("shop_glint_power");
    gm.collect_equipment(first);
    gm.equip_element(first, 0);
    const auto elements = shop::get_shop_items_by_type(gm, h.save(), 2);
    by_key(shop, "shop:cat:2:0")->press();
    h.step();
    ASSERT_TRUE(h.host.equip_prompt());
    by_key(h.host.equip_prompt(), "equip:yes")->press();
    h.step();
    EXPECT_EQ(gm.equipped_elements[1], elements[0].item);
    by_key(h.shop(), "shop:cat:2:0")->press();
    h.step();
    EXPECT_FALSE(h.host.equip_prompt());  // both usable positions are filled
}

TEST(MenuHostProgression, ClosingTheExchangeRebuildsTheMenusUnderItAndTheCounters) {
    Host h;
    h.host.open(MenuHost::ENDERGY_MENU);
    auto* endergy = dynamic_cast<test::StandInMenu*>(h.host.menu(MenuHost::ENDERGY_MENU));
    ASSERT_TRUE(endergy);
    endergy->endergy_purchase_requested.emit();
    OverlayMenu* popup = h.host.exchange_popup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->z_index(), MenuHost::EXCHANGE_Z);
    h.save().endergy = SaveManager::ENDERGY_MAX;
    popup->closed.emit();
    h.step();
    EXPECT_FALSE(h.host.exchange_popup());
    EXPECT_EQ(endergy->rebuilt, 1);
    EXPECT_TRUE(h.host.menu(MenuHost::ENDERGY_MENU));  // the menu under it stays
    EXPECT_EQ(h.endergy->text, "Endergy: " + GameManager::fmt(SaveManager::ENDERGY_MAX) + " (max)");
    h.save().absolute = 12.7;
    h.host.update_currency_labels();
    EXPECT_EQ(h.absolute->text, "Absolute: 12");
}
