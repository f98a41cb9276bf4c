// A run played through an input script with one device alone, over the real HUD and its choice
// screens: with only a gamepad, then with only a keyboard, the run starts, the offer is
// answered, the figure moves, a menu opens and closes, and the run goes on.
#include <gtest/gtest.h>

#include <string>

#include "engine/media/input_script.h"
#include "hud/attack_choice_screen.h"
#include "hud/hud_input_helpers.h"
#include "run/player.h"
#include "ui/pad_input.h"

using namespace velk;
using velk::test::HudEnv;

namespace {

struct Played {
    bool offer_open_at_start = false;
    size_t attacks = 0;
    double moved_x = 0;
    int menus_opened = 0;
    bool menu_open_midway = false;
    bool menu_open_at_end = true;
    bool paused_at_end = true;
    bool pad_mode = false;
};

// Plays `script` on a fresh run (not the profile's first), checking the menu at `midway` seconds.
Played play(const std::string& script, double seconds, double midway) {
    HudEnv env;
    env.stand_in_picks = false;
    env.save().has_played = true;
    env.open();
    Hud& hud = env.hud();
    int opened = 0;
    for (int code : {0, 1, 2, 3})
        hud.set_menu_factory(code, [code, &opened] {
            ++opened;
            return std::make_unique<test::TestMenu>(code);
        });
    env.gm().player_invincible = true;
    env.step();
    Played out;
    out.offer_open_at_start = hud.attack_choice_overlay().valid();
    std::string error;
    auto parsed = InputScript::parse(script, error);
    EXPECT_TRUE(parsed) << error;
    if (!parsed) return out;
    if (parsed->uses_pad()) test::connect_pad(env);
    Player* player = env.scene().player();
    const double x0 = player->position.x;
    double t = 0;
    bool checked = false;
    while (t < seconds) {
        for (const InputEvent& ev : parsed->take_due(t)) env.input().dispatch(ev);
        env.step();
        t += 1.0 / 60.0;
        if (!checked && t >= midway) {
            checked = true;
            out.menu_open_midway = hud._get_active_menu() >= 0;
        }
    }
    out.attacks = env.gm().unlocked_attacks.size();
    out.moved_x = env.scene().player()->position.x - x0;
    out.menus_opened = opened;
    out.menu_open_at_end = hud._get_active_menu() >= 0;
    out.paused_at_end = env.tree.is_paused();
    out.pad_mode = env.services->get<PadInput>().active;
    return out;
}

}  // namespace

TEST(HudInputPlay, ARunWithTheGamepadAlone) {
    // A first shows the focus on the first card, A again takes it; the stick to the right;
    // Start twice.
    const std::string script =
        "0.4 pad a\n"
        "0.8 pad a\n"
        "1.2 axis left_x 1.0\n"
        "2.4 axis left_x 0.0\n"
        "2.8 pad start\n"
        "3.6 pad start\n";
    const Played p = play(script, 4.2, 3.2);
    EXPECT_TRUE(p.offer_open_at_start);
    EXPECT_GE(p.attacks, 1u) << "the offer was answered";
    EXPECT_GT(p.moved_x, 100.0) << "the stick moved the figure";
    EXPECT_EQ(p.menus_opened, 1);
    EXPECT_TRUE(p.menu_open_midway);
    EXPECT_FALSE(p.menu_open_at_end);
    EXPECT_FALSE(p.paused_at_end);
    EXPECT_TRUE(p.pad_mode);
}

TEST(HudInputPlay, ARunWithTheKeyboardAlone) {
    // The digit of the second card, the right arrow held, Escape twice.
    const std::string script =
        "0.6 key 2\n"
        "1.2 key Right down\n"
        "2.4 key Right up\n"
        "2.8 key Escape\n"
        "3.6 key Escape\n";
    const Played p = play(script, 4.2, 3.2);
    EXPECT_TRUE(p.offer_open_at_start);
    EXPECT_GE(p.attacks, 1u) << "the offer was answered";
    EXPECT_GT(p.moved_x, 100.0) << "the arrow moved the figure";
    EXPECT_EQ(p.menus_opened, 1);
    EXPECT_TRUE(p.menu_open_midway);
    EXPECT_FALSE(p.menu_open_at_end);
    EXPECT_FALSE(p.paused_at_end);
    EXPECT_FALSE(p.pad_mode);
}

TEST(HudInputPlay, ARunWithTheMouseAlone) {
    // A click on the first card, a held press to the right of the figure, the menu bar's
    // character button twice.
    HudEnv env;
    env.stand_in_picks = false;
    env.save().has_played = true;
    env.open();
    Hud& hud = env.hud();
    hud.set_menu_factory(MENU_ENTITY, [] { return std::make_unique<test::TestMenu>(MENU_ENTITY); });
    env.gm().player_invincible = true;
    env.step();
    auto* screen = dynamic_cast<AttackChoiceScreen*>(hud.attack_choice_overlay().get());
    ASSERT_NE(screen, nullptr);
    env.run_for(0.3);
    env.gui().layout();
    auto centre = [](const Control* c) {
        const Rect r = c->global_rect();
        return r.position + r.size * 0.5;
    };
    const Control* card = screen->cards.at(screen->offered.front()).get();
    const Vec2 at = centre(card);
    env.input().dispatch(InputEvent::mouse_button(at, true));
    env.input().dispatch(InputEvent::mouse_button(at, false));
    env.run_for(0.3);
    ASSERT_FALSE(env.gm().unlocked_attacks.empty());
    EXPECT_FALSE(env.tree.is_paused());
    Player* player = env.scene().player();
    const double x0 = player->position.x;
    env.input().dispatch(InputEvent::mouse_button({500, 480}, true));
    env.run_for(1.0);
    env.input().dispatch(InputEvent::mouse_button({500, 480}, false));
    EXPECT_GT(player->position.x - x0, 50.0);
    env.gui().layout();
    const Vec2 entity = centre(hud._nav_entity_btn.get());
    for (int i = 0; i < 2; ++i) {
        env.input().dispatch(InputEvent::mouse_button(entity, true));
        env.input().dispatch(InputEvent::mouse_button(entity, false));
        EXPECT_EQ(hud._get_active_menu(), i == 0 ? MENU_ENTITY : MENU_NONE);
        env.step();
    }
    EXPECT_FALSE(env.tree.is_paused());
}
