// The progression menus played in the hub as a player does: every step is a line of input script
// (a tap, a swipe, a key, a pad button) sent through the game's input, so it meets the hub's
// routing first and then the menus' controls. What the hub sold and equipped shows in the next
// run's stats line.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/media/input_script.h"
#include "hub/hub_fixture.h"
#include "hud/hud.h"
#include "menus/character_screen.h"
#include "menus/menu_helpers.h"
#include "menus/shop_menu.h"
#include "rules/endergy_economy.h"
#include "run/run_scene.h"

using namespace velk;
using velk::test::by_key;
using velk::test::HubEnv;

namespace {

// The centre of a control as script coordinates ("X Y"), laid out as the player sees it.
std::string at(HubEnv& env, const Control* c) {
    env.gui().layout();
    if (!c) return "-1 -1";
    const Rect r = c->global_rect();
    return std::to_string(int(r.position.x + r.size.x / 2)) + " " +
           std::to_string(int(r.position.y + r.size.y / 2));
}

// Replays `script` frame by frame, then lets `after` seconds more go by.
void play(HubEnv& env, const std::string& script, double after = 0.25) {
    std::string error;
    auto parsed = InputScript::parse(script, error);
    ASSERT_TRUE(parsed) << error << "\n" << script;
    const double end = parsed->events().empty() ? 0.0 : parsed->events().back().time;
    for (double t = 0; t < end + after; t += 1.0 / 60.0) {
        for (const InputEvent& ev : parsed->take_due(t)) env.input().dispatch(ev);
        env.step();
    }
}

Control* child(Node* root, const char* name) {
    return root ? dynamic_cast<Control*>(root->find_child(name)) : nullptr;
}

Hud& run_hud(HubEnv& env) {
    auto* scene = static_cast<RunScene*>(env.tree.current_scene());
    return *dynamic_cast<Hud*>(scene->hud());
}

void name_the_player(SaveManager& save) {
    save.player_name = "Ada7";
    save.has_played = true;
}

}  // namespace

TEST(HubProgressionPlay, ACoreBoughtInTheHubsShopAndEquippedThereShowsInTheNextRunsStats) {
    HubEnv env;
    name_the_player(env.save());
    env.save().gold = 2'300;
    HubScreen& hub = env.open();
    env.step(3);
    ASSERT_FALSE(hub.connection_overlay_up());
    GameManager& gm = env.gm();
    gm.gold = 2'300;
    const double atk_before = gm.atk;
    MenuHost& menus = hub.menu_host();

    // The matter button of the navigation row opens the shop: a finger on it.
    play(env, "0 tap " + at(env, hub._nav_velk_btn.get()));
    auto* shop = dynamic_cast<ShopMenu*>(menus.menu(MenuHost::SHOP_MENU));
    ASSERT_TRUE(shop);
    play(env, "0 tap " + at(env, by_key(shop, "shop:cat:0:-1")));  // the cores unfold
    play(env, "0 tap " + at(env, by_key(shop, "shop:cat:0:0")));   // the cheapest one's price
    ASSERT_TRUE(gm.has_equipment("shop_shard_fury"));
    EXPECT_EQ(env.save().gold, 0);
    EXPECT_EQ(hub._nav_gold_lbl->text, "Matter: 0") << "the host's counters follow the purchase";
    ASSERT_TRUE(menus.equip_prompt()) << "the purchase offers to equip it";

    // Escape closes the prompt first and leaves the shop; the right shoulder button moves along
    // the carousel to the character screen.
    play(env, "0 key Escape");
    EXPECT_FALSE(menus.equip_prompt());
    EXPECT_FALSE(gm.equipped_noyau);
    ASSERT_TRUE(menus.menu(MenuHost::SHOP_MENU));
    play(env, "0 pad right_shoulder");
    auto* screen = dynamic_cast<CharacterScreen*>(menus.menu(MenuHost::CHARACTER_MENU));
    ASSERT_TRUE(screen) << "the shoulder button goes from the shop to the character screen";
    EXPECT_FALSE(menus.menu(MenuHost::SHOP_MENU));
    // Only the open menu's button is framed, also the one the finger left with the focus.
    EXPECT_EQ(hub._nav_velk_btn->style_normal.border_width, (std::array<double, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(hub._nav_velk_btn->focus_style.empty);
    EXPECT_EQ(hub._nav_entity_btn->style_normal.border_width, (std::array<double, 4>{2, 2, 2, 2}));
    EXPECT_TRUE(screen->show_bank_toggle);
    EXPECT_FALSE(screen->show_quit_button) << "no run to quit in the hub";

    // The core card opens the picker; its Equip puts the new core on. Taps again: the finger
    // makes the pad inactive.
    play(env, "0 tap " + at(env, by_key(screen, "cs:noyau:-1")));
    ASSERT_TRUE(screen->_slot_picker.valid());
    play(env, "0 tap " + at(env, screen->_slot_picker->buttons.front().get()));
    ASSERT_TRUE(gm.equipped_noyau);
    EXPECT_EQ(gm.equipped_noyau->item_id, "shop_shard_fury");
    EXPECT_GT(gm.atk, atk_before);

    // Escape closes the character screen; Start goes home and puts the pad's focus on Play;
    // Enter presses no hub button; the pad's A presses Play.
    play(env, "0 key Escape");
    EXPECT_EQ(menus.active(), -1);
    play(env, "0 pad start");
    EXPECT_EQ(env.gui().focus_owner(), child(&hub, "PlayBtn"));
    play(env, "0 key Return\n0.1 key Space");
    EXPECT_FALSE(env.on_run_scene()) << "Enter and Space press no hub button";
    // Back on the pad (the keys took the focus away), Start and A.
    play(env, "0 pad start\n0.2 pad a", 0.5);
    ASSERT_TRUE(env.on_run_scene());
    env.step(3);
    Hud& hud = run_hud(env);
    EXPECT_EQ(gm.equipped_noyau ? gm.equipped_noyau->item_id : "", "shop_shard_fury");
    EXPECT_NE(hud.stats_label->text.find("ATK " + GameManager::fmt(gm.atk)), std::string::npos)
        << hud.stats_label->text;
    EXPECT_GT(gm.atk, atk_before);
}

TEST(HubProgressionPlay, TwoEndergyUpgradesAndAnAbsoluteNodeBoughtInTheHubShowInTheNextRun) {
    HubEnv env;
    SaveManager& save = env.save();
    name_the_player(save);
    save.endergy_upgrades_unlocked = true;
    save.last_stand_ever_played = true;  // the navigation row offers the absolute tree
    save.absolute = 12;
    save.absolute_nodes.clear();
    HubScreen& first_hub = env.open();
    env.step(3);

    // A run: PLAY, the starting attack, a few kills, the figure falls, the end screen's MENU by
    // the keyboard.
    play(env, "0 tap " + at(env, child(&first_hub, "PlayBtn")), 0.5);
    ASSERT_TRUE(env.on_run_scene());
    Hud& run = run_hud(env);
    GameManager& gm = env.gm();
    EXPECT_EQ(run.stats_label->text, "ATK 10  HP 10  DEF 10  LCK 10");
    const double hp_before = gm.player_max_hp;
    // The starting attack by its digit, the figure moves; later offers take their first card.
    play(env, "0 key 1\n0.2 key Right down\n0.8 key Right up");
    run.auto_pick = true;
    static_cast<RunScene*>(env.tree.current_scene())->test_kill_some(6);
    env.run_for(0.3);
    env.fall();
    ASSERT_TRUE(run.game_over_overlay().valid());
    play(env, "0.1 key Return", 0.5);
    ASSERT_FALSE(env.on_run_scene());
    HubScreen* hub = env.hub_or_null();
    ASSERT_TRUE(hub) << "MENU leads to the hub";
    env.step(3);
    save.endergy = 25;  // what the runs before this one earned
    hub->_update_currency_labels();
    MenuHost& menus = hub->menu_host();

    // ENDERGY in the navigation row; +10 ATK and +10 HP by taps on their rows.
    play(env, "0 tap " + at(env, hub->_nav_endergy_btn.get()), 0.4);
    OverlayMenu* endergy = menus.menu(MenuHost::ENDERGY_MENU);
    ASSERT_TRUE(endergy);
    play(env, "0 tap " + at(env, child(endergy, "Row_end_atk1")), 0.3);
    play(env, "0 tap " + at(env, child(endergy, "Row_end_hp1")), 0.3);
    EndergyEconomy& economy = env.services->get<EndergyEconomy>();
    EXPECT_EQ(economy.get_endergy_purchase_count("end_atk1"), 1);
    EXPECT_EQ(economy.get_endergy_purchase_count("end_hp1"), 1);
    EXPECT_EQ(hub->_nav_endergy_lbl->text, "Endergy: " + GameManager::fmt(save.endergy.value()))
        << "the host's counter follows the purchases";

    // A swipe to the left moves along the carousel to the absolute tree; its first node, Life
    // Overall; Escape closes the tree and nothing else.
    play(env, "0 drag 420 520 140 540 0.2", 0.4);
    OverlayMenu* absolute = menus.menu(MenuHost::ABSOLUTE_MENU);
    ASSERT_TRUE(absolute) << "the swipe opened the absolute tree";
    EXPECT_FALSE(menus.menu(MenuHost::ENDERGY_MENU));
    EXPECT_EQ(economy.get_endergy_purchase_count("end_atk1"), 1) << "the swipe bought nothing";
    play(env, "0 tap " + at(env, child(absolute, "Choice_vie")), 0.3);
    ASSERT_EQ(save.absolute_nodes.size(), 1u);
    EXPECT_EQ(save.absolute_nodes[0].choice, "vie");
    play(env, "0 key Escape");
    EXPECT_EQ(menus.active(), -1);
    EXPECT_EQ(hub->_current_tab, HubScreen::Tab::ENTITY);

    // The next run, by PLAY.
    play(env, "0 tap " + at(env, child(hub, "PlayBtn")), 0.5);
    ASSERT_TRUE(env.on_run_scene());
    env.step(3);
    EXPECT_EQ(run_hud(env).stats_label->text, "ATK 20  HP 20  DEF 10  LCK 10");
    // Life Overall: +5 % over the doubled HP, in the life bar's maximum.
    EXPECT_NEAR(gm.player_max_hp, hp_before * 2 * 1.05, 1e-6);
}
