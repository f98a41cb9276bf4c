// A run played through the input script docs/examples/progression-run.txt over the real HUD and
// its menus: the starting attack is picked, the figure moves, the menu bar's endergy screen buys
// two upgrades, the absolute tree buys a first node, the run is quit and its end screen's MENU
// leads to the hub, where the next run starts; its stats line and life bar show what was bought.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/media/input_script.h"
#include "hud/hud_fixture.h"
#include "menus/progression_menus.h"
#include "rules/endergy_economy.h"

using namespace velk;
using velk::test::HudEnv;

TEST(ProgressionPlay, TwoEndergyUpgradesAndAnAbsoluteNodeShowInTheNextRun) {
    HudEnv env;
    env.stand_in_picks = false;
    SaveManager& save = env.save();
    save.endergy_upgrades_unlocked = true;
    save.last_stand_ever_played = true;  // the menu bar offers the absolute tree
    save.endergy = 25;
    save.absolute = 12;
    save.absolute_nodes.clear();
    env.open();
    env.gm().player_invincible = true;
    env.step();
    Hud& first = env.hud();
    const std::string before = first.stats_label->text;
    const double hp_before = env.gm().player_max_hp;
    ASSERT_EQ(before, "ATK 10  HP 10  DEF 10  LCK 10");

    std::ifstream file(std::string(VELK_SOURCE_DIR) + "/docs/examples/progression-run.txt");
    ASSERT_TRUE(file) << "the script is kept in docs/examples";
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    auto script = InputScript::parse(text.str(), error);
    ASSERT_TRUE(script) << error;
    RunScene* run = &env.scene();
    double t = 0;
    while (!script->done() || t < script->events().back().time + 1.0) {
        for (const InputEvent& ev : script->take_due(t)) env.input().dispatch(ev);
        env.step();
        t += 1.0 / 60.0;
        ASSERT_LT(t, 30.0);
    }
    EXPECT_EQ(env.services->get<EndergyEconomy>().get_endergy_purchase_count("end_atk1"), 1);
    EXPECT_EQ(env.services->get<EndergyEconomy>().get_endergy_purchase_count("end_hp1"), 1);
    ASSERT_EQ(save.absolute_nodes.size(), 1u);
    EXPECT_EQ(save.absolute_nodes[0].choice, "vie");
    EXPECT_DOUBLE_EQ(save.endergy.value(), 5);
    EXPECT_EQ(env.tree.current_scene_path(), "scenes/title_screen") << "MENU leads to the hub";
    // The next run, as the hub's Play starts it.
    env.tree.change_scene("scenes/main");
    env.step(3);
    EXPECT_NE(&env.scene(), run);
    Hud& next = env.hud();
    EXPECT_EQ(next.stats_label->text, "ATK 20  HP 20  DEF 10  LCK 10");
    // Life Overall: +5 % on top of the doubled HP.
    EXPECT_NEAR(env.gm().player_max_hp, hp_before * 2 * 1.05, 1e-6);
}
