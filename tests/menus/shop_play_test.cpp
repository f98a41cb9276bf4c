// The shop and the character screen played through input as a player does: taps read from an
// input script and sent through the game's input, on the run's menu bar; the item bought and
// equipped shows in the run's stats line. Also the equip prompt that follows a purchase.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/media/input_script.h"
#include "hud/hud_fixture.h"
#include "menus/character_screen.h"
#include "menus/menu_helpers.h"
#include "menus/menu_host.h"
#include "menus/shop_menu.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"

using namespace velk;
using velk::test::by_key;
using velk::test::HudEnv;

namespace {

// Plays one line of input script ("tap X Y") at the centre of `target` and lets a few frames go.
void tap(HudEnv& env, const Control* target, const std::string& what) {
    // A fatal assertion leaves only this helper: a missing control fails the test, but the calling
    // test goes on to its next line, so steps that depend on the tap are asserted there as well.
    ASSERT_TRUE(target) << what;
    const Rect r = target->global_rect();
    // A script line starts with its time, here 0, so that `take_due(0)` hands the tap over at
    // once. A target at (100, 40) of size 60 by 20 gives "0 tap 130 50"; fractions are cut off.
    const std::string line = "0 tap " + std::to_string(int(r.position.x + r.size.x / 2)) + " " +
                             std::to_string(int(r.position.y + r.size.y / 2));
    std::string error;
    auto script = InputScript::parse(line, error);
    ASSERT_TRUE(script) << error;
    for (const InputEvent& ev : script->take_due(0)) env.input().dispatch(ev);
    env.step(3);
}

}  // namespace

TEST(ProgressionPlay, ACoreBoughtAndEquippedFromTheRunsMenuBarShowsInTheStats) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    GameManager& gm = env.gm();
    gm.player_invincible = true;
    env.step(5);
    // The run and the save each hold a gold amount, and both are set alike. 2300 is exactly the
    // price of the core bought below, which is why the save's gold is expected to end at 0.
    gm.gold = 2'300;
    env.save().gold = 2'300;
    // Both values are taken before the purchase, as the last checks compare against them.
    const double atk_before = gm.atk;
    const std::string stats_before = hud.stats_label->text;

    tap(env, hud._nav_velk_btn.get(), "the shop's button");
    // The cast gives null for an overlay of another type as well as for none, so the one assertion
    // below covers both.
    auto* shop = dynamic_cast<ShopMenu*>(hud.shop_overlay().get());
    ASSERT_TRUE(shop);
    EXPECT_TRUE(env.tree.is_paused());
    // In these keys the last number is -1 for the category itself and 0 or more for an item's row.
    tap(env, by_key(shop, "shop:cat:0:-1"), "the core category");
    tap(env, by_key(shop, "shop:cat:0:0"), "the cheapest core's price");
    EXPECT_TRUE(gm.has_equipment("shop_shard_fury"));
    EXPECT_EQ(env.save().gold, 0);
    ASSERT_TRUE((hud.menus().equip_prompt() != nullptr));
    EXPECT_TRUE(test::has_text(
        hud.menus().equip_prompt(),
        "Equip " + gm.get_equipment_by_id("shop_shard_fury")->get_display_name(gm) + "?"));
    // Refusing keeps the core owned but not equipped, which leaves the equipping to the character
    // screen further down.
    tap(env, by_key(hud.menus().equip_prompt(), "equip:no"), "NO");
    EXPECT_FALSE((hud.menus().equip_prompt() != nullptr));
    EXPECT_FALSE(gm.equipped_noyau);

    tap(env, hud._nav_entity_btn.get(), "the character screen's button");
    auto* screen = dynamic_cast<CharacterScreen*>(hud.character_screen().get());
    ASSERT_TRUE(screen);
    // Opening the character screen from the menu bar has also closed the shop.
    EXPECT_FALSE(hud.shop_overlay().valid());
    EXPECT_TRUE(screen->show_quit_button);
    tap(env, by_key(screen, "cs:noyau:-1"), "the core card");
    ASSERT_TRUE(screen->_slot_picker.valid());
    tap(env, screen->_slot_picker->buttons.front().get(), "Equip");
    ASSERT_TRUE(gm.equipped_noyau);
    EXPECT_EQ(gm.equipped_noyau->item_id, "shop_shard_fury");
    tap(env, by_key(screen, "cs:close"), "Return");
    EXPECT_FALSE(hud.character_screen().valid());
    EXPECT_FALSE(env.tree.is_paused());
    // The pause has just ended; these frames run before the attack and the label are read.
    env.step(3);
    EXPECT_GT(gm.atk, atk_before);
    EXPECT_NE(hud.stats_label->text, stats_before);
    // A changed label could come from another stat, so the new attack is looked for in the text,
    // formatted by the game's own `fmt`.
    EXPECT_NE(hud.stats_label->text.find(GameManager::fmt(gm.atk)), std::string::npos)
        << hud.stats_label->text;
}

TEST(ProgressionPlay, TheEquipPromptAfterAPurchaseIsPictured) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    env.gm().player_invincible = true;
    env.step(5);
    env.gm().gold = 60'000;
    env.save().gold = 60'000;
    // The shop is opened by its handler and the buttons are pressed directly, since this test is
    // about the prompt and not the taps.
    hud._nav_toggle_velk();
    env.step(2);
    auto* shop = dynamic_cast<ShopMenu*>(hud.shop_overlay().get());
    ASSERT_TRUE(shop);
    shop->toggle_category(0);
    env.step(3);
    // The same key bought "shop_shard_fury" with 2300 gold in the test above; with 60000 its row
    // sells "shop_blade_fury".
    by_key(shop, "shop:cat:0:0")->press();  // the dearest core within reach
    env.step(3);
    ASSERT_TRUE((hud.menus().equip_prompt() != nullptr));
    const EquipmentRef bought = env.gm().get_equipment_by_id("shop_blade_fury");
    ASSERT_TRUE(bought && env.gm().has_equipment("shop_blade_fury"));
    EXPECT_TRUE(test::has_text(hud.menus().equip_prompt(),
                               "Equip " + bought->get_display_name(env.gm()) + "?"));
    const PixelImage img = env.shot(std::string(VELK_SOURCE_DIR) + "/docs/menu-equip-prompt.png");
    // The prompt's yellow border stands over the dimmed shop.
    const Rect panel = test::named(hud.menus().equip_prompt(), "EquipPanel").front()->global_rect();
    // Samples the middle of the panel's top edge, one pixel down: a panel at (400, 200) that is
    // 300 wide is read at (550, 201). High red with low blue tells yellow from the dimmed shop.
    const Color edge = img.at(int(panel.position.x + panel.size.x / 2), int(panel.position.y + 1));
    EXPECT_GT(edge.r, 0.85);
    EXPECT_LT(edge.b, 0.4);
    by_key(hud.menus().equip_prompt(), "equip:yes")->press();
    EXPECT_EQ(env.gm().equipped_noyau, bought);
}
